/*
 * Keeps a short secret text in its own anonymous page, excluded from core dumps and locked against
 * swapping when the limit allows, always NUL-terminated after size_ bytes. Append encodes one code
 * point to UTF-8 and refuses it whole past kCapacity, RemoveLast drops one whole character, and
 * Wipe and the destructor clear it with explicit_bzero, which the compiler may not drop.
 */
#include "platform/secret_text.h"

#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <new>

#include "platform/text.h"

namespace platform {
namespace {

std::size_t SecretPageSize() { return static_cast<std::size_t>(sysconf(_SC_PAGESIZE)); }

}  // namespace

SecretText::SecretText() {
    const std::size_t page = SecretPageSize();
    static_assert(kCapacity + 1 <= 4096, "the text fits in the smallest page");
    void* bytes = mmap(nullptr, page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (bytes == MAP_FAILED) throw std::bad_alloc();
    madvise(bytes, page, MADV_DONTDUMP);
    mlock(bytes, page);  // refused beyond the user's limit of locked memory: then it may be swapped
    bytes_ = static_cast<char*>(bytes);  // a fresh mapping is all zeros: the empty text
}

SecretText::~SecretText() {
    Wipe();
    munlock(bytes_, SecretPageSize());
    munmap(bytes_, SecretPageSize());
}

bool SecretText::Append(char32_t ch) {
    char utf8[kMaxUtf8Bytes];
    const std::size_t n = EncodeUtf8(ch, utf8);
    // A character that does not fit leaves the text unchanged and returns false.
    const bool fits = size_ + n <= kCapacity;
    if (fits) {
        std::copy(utf8, utf8 + n, bytes_ + size_);
        size_ += n;
        bytes_[size_] = '\0';
    }
    explicit_bzero(utf8, sizeof utf8);
    return fits;
}

void SecretText::RemoveLast() {
    // Steps back over continuation bytes to the lead byte, so for "é" (C3 A9) both bytes are
    // cleared.
    while (size_ > 0) {
        const auto byte = static_cast<unsigned char>(bytes_[--size_]);
        bytes_[size_] = '\0';
        if (!IsUtf8Continuation(byte)) break;  // the first byte of the character
    }
}

void SecretText::Wipe() {
    explicit_bzero(bytes_, kCapacity + 1);
    size_ = 0;
}

std::size_t SecretText::Characters() const {
    std::size_t count = 0;
    for (std::size_t i = 0; i < size_; ++i)
        if (!IsUtf8Continuation(static_cast<unsigned char>(bytes_[i]))) ++count;
    return count;
}

bool SecretText::SameAs(const SecretText& other) const {
    // Compares all kCapacity + 1 bytes without stopping early; every byte past size_ is kept zero,
    // so equal texts match.
    unsigned char difference = size_ == other.size_ ? 0 : 1;
    for (std::size_t i = 0; i <= kCapacity; ++i)
        difference |= static_cast<unsigned char>(bytes_[i] ^ other.bytes_[i]);
    return difference == 0;
}

}  // namespace platform
