// Text typed into a masked field, kept so that a password lingers nowhere in memory.
#pragma once
#include <cstddef>

namespace platform {

// UTF-8 in one fixed buffer that is never copied or moved and is wiped when the text is dropped. The
// buffer has a page of its own, left out of core dumps and locked in memory where the system allows it
// (kept from swap).
class SecretText {
public:
    static constexpr std::size_t kCapacity = 128;  // bytes

    SecretText();
    ~SecretText();
    SecretText(const SecretText&) = delete;
    SecretText& operator=(const SecretText&) = delete;

    // Adds a character (a Unicode code point); false when it does not fit.
    bool Append(char32_t ch);
    void RemoveLast();  // the last character, with all its bytes
    void Wipe();

    const char* c_str() const { return bytes_; }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    std::size_t Characters() const;  // what the masked field shows one mark for each

    // Compares in time that depends on the capacity only.
    bool SameAs(const SecretText& other) const;

private:
    char* bytes_;  // kCapacity + 1 bytes, NUL-terminated, at the start of the page
    std::size_t size_ = 0;
};

}  // namespace platform
