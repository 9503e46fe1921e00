// Finding every index key in a line by a window of four of its bytes.
//
// The key matcher's table form reads a line one table lookup a byte, each
// lookup waiting for the one before; the table of a thousand keys lies
// outside the processor's nearest cache, so the reading waits on memory
// (on long lines less, read as pieces side by side). This form has no such
// chain. Each key has a window: four of its bytes (all of a key
// shorter than four), chosen where few other keys have the same bytes, so
// that the first bytes of a phrase do not stand for it where only its first
// word is. Each position of the line is tested on its own against a table
// of one byte for each hash of a window (a byte rather than a bit: one load
// a position and no shifts; 64 KB, which the processor's second cache holds);
// only at the positions that pass are the keys with that hash compared, the
// bytes after the window in one word-sized step. The positions are
// independent, so the processor works on several at once.
//
// It reports the same keys in the same order as the table form: each key at
// its first occurrence, ordered by where the occurrence ends, longer keys
// first among those that end at the same place, equal keys by number; keys
// without text (which occur in every line) come first. `suits` tells which
// key sets it serves well: many keys with one window would each be compared
// at every position the window passes.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tv {

class WindowMatcher {
public:
    using Keys = std::vector<std::optional<std::string>>;

    // At most this many keys may share a window, and at most max_keys keys
    // in all (entries are numbered in 16 bits).
    static constexpr std::size_t max_group = 8;
    static constexpr std::size_t max_keys = 0xFFFE;
    static bool suits(const Keys& keys);

    explicit WindowMatcher(const Keys& keys);
    // The matcher for keys that suit it, else nothing.
    static std::unique_ptr<WindowMatcher> if_suited(const Keys& keys);

    // Calls found(i) once for every key i that occurs in `line` and is not
    // set aside.
    template <class Found> void for_each_key_in(std::string_view line, Found&& found);

    // Key i is not looked for until take_back_all(): a caller that needs a
    // key once a page sets it aside when it has it, and the windows of only
    // such keys no longer pass the table.
    void set_aside(int key) {
        const auto k = static_cast<std::size_t>(key);
        if (k >= entry_of_key_.size()) return;
        const uint32_t e = entry_of_key_[k];
        if (e == 0) {
            set_aside_empty(k);  // a key without text (or without a value)
            return;
        }
        if (seen_[e] == set_aside_mark) return;
        seen_[e] = set_aside_mark;
        set_aside_.push_back(e);
        // The hash's byte is cleared once every entry of that hash is set aside.
        const Entry& entry = entries_[e];
        if (--group_active_[entry.group] == 0) filter_[entry.hash] = 0;
    }
    void take_back_all();

private:
    // Words of key text after the window compared without a call; the rest
    // of a longer key, and a key whose window is not its first bytes, is
    // compared with memcmp.
    static constexpr std::size_t inline_words = 1;
    static constexpr int hash_bits = 16;
    static constexpr int head_shift = 4;

    // Eight bytes as a number, the first byte lowest.
    static uint64_t load8(const char* p) {
        uint64_t v;
        std::memcpy(&v, p, 8);
        if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap64(v);
        return v;
    }
    static uint32_t load4(const char* p) {
        uint32_t v;
        std::memcpy(&v, p, 4);
        if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap32(v);
        return v;
    }
    static constexpr uint32_t window_mask(int p) { return p == 4 ? 0xFFFFFFFFu : (uint32_t{1} << (8 * p)) - 1; }
    static constexpr uint32_t hash(uint32_t window, int p) {
        // A multiplier for each window length: windows of different lengths
        // with the same bytes get different hashes.
        constexpr std::array<uint32_t, 5> times = {0, 0x85EBCA6Bu, 0xC2B2AE35u, 0x27D4EB2Fu, 0x9E3779B1u};
        return (window * times[static_cast<std::size_t>(p)]) >> (32 - hash_bits);
    }

    // A key: its window (four of its bytes, or all of a shorter key), the
    // window's place in the key, the key's bytes after the window (up to
    // inline_words words) and the masks that keep only the key's own bytes
    // of them; whether the rest of the key must be compared too.
    struct Entry {
        uint32_t window = 0;
        // Windows of different lengths may have the same bytes (a short
        // key's and a longer one's that ends in NULs): each entry is
        // matched only by its own length's pass.
        int window_length = 0;
        uint32_t offset = 0;
        uint32_t length = 0;
        uint32_t id = 0;
        uint32_t next = 0;  // the next entry of the same head_ slot; 0 ends
        bool compare_whole = false;
        std::array<uint64_t, inline_words> rest{};
        std::array<uint64_t, inline_words> rest_mask{};
        uint32_t text = 0;  // offset of the key in text_
        uint32_t hash = 0;
        uint32_t group = 0;  // the entries of the same hash share a group
    };

    // The window a key is found by: its length (0: no key), its bytes as a
    // number (first byte lowest) and its place in the key.
    struct Window {
        int length = 0;
        uint32_t value = 0;
        uint32_t offset = 0;
    };
    static std::vector<Window> windows_of(const Keys& keys);
    static bool suits(const std::vector<Window>& windows);
    WindowMatcher(const Keys& keys, const std::vector<Window>& windows);

    // A key found: where it ends, its length and number, ordered as reported.
    struct Hit {
        uint32_t end;
        uint32_t length;
        uint32_t id;
        bool operator<(const Hit& o) const {
            if (end != o.end) return end < o.end;
            if (length != o.length) return length > o.length;
            return id < o.id;
        }
    };
    template <int P> std::size_t scan(const char* text, std::size_t n, std::size_t count);
    void new_line();
    void set_aside_empty(std::size_t key);

    std::string text_;
    std::vector<Entry> entries_;  // entries_[0] is no key
    std::vector<uint32_t> empty_keys_;
    std::vector<uint8_t> empty_set_aside_;
    std::array<bool, 5> has_length_{};  // some key's window has 1 .. 4 bytes
    std::vector<uint8_t> filter_;       // byte h: 1 where some entry has hash h
    std::vector<uint16_t> head_;        // the first entry of each 2^head_shift hashes
    // The entries already found in the current line (the line's stamp) or
    // set aside (set_aside_mark, above every stamp).
    static constexpr uint32_t set_aside_mark = 0xFFFFFFFFu;
    std::vector<uint32_t> seen_;
    uint32_t line_stamp_ = 0;
    std::vector<uint32_t> entry_of_key_;  // 0: the key has no entry
    std::vector<uint32_t> set_aside_;     // the entries set aside
    // The entries of each group not set aside: the hash's byte is cleared
    // when the count reaches 0.
    std::vector<uint16_t> group_active_;
    std::vector<uint32_t> candidates_;
    std::vector<Hit> hits_;
};

template <int P> std::size_t WindowMatcher::scan(const char* text, std::size_t n, std::size_t count) {
    if (n < static_cast<std::size_t>(P)) return count;
    const uint8_t* filter = filter_.data();
    uint32_t* cand = candidates_.data();
    std::size_t candidates = 0;
    // Every position where four bytes can be read; then the last ones from a
    // copy padded with zeros (keys shorter than four need them).
    std::size_t i = 0;
#pragma GCC unroll 8
    for (; i + 4 <= n; ++i) {
        const uint32_t h = hash(load4(text + i) & window_mask(P), P);
        cand[candidates] = static_cast<uint32_t>(i);
        candidates += filter[h];
    }
    std::array<char, 8> tail{};
    const std::size_t tail_from = n >= 4 ? n - 4 : 0;
    std::memcpy(tail.data(), text + tail_from, n - tail_from);
    for (; i + P <= n; ++i) {
        const uint32_t h = hash(load4(tail.data() + (i - tail_from)) & window_mask(P), P);
        cand[candidates] = static_cast<uint32_t>(i);
        candidates += filter[h];
    }
    const uint32_t stamp = line_stamp_;
    for (std::size_t c = 0; c < candidates; ++c) {
        const uint32_t at = cand[c];
        const char* q = text + at;
        const uint32_t window = (at + 4 <= n ? load4(q) : load4(tail.data() + (at - tail_from))) & window_mask(P);
        const bool room = at + P + 8 * inline_words <= n;
        for (uint32_t e = head_[hash(window, P) >> head_shift]; e != 0;) {
            const Entry& entry = entries_[e];
            if (entry.window == window && entry.window_length == P && seen_[e] < stamp && at >= entry.offset && at - entry.offset + entry.length <= n) {
                // The key would begin offset bytes before its window.
                const char* start = q - entry.offset;
                bool same;
                if (room) {
                    uint64_t differ = 0;
                    for (std::size_t w = 0; w < inline_words; ++w)
                        differ |= (load8(q + P + 8 * w) ^ entry.rest[w]) & entry.rest_mask[w];
                    same = differ == 0;
                    if (entry.compare_whole) same = same && std::memcmp(start, text_.data() + entry.text, entry.length) == 0;
                } else {
                    same = std::memcmp(start, text_.data() + entry.text, entry.length) == 0;
                }
                if (same) {
                    seen_[e] = stamp;
                    hits_[count++] = {at - entry.offset + entry.length, entry.length, entry.id};
                }
            }
            e = entry.next;
        }
    }
    return count;
}

template <class Found> void WindowMatcher::for_each_key_in(std::string_view line, Found&& found) {
    new_line();
    for (std::size_t j = 0; j < empty_keys_.size(); ++j)
        if (empty_set_aside_[j] == 0) found(static_cast<int>(empty_keys_[j]));
    if (entries_.size() == 1) return;
    const std::size_t n = line.size();
    if (candidates_.size() < n + 1) candidates_.resize(n + 1);
    std::size_t count = 0;
    if (has_length_[4]) count = scan<4>(line.data(), n, count);
    if (has_length_[3]) count = scan<3>(line.data(), n, count);
    if (has_length_[2]) count = scan<2>(line.data(), n, count);
    if (has_length_[1]) count = scan<1>(line.data(), n, count);
    Hit* hits = hits_.data();
    if (!std::is_sorted(hits, hits + count)) std::sort(hits, hits + count);
    for (std::size_t k = 0; k < count; ++k) found(static_cast<int>(hits[k].id));
}

}  // namespace tv
