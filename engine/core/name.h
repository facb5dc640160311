#pragma once
// Names of operations and messages, hashed once. A `Name` built from a literal in a
// constexpr context costs nothing at the call site; one built from a runtime string
// hashes it without allocating.
#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <type_traits>

namespace kerb {

namespace detail {
// N bytes of `s` from `at`, little-endian, the same in constant evaluation and at run time.
template <size_t N>
constexpr uint64_t NameBytes(std::string_view s, size_t at) {
    if (!std::is_constant_evaluated() && std::endian::native == std::endian::little) {
        uint64_t w = 0;
        std::memcpy(&w, s.data() + at, N);
        return w;
    }
    uint64_t w = 0;
    for (size_t i = 0; i < N; ++i)
        w |= uint64_t(static_cast<unsigned char>(s[at + i])) << (8 * i);
    return w;
}
constexpr uint64_t MixName(uint64_t h, uint64_t w) {
    return (h ^ w) * 0x9e3779b97f4a7c15ull;
}
}  // namespace detail

// Eight bytes a step (a name of 32 characters is four multiplies) with overlapping loads for
// the rest, the length in the seed, then a final avalanche. Hashes live only inside one run of
// the program: nothing stores them.
constexpr uint64_t HashName(std::string_view s) {
    const size_t n = s.size();
    uint64_t h = 1469598103934665603ull ^ (uint64_t(n) * 0xff51afd7ed558ccdull);
    if (n >= 8) {
        size_t i = 0;
        for (; i + 8 <= n; i += 8)
            h = detail::MixName(h, detail::NameBytes<8>(s, i));
        if (i < n) h = detail::MixName(h, detail::NameBytes<8>(s, n - 8));
    } else if (n >= 4) {
        h = detail::MixName(h, detail::NameBytes<4>(s, 0) | detail::NameBytes<4>(s, n - 4) << 32);
    } else if (n > 0) {
        h = detail::MixName(h, detail::NameBytes<1>(s, 0) | detail::NameBytes<1>(s, n / 2) << 8 |
                                   detail::NameBytes<1>(s, n - 1) << 16);
    }
    h ^= h >> 32;
    h *= 0xd6e8feb86659fd93ull;
    h ^= h >> 32;
    return h ? h : 1;  // 0 marks an empty slot in the operation tables
}

struct Name {
    std::string_view text;
    uint64_t hash = 0;

    constexpr Name() = default;
    constexpr Name(std::string_view s) : text(s), hash(HashName(s)) {}
    constexpr Name(const char* s) : Name(std::string_view(s)) {}
    // A name whose hash is known already (the operation tables keep both).
    constexpr Name(std::string_view s, uint64_t h) : text(s), hash(h) {}
    template <class Alloc>
    Name(const std::basic_string<char, std::char_traits<char>, Alloc>& s)
        : Name(std::string_view(s)) {}
};

}  // namespace kerb
