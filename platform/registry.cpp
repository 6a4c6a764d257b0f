/*
 * Emulates read-only registry access from regedit export files. RegOpenKeyExA resolves a root or
 * opened handle plus a subkey to a folded path, parses that root's hive file afresh with LoadHive,
 * and stores a copy of the key's values in a slot of the process-wide State().keys vector,
 * returning a handle made from the slot index. RegQueryValueExA reads from that copy, or reparses
 * the hive for a bare root key, and RegCloseKey empties the slot for reuse. File bytes pass
 * through DecodeFile, LogicalLines and ParseHive, where ParseData turns each value line into a
 * type and raw bytes. Every Reg* call bumps a shared counter.
 */
#include "platform/registry.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/files.h"
#include "platform/text.h"

namespace platform {
namespace {

constexpr std::uint8_t kKeyTag = 0x52;           // tag of opened-key handles
constexpr std::uint32_t kRootBase = 0x80000000u;  // HKEY_CLASSES_ROOT; the seven roots follow it
// Together with kRootBase this bounds RootIndex: a handle whose bits minus kRootBase are below 7
// is a root, so HKEY_LOCAL_MACHINE, 0x80000002, gives index 2, the system.reg entry of kRoots.
constexpr std::uint32_t kRootCount = 7;
// Handed to ReadAll as its limit; a nonzero result there makes ReadHostFile return no bytes, which
// parses as an empty hive.
constexpr std::size_t kMaxHiveBytes = 64u << 20;  // a larger file is not a hive we read
// Any bit of samDesired outside this set makes RegOpenKeyExA fail with ERROR_ACCESS_DENIED; the
// two WOW64 view flags are accepted, but both views read the same files.
constexpr DWORD kGrantedAccess = KEY_READ | KEY_WOW64_64KEY | KEY_WOW64_32KEY;

// ParseHive compares the first nonblank logical line, trimmed, exactly with these two, letter case
// included; only the second turns on UTF-16 decoding of hex-written text values.
constexpr std::string_view kHeader4 = "REGEDIT4";
constexpr std::string_view kHeader5 = "Windows Registry Editor Version 5.00";

// A value as RegQueryValueExA hands it out: its type number and the exact bytes copied to the
// caller, texts with their trailing NUL.
struct Value {
    DWORD type = REG_NONE;
    std::vector<BYTE> data;
};
using Values = std::map<std::string, Value>;  // by folded value name; "" is the default value
using Hive = std::map<std::string, Values>;   // by folded key path below the root; "" is the root

// The file and the name that a root's sections carry; roots without a file are empty.
struct RootInfo {
    const char* name;
    const char* file;
};
// Indexed by RootIndex, so the order must follow the HKEY constants: entry i belongs to 0x80000000
// + i. A null file makes LoadHive return an empty hive, in which only the root key exists.
constexpr RootInfo kRoots[kRootCount] = {
    {"HKEY_CLASSES_ROOT", nullptr},     {"HKEY_CURRENT_USER", "user.reg"},
    {"HKEY_LOCAL_MACHINE", "system.reg"}, {"HKEY_USERS", nullptr},
    {"HKEY_PERFORMANCE_DATA", nullptr}, {"HKEY_CURRENT_CONFIG", nullptr},
    {"HKEY_DYN_DATA", nullptr},
};

// root and path let RegOpenKeyExA open subkeys relative to this key, rereading the hive; values
// answers RegQueryValueExA without rereading.
struct OpenKey {
    std::uint32_t root = 0;
    std::string path;  // folded
    Values values;     // as the hive held them when the key was opened
};

// A handle's index into keys is its slot; closing leaves an empty slot that AddOpenKey reuses, so
// handle values repeat after a close. calls counts every Reg* call, failed ones included.
struct RegistryState {
    std::vector<std::optional<OpenKey>> keys;  // by handle index
    std::uint64_t calls = 0;
};

RegistryState& State() {
    static RegistryState state;
    return state;
}

// --- text ------------------------------------------------------------------------------------------

char Fold(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Only ASCII letters are lowered; bytes of UTF-8 sequences pass unchanged, so non-ASCII names
// match only when byte for byte equal.
std::string Folded(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(), Fold);
    return out;
}

bool EqualsFolded(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return Fold(x) == Fold(y); });
}

// Only spaces and tabs count as blanks; a carriage return is kept.
std::string_view Trim(std::string_view s) {
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

// UTF-16 to UTF-8; a lone surrogate becomes U+FFFD, an odd last byte is dropped.
std::string Utf16ToUtf8(const BYTE* bytes, std::size_t size, bool bigEndian) {
    // Reads the 16-bit unit starting at byte i; the loop keeps i + 1 below size.
    const auto unit = [&](std::size_t i) -> std::uint32_t {
        return bigEndian ? (bytes[i] << 8) | bytes[i + 1] : bytes[i] | (bytes[i + 1] << 8);
    };
    std::string out;
    for (std::size_t i = 0; i + 1 < size; i += 2) {
        std::uint32_t u = unit(i);
        // A high surrogate combines only when a following unit exists and is a low surrogate; D83D
        // DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        if (u >= 0xD800 && u <= 0xDBFF && i + 3 < size) {
            const std::uint32_t low = unit(i + 2);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                AppendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
                i += 2;
                continue;
            }
        }
        AppendUtf8(out, u >= 0xD800 && u <= 0xDFFF ? kReplacementCharacter : u);
    }
    return out;
}

// The file's text in UTF-8, after its byte-order mark.
std::string DecodeFile(const std::vector<BYTE>& b) {
    // The byte-order mark decides the decoding: FF FE is UTF-16 little-endian, FE FF big-endian;
    // anything else is kept as bytes, a UTF-8 mark removed.
    if (b.size() >= 2 && b[0] == 0xFF && b[1] == 0xFE) return Utf16ToUtf8(b.data() + 2, b.size() - 2, false);
    if (b.size() >= 2 && b[0] == 0xFE && b[1] == 0xFF) return Utf16ToUtf8(b.data() + 2, b.size() - 2, true);
    const std::size_t skip = b.size() >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF ? 3 : 0;
    return std::string(b.begin() + static_cast<std::ptrdiff_t>(skip), b.end());
}

// Lines, with those that end in a backslash joined to the next (leading blanks of the next dropped).
std::vector<std::string> LogicalLines(std::string_view text) {
    std::vector<std::string> lines;
    std::string pending;
    bool continuing = false;
    std::size_t pos = 0;
    while (pos < text.size()) {
        // CRLF counts as one break, a lone CR or LF as one each.
        std::size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end;
        if (pos < text.size() && text[pos] == '\r') ++pos;
        if (pos < text.size() && text[pos] == '\n') ++pos;

        // Only a continuation line loses its leading blanks; the first line of a group keeps them.
        if (continuing) line = Trim(line);
        std::string_view right = line;
        while (!right.empty() && (right.back() == ' ' || right.back() == '\t')) right.remove_suffix(1);
        // A backslash before trailing blanks still continues the line, and both are dropped:
        // "hex:01,\" followed by "  02" joins to "hex:01,02".
        continuing = !right.empty() && right.back() == '\\';
        if (continuing) right.remove_suffix(1);
        pending += continuing ? right : line;
        if (!continuing) lines.push_back(std::exchange(pending, {}));
    }
    // A file whose last line ends in a backslash leaves the joined text pending; it is kept as a
    // final line.
    if (!pending.empty()) lines.push_back(pending);
    return lines;
}

// --- values ------------------------------------------------------------------------------------------

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = Fold(c);
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Nothing but blanks or a comment may follow a value's data.
bool RestIsEmpty(std::string_view rest) {
    rest = Trim(rest);
    return rest.empty() || rest.front() == ';';
}

// A quoted text at the start of s, with the escapes \\ and \"; a backslash before any other character
// stands for itself. Moves s past the closing quote; nullopt when the quote is not closed.
std::optional<std::string> QuotedText(std::string_view& s) {
    if (s.empty() || s.front() != '"') return std::nullopt;
    std::string out;
    for (std::size_t i = 1; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '"') {
            s.remove_prefix(i + 1);
            return out;
        }
        if (c == '\\' && i + 1 < s.size() && (s[i + 1] == '\\' || s[i + 1] == '"')) ++i;
        out += s[i];
    }
    return std::nullopt;
}

// "01,ab,ff" (blanks allowed around the bytes; an empty list is no bytes).
std::optional<std::vector<BYTE>> HexBytes(std::string_view s) {
    std::vector<BYTE> bytes;
    s = Trim(s);
    // A blank list, or one that is only a comment, gives zero bytes, which ParseData stores as an
    // empty value.
    if (s.empty() || s.front() == ';') return bytes;
    std::size_t pos = 0;
    while (true) {
        // Each item between commas must be one or two hex digits: " 1, ab ,ff" gives 01 AB FF,
        // while "123" or an empty middle item fails the whole value. Only the last item is
        // searched for a comment.
        std::size_t comma = s.find(',', pos);
        const bool last = comma == std::string_view::npos;
        std::string_view item = Trim(s.substr(pos, last ? std::string_view::npos : comma - pos));
        if (last) {
            const std::size_t comment = item.find(';');
            if (comment != std::string_view::npos) item = Trim(item.substr(0, comment));
            // "01," gives one byte, but a lone "," still fails, since its first item is empty and
            // not last.
            if (item.empty() && !bytes.empty()) return bytes;  // a trailing comma
        }
        if (item.empty() || item.size() > 2) return std::nullopt;
        int value = 0;
        for (char c : item) {
            const int d = HexDigit(c);
            if (d < 0) return std::nullopt;
            value = value * 16 + d;
        }
        bytes.push_back(static_cast<BYTE>(value));
        if (last) return bytes;
        pos = comma + 1;
    }
}

bool IsTextType(DWORD type) { return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ; }

// What a value line says after "name=": a value to keep, or that the value is deleted ("-").
struct ValueLine {
    bool deletion = false;
    Value value;
};

// nullopt for data that cannot be read. Every type number, 0xFFFFFFFF included, is a value's type.
std::optional<ValueLine> ParseData(std::string_view s, bool version5) {
    ValueLine line;
    Value& v = line.value;
    // The first characters decide the form: a quote makes REG_SZ, "-" a deletion, "dword:" in any
    // case REG_DWORD, "hex:" REG_BINARY and "hex(n):" type n.
    if (s.starts_with('"')) {
        const std::optional<std::string> text = QuotedText(s);
        if (!text || !RestIsEmpty(s)) return std::nullopt;
        v.type = REG_SZ;
        // The text is stored as decoded from the file, plus the terminating NUL that
        // RegQueryValueExA hands out with it.
        v.data.assign(text->begin(), text->end());
        v.data.push_back(0);
        return line;
    }
    if (s.starts_with('-')) {
        if (!RestIsEmpty(s.substr(1))) return std::nullopt;
        line.deletion = true;
        return line;
    }
    // Only the first six characters are folded, enough for "dword:" and "hex"; the data after them
    // keeps its case.
    const std::string lower = Folded(s.substr(0, std::min<std::size_t>(s.size(), 6)));
    if (lower.starts_with("dword:")) {
        std::string_view digits = s.substr(6);
        // At most eight hex digits: "dword:0000001f" gives 31, stored little-endian as 1F 00 00
        // 00; nine digits would pass 32 bits and are refused.
        std::size_t n = 0;
        std::uint32_t value = 0;
        for (; n < digits.size() && HexDigit(digits[n]) >= 0; ++n)
            value = value * 16 + static_cast<std::uint32_t>(HexDigit(digits[n]));
        if (n == 0 || n > 8 || !RestIsEmpty(digits.substr(n))) return std::nullopt;
        v.type = REG_DWORD;
        for (int i = 0; i < 4; ++i) v.data.push_back(static_cast<BYTE>(value >> (8 * i)));
        return line;
    }
    if (!lower.starts_with("hex")) return std::nullopt;
    std::string_view rest = s.substr(3);
    v.type = REG_BINARY;
    if (rest.starts_with('(')) {
        const std::size_t close = rest.find(')');
        // close is the position of ")" in rest: 1 means "()" with no digits, above 9 means more
        // than eight digits. "hex(7):" gives REG_MULTI_SZ.
        if (close == std::string_view::npos || close == 1 || close > 9) return std::nullopt;
        DWORD type = 0;
        for (char c : rest.substr(1, close - 1)) {
            const int d = HexDigit(c);
            if (d < 0) return std::nullopt;
            type = type * 16 + static_cast<DWORD>(d);
        }
        v.type = type;
        rest.remove_prefix(close + 1);
    }
    if (!rest.starts_with(':')) return std::nullopt;
    std::optional<std::vector<BYTE>> bytes = HexBytes(rest.substr(1));
    if (!bytes) return std::nullopt;
    // Version 5 files keep texts written as hex in UTF-16; the ANSI calls hand them out in UTF-8.
    if (version5 && IsTextType(v.type)) {
        // The bytes are read as UTF-16 little-endian whatever byte order the file itself used.
        const std::string text = Utf16ToUtf8(bytes->data(), bytes->size(), false);
        bytes->assign(text.begin(), text.end());
    }
    v.data = std::move(*bytes);
    return line;
}

// --- hives -------------------------------------------------------------------------------------------

// A key path split at backslashes, empty parts dropped, folded and joined again.
std::string NormalKeyPath(std::string_view path) {
    // pos runs one past the end so the last part is handled: "\Software\\Foo\" gives
    // "software\foo", and "" or "\" gives "", the root.
    std::string out;
    std::size_t pos = 0;
    while (pos <= path.size()) {
        std::size_t end = path.find('\\', pos);
        if (end == std::string_view::npos) end = path.size();
        const std::string_view part = path.substr(pos, end - pos);
        if (!part.empty()) {
            if (!out.empty()) out += '\\';
            out += Folded(part);
        }
        pos = end + 1;
    }
    return out;
}

// Removes the key and every key whose path begins with it plus a backslash, a contiguous range
// from lower_bound in the ordered map; "a\b" does not remove "a\bc". An empty path removes every
// key.
void EraseKeyTree(Hive& hive, const std::string& path) {
    hive.erase(path);
    const std::string below = path.empty() ? std::string() : path + '\\';
    auto it = hive.lower_bound(below);
    while (it != hive.end() && it->first.starts_with(below)) it = hive.erase(it);
}

// Value lines belong to the latest section header; another root's section, a malformed header or a
// deletion header leaves current null, so its values are dropped. Later lines override earlier
// ones and "[-path]" erases only what came before it, so the order within the file matters.
Hive ParseHive(const std::string& text, std::string_view rootName) {
    Hive hive;
    const std::vector<std::string> lines = LogicalLines(text);
    auto line = lines.begin();
    while (line != lines.end() && Trim(*line).empty()) ++line;
    if (line == lines.end()) return hive;
    const std::string_view header = Trim(*line);
    if (header != kHeader4 && header != kHeader5) return hive;  // not an export file
    const bool version5 = header == kHeader5;

    Values* current = nullptr;  // the key that value lines belong to; null: skip them
    for (++line; line != lines.end(); ++line) {
        const std::string_view l = Trim(*line);
        if (l.empty() || l.front() == ';') continue;
        if (l.front() == '[') {
            current = nullptr;
            const std::size_t close = l.rfind(']');
            // The last "]" closes the name, so a key name may contain "]".
            if (close == std::string_view::npos || !RestIsEmpty(l.substr(close + 1))) continue;
            std::string_view name = l.substr(1, close - 1);
            const bool remove = name.starts_with('-');
            if (remove) name.remove_prefix(1);
            const std::size_t slash = name.find('\\');
            // With no backslash, substr(0, npos) is the whole name, so "[HKEY_CURRENT_USER]"
            // selects the root itself.
            if (!EqualsFolded(name.substr(0, slash), rootName)) continue;  // another root's key
            const std::string path = NormalKeyPath(slash == std::string_view::npos ? "" : name.substr(slash));
            if (remove) EraseKeyTree(hive, path);
            else current = &hive[path];
            continue;
        }
        if (!current) continue;
        std::string_view rest = l;
        std::string name;
        // "@" is the default value, stored under the empty name; quoted names are folded so
        // lookups ignore case.
        if (rest.front() == '@') {
            rest.remove_prefix(1);
        } else {
            std::optional<std::string> quoted = QuotedText(rest);
            if (!quoted) continue;
            name = Folded(*quoted);
        }
        rest = Trim(rest);
        if (!rest.starts_with('=')) continue;
        std::optional<ValueLine> value = ParseData(Trim(rest.substr(1)), version5);
        if (!value) continue;
        // A "-" removes the value from this key only; a later line for the same name replaces an
        // earlier one.
        if (value->deletion) current->erase(name);
        else (*current)[name] = std::move(value->value);
    }
    return hive;
}

// The whole file, or nothing when it is no regular file (a pipe would wait for a writer for ever), is
// too large or cannot be read.
std::vector<BYTE> ReadHostFile(const std::string& path) {
    struct stat st;
    const UniqueFd fd = OpenForReading(AT_FDCWD, path.c_str(), 0, st);
    std::vector<BYTE> bytes;
    if (!fd || !S_ISREG(st.st_mode) || ReadAll(fd.Get(), bytes, kMaxHiveBytes) != 0) return {};
    return bytes;
}

Hive LoadHive(std::uint32_t root) {
    const RootInfo& info = kRoots[root];
    if (!info.file) return {};
    // Each call reads and parses the file anew, so every open or root query sees the file as it is
    // at that moment.
    return ParseHive(DecodeFile(ReadHostFile(PrefixFolder() + "/" + info.file)), info.name);
}

bool KeyExists(const Hive& hive, const std::string& path) {
    if (path.empty() || hive.contains(path)) return true;  // a root key always exists
    const std::string below = path + '\\';
    const auto it = hive.lower_bound(below);
    return it != hive.end() && it->first.starts_with(below);  // a parent of keys the file names
}

std::optional<std::uint32_t> RootIndex(HKEY key) {
    const auto bits = static_cast<std::uint32_t>(key);
    if (bits >= kRootBase && bits - kRootBase < kRootCount) return bits - kRootBase;
    return std::nullopt;
}

OpenKey* Opened(HKEY key) {
    // Null when the index is negative, past the vector or names a closed slot.
    const std::int32_t index = HandleIndex(kKeyTag, key);
    auto& keys = State().keys;
    if (index < 0 || static_cast<std::size_t>(index) >= keys.size() || !keys[static_cast<std::size_t>(index)])
        return nullptr;
    return &*keys[static_cast<std::size_t>(index)];
}

HKEY AddOpenKey(OpenKey key) {
    auto& keys = State().keys;
    // The lowest free slot is reused first; only when none is free does the vector grow.
    auto free = std::find_if(keys.begin(), keys.end(), [](const auto& k) { return !k.has_value(); });
    if (free == keys.end()) free = keys.insert(keys.end(), std::nullopt);
    *free = std::move(key);
    return MakeHandle(kKeyTag, static_cast<std::uint32_t>(free - keys.begin()));
}

}  // namespace

LONG RegOpenKeyExA(HKEY key, const char* subKey, DWORD options, DWORD samDesired, HKEY* result) {
    ++State().calls;
    (void)options;
    // From here on every failure leaves *result as 0.
    if (!result) return ERROR_INVALID_PARAMETER;
    *result = 0;
    std::uint32_t root = 0;
    std::string base;
    // A root handle starts at the root's empty path; an opened key lends its own root and path to
    // build on.
    if (const std::optional<std::uint32_t> index = RootIndex(key)) {
        root = *index;
    } else if (const OpenKey* parent = Opened(key)) {
        root = parent->root;
        base = parent->path;
    } else {
        return ERROR_INVALID_HANDLE;
    }
    if ((samDesired & ~kGrantedAccess) != 0) return ERROR_ACCESS_DENIED;  // the registry is read-only

    const std::string relative = NormalKeyPath(subKey ? subKey : "");
    // Joins base and the normalized subKey: base "software" with "\Foo\" gives "software\foo", and
    // both empty give "", the root itself.
    const std::string path = base.empty() ? relative : relative.empty() ? base : base + '\\' + relative;
    const Hive hive = LoadHive(root);
    // A key exists when the file names it or a key below it; one with only children opens with no
    // values.
    if (!KeyExists(hive, path)) return ERROR_FILE_NOT_FOUND;
    OpenKey opened{root, path, {}};
    if (const auto it = hive.find(path); it != hive.end()) opened.values = it->second;
    *result = AddOpenKey(std::move(opened));
    return ERROR_SUCCESS;
}

LONG RegQueryValueExA(HKEY key, const char* valueName, DWORD* reserved, DWORD* type, BYTE* data,
                      DWORD* dataSize) {
    ++State().calls;
    if (reserved) return ERROR_INVALID_PARAMETER;
    if (data && !dataSize) return ERROR_INVALID_PARAMETER;
    Values values;
    // A root handle has no stored values, so each query reparses the hive and uses the root's own
    // values, path "".
    if (const std::optional<std::uint32_t> root = RootIndex(key)) {
        const Hive hive = LoadHive(*root);
        if (const auto it = hive.find(""); it != hive.end()) values = it->second;
    } else if (const OpenKey* opened = Opened(key)) {
        values = opened->values;
    } else {
        return ERROR_INVALID_HANDLE;
    }
    // A null name is the empty name, the default value.
    const auto it = values.find(Folded(valueName ? valueName : ""));
    if (it == values.end()) return ERROR_FILE_NOT_FOUND;
    const Value& value = it->second;
    const auto size = static_cast<DWORD>(value.data.size());
    if (type) *type = value.type;
    // type is already written even when the buffer is too small; the data buffer is untouched
    // then.
    if (data && *dataSize < size) {
        *dataSize = size;
        return ERROR_MORE_DATA;
    }
    // With data null but dataSize set, only the size is reported, the way to learn how large a
    // buffer to pass.
    if (data && size > 0) std::memcpy(data, value.data.data(), size);
    if (dataSize) *dataSize = size;
    return ERROR_SUCCESS;
}

LONG RegCloseKey(HKEY key) {
    ++State().calls;
    // Root handles never occupy a slot, so closing one succeeds every time.
    if (RootIndex(key)) return ERROR_SUCCESS;
    const std::int32_t index = HandleIndex(kKeyTag, key);
    if (!Opened(key)) return ERROR_INVALID_HANDLE;
    // The slot is emptied, not removed, so other handles keep their indexes and AddOpenKey may
    // hand this one out again.
    State().keys[static_cast<std::size_t>(index)].reset();
    return ERROR_SUCCESS;
}

int RegOpenKeyCount() {
    const auto& keys = State().keys;
    return static_cast<int>(std::count_if(keys.begin(), keys.end(), [](const auto& k) { return k.has_value(); }));
}

std::uint64_t RegCallCount() { return State().calls; }

}  // namespace platform
