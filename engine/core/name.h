#pragma once
// Names of operations and messages, hashed once. A `Name` built from a literal in a
// constexpr context costs nothing at the call site; one built from a runtime string
// hashes it without allocating.
#include <cstdint>
#include <string_view>

namespace kerb {

constexpr uint64_t HashName(std::string_view s) {
    uint64_t h = 1469598103934665603ull;  // FNV-1a 64
    for (char c : s) {
        h ^= static_cast<unsigned char>(c);
        h *= 1099511628211ull;
    }
    return h ? h : 1;  // 0 marks an empty slot in the operation tables
}

struct Name {
    std::string_view text;
    uint64_t hash = 0;

    constexpr Name() = default;
    constexpr Name(std::string_view s) : text(s), hash(HashName(s)) {}
    constexpr Name(const char* s) : Name(std::string_view(s)) {}
    template <class Alloc>
    Name(const std::basic_string<char, std::char_traits<char>, Alloc>& s)
        : Name(std::string_view(s)) {}
};

}  // namespace kerb
