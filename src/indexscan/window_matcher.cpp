/*
 * Chooses for each key the window it is found by, and builds the search tables from that choice: a
 * byte filter by hash, chains of entries starting in head_, and a count of active entries for each
 * hash. windows_of comes first, since both the suitability test and the constructor work from its
 * result. Later, take_back_all returns set-aside entries to their counts and reopens the filter,
 * while new_line keeps the marks in seen_ comparable from line to line.
 */
#include "indexscan/window_matcher.hpp"

#include <algorithm>
#include <utility>

namespace tv {
namespace {

uint32_t window_at(std::string_view key, std::size_t at, std::size_t p) {
    uint32_t v = 0;
    for (std::size_t i = 0; i < p; ++i) v |= uint32_t{static_cast<uint8_t>(key[at + i])} << (8 * i);
    return v;
}

// Counts of four-byte windows, by hash (two windows of one hash share a
// count; counts stop at 255): enough to choose windows by, in 64 KB.
class WindowCounts {
public:
    WindowCounts() : counts_(std::size_t{1} << 16, 0) {}
    uint8_t get(uint32_t window) const { return counts_[slot(window)]; }
    void add(uint32_t window) {
        uint8_t& c = counts_[slot(window)];
        // A count that wrapped to 0 would make the commonest window look like the rarest.
        if (c < 255) ++c;
    }

private:
    // The multiplier and shift equal those of hash() for four bytes, so windows that share a count
    // here also share a filter byte.
    static std::size_t slot(uint32_t window) { return (window * 0x9E3779B1u) >> 16; }
    std::vector<uint8_t> counts_;
};

}  // namespace

// A key shorter than four bytes is its own window. A longer one takes the
// four bytes, at any place in it, that fewest other keys contain (a window
// inside a common word, such as the first bytes of a phrase that begins
// with it, passes the bitmap wherever that word is), then that fewest keys
// have taken, then the first.
std::vector<WindowMatcher::Window> WindowMatcher::windows_of(const Keys& keys) {
    WindowCounts inside, taken;
    for (const auto& k : keys)
        if (k && k->size() >= 4)
            for (std::size_t at = 0; at + 4 <= k->size(); ++at) inside.add(window_at(*k, at, 4));
    std::vector<Window> chosen(keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (!keys[i] || keys[i]->empty()) continue;
        const std::string& k = *keys[i];
        if (k.size() < 4) {
            chosen[i] = {static_cast<int>(k.size()), window_at(k, 0, k.size()), 0};
            continue;
        }
        std::size_t best = 0;
        std::pair<uint32_t, uint32_t> best_score{UINT32_MAX, UINT32_MAX};
        for (std::size_t at = 0; at + 4 <= k.size(); ++at) {
            const uint32_t w = window_at(k, at, 4);
            const std::pair<uint32_t, uint32_t> score{inside.get(w), taken.get(w)};
            // The strict comparison keeps the earliest window on a tie. With the keys "index page"
            // and "index card", "inde", "ndex" and "dex " count 2 each, so "index page" takes "ex
            // p" at offset 3, unless hashes collide.
            if (score < best_score) {
                best_score = score;
                best = at;
            }
        }
        chosen[i] = {4, window_at(k, best, 4), static_cast<uint32_t>(best)};
        // Later keys see this choice: of two equal keys "abcde", the first takes "abcd" and the
        // second, finding that taken, "bcde".
        taken.add(chosen[i].value);
    }
    return chosen;
}

bool WindowMatcher::suits(const Keys& keys) { return suits(windows_of(keys)); }

bool WindowMatcher::suits(const std::vector<Window>& chosen) {
    std::vector<std::pair<int, uint32_t>> windows;
    for (const Window& w : chosen)
        if (w.length > 0) windows.emplace_back(w.length, w.value);
    if (windows.size() > max_keys) return false;
    std::sort(windows.begin(), windows.end());
    // With max_group 8, eight equal windows pass and a ninth fails, as places 0 and 8 then match.
    for (std::size_t i = 0; i + max_group < windows.size(); ++i)
        if (windows[i] == windows[i + max_group]) return false;
    return true;
}

std::unique_ptr<WindowMatcher> WindowMatcher::if_suited(const Keys& keys) {
    const std::vector<Window> windows = windows_of(keys);
    if (!suits(windows)) return nullptr;
    return std::unique_ptr<WindowMatcher>(new WindowMatcher(keys, windows));
}

// Does not ask suits: the caller must keep to max_keys, because head_ holds entry numbers in 16
// bits.
WindowMatcher::WindowMatcher(const Keys& keys) : WindowMatcher(keys, windows_of(keys)) {}

WindowMatcher::WindowMatcher(const Keys& keys, const std::vector<Window>& windows) {
    filter_.assign(std::size_t{1} << hash_bits, 0);
    head_.assign(std::size_t{1} << (hash_bits - head_shift), 0);
    entries_.emplace_back();
    entry_of_key_.assign(keys.size(), 0);
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (!keys[i]) continue;
        const std::string& key = *keys[i];
        if (key.empty()) {
            empty_keys_.push_back(static_cast<uint32_t>(i));
            continue;
        }
        const Window& w = windows[i];
        const auto p = static_cast<std::size_t>(w.length);
        has_length_[p] = true;
        Entry e;
        e.window = w.value;
        e.window_length = w.length;
        e.offset = w.offset;
        e.length = static_cast<uint32_t>(key.size());
        e.id = static_cast<uint32_t>(i);
        e.text = static_cast<uint32_t>(text_.size());
        const std::size_t after = w.offset + p;
        for (std::size_t b = after; b < key.size() && b < after + 8 * inline_words; ++b) {
            const std::size_t word = (b - after) / 8, shift = 8 * ((b - after) % 8);
            e.rest[word] |= uint64_t{static_cast<uint8_t>(key[b])} << shift;
            e.rest_mask[word] |= uint64_t{0xFF} << shift;
        }
        // The window and the inline word settle a key only if it starts with its window and has at
        // most 8 bytes after it: 12 bytes with a four-byte window, while 13 need the full
        // comparison.
        e.compare_whole = w.offset > 0 || key.size() > after + 8 * inline_words;
        const uint32_t h = hash(w.value, w.length);
        e.hash = h;
        e.group = static_cast<uint32_t>(group_active_.size());
        // Looks for an earlier entry of the same hash before this one is linked in. The slot's
        // chain also holds neighbouring hashes, which must not share its group.
        for (uint32_t o = head_[h >> head_shift]; o != 0; o = entries_[o].next)
            if (entries_[o].hash == h) {
                e.group = entries_[o].group;
                break;
            }
        if (e.group == group_active_.size()) group_active_.push_back(0);
        ++group_active_[e.group];
        entry_of_key_[i] = static_cast<uint32_t>(entries_.size());
        // Exactly 1, however many entries share the hash: scan adds this byte to its number of
        // candidates.
        filter_[h] = 1;
        e.next = head_[h >> head_shift];
        head_[h >> head_shift] = static_cast<uint16_t>(entries_.size());
        entries_.push_back(e);
        text_ += key;
    }
    set_aside_.reserve(entries_.size());
    empty_set_aside_.assign(empty_keys_.size(), 0);
    seen_.assign(entries_.size(), 0);
    // scan stamps an entry when it is found, so each gives at most one hit a line and this size is
    // enough without a bounds check.
    hits_.resize(entries_.size() + 1);
}

void WindowMatcher::new_line() {
    if (++line_stamp_ == set_aside_mark) {
        // The stamps ran out: old marks could look current.
        for (uint32_t& s : seen_)
            if (s != set_aside_mark) s = 0;
        // scan accepts an entry whose mark is below the stamp. A leftover mark of 5000 would hide
        // its key until the stamps passed 5000 again, hence the clearing to 0 above.
        line_stamp_ = 1;
    }
}

void WindowMatcher::set_aside_empty(std::size_t key) {
    for (std::size_t j = 0; j < empty_keys_.size(); ++j)
        if (empty_keys_[j] == key) empty_set_aside_[j] = 1;
}

void WindowMatcher::take_back_all() {
    for (const uint32_t e : set_aside_) {
        seen_[e] = 0;
        const Entry& entry = entries_[e];
        // set_aside lists an entry once, however often it is called, so one step up here matches
        // its one step down.
        ++group_active_[entry.group];
        filter_[entry.hash] = 1;
    }
    set_aside_.clear();
    std::fill(empty_set_aside_.begin(), empty_set_aside_.end(), 0);
}

}  // namespace tv
