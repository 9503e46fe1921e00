// Small text helpers over byte strings (code page 437: only the ASCII
// letters change case, whatever the locale).
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace tv {

// How many bytes of `s` are `c`: eight bytes at a time (in each word the
// bytes equal to `c` become zero, and only a zero byte keeps its top bit
// clear once 127 is added to its low seven bits; the top bits are summed by
// one multiplication, without a population count the baseline processor
// may lack).
inline std::size_t count_of(std::string_view s, char c) {
    constexpr std::uint64_t ones = 0x0101010101010101ULL, lows = 0x7F7F7F7F7F7F7F7FULL;
    const std::uint64_t pattern = ones * static_cast<unsigned char>(c);
    std::size_t n = 0, i = 0;
    for (; i + 8 <= s.size(); i += 8) {
        std::uint64_t x = 0;
        std::memcpy(&x, s.data() + i, 8);
        x ^= pattern;
        const std::uint64_t zero_tops = ~(((x & lows) + lows) | x) & ~lows;
        n += static_cast<std::size_t>(((zero_tops >> 7) * ones) >> 56);  // the eight top bits summed
    }
    for (; i < s.size(); ++i) n += s[i] == c;
    return n;
}

// `s` with its ASCII letters in capitals.
inline std::string upper(std::string_view s) {
    std::string out(s);
    for (auto& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

// `s` without the blanks at its end (the rest of a typed field, a padded name).
inline std::string trim_right(std::string_view s) {
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return std::string(s);
}

// `s` without blanks at either end.
inline std::string trim(std::string_view s) {
    const auto first = s.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    return std::string(s.substr(first, s.find_last_not_of(' ') - first + 1));
}

// `n` copies of `s` (none for n <= 0).
inline std::string repeat(std::string_view s, int n) {
    std::string out;
    if (n <= 0) return out;
    out.reserve(s.size() * static_cast<std::size_t>(n));
    for (int k = 0; k < n; ++k) out += s;
    return out;
}

// A time-out or a wait in words: "10 s", "200 ms".
inline std::string duration_words(std::chrono::milliseconds t) {
    const long long ms = static_cast<long long>(t.count());
    return ms % 1000 == 0 ? std::to_string(ms / 1000) + " s" : std::to_string(ms) + " ms";
}

// The 64-bit FNV-1a hash of the bytes: the same on every machine and run.
constexpr std::uint64_t fnv1a(std::string_view s) {
    std::uint64_t h = 14695981039346656037ull;
    for (const char c : s) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    return h;
}

}  // namespace tv
