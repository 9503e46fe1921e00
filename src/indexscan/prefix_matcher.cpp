/*
 * Builds the tables by which keys are found from their first bytes: a bit filter over prefix
 * hashes, chains of entries starting in head_, and the key texts run together in text_. The
 * constructor fills them once. Afterwards set_aside withdraws single keys by marking seen_ and
 * clearing filter bits, and take_back_all restores both. The stamps of new_line and the set-aside
 * marks are kept apart in the same seen_ array by value alone.
 */
#include "indexscan/prefix_matcher.hpp"

#include <algorithm>
#include <utility>

namespace tv {
namespace {

// A key's prefix length (its first four bytes, or all of a shorter key) and
// the prefix as a number, the first byte lowest.
std::pair<int, uint32_t> prefix_of(std::string_view key) {
    uint32_t v = 0;
    const std::size_t p = std::min<std::size_t>(key.size(), 4);
    // The cast to uint8_t keeps a byte of 0x80 or more from spreading its sign over the higher
    // bytes. "ab" gives 0x61 | 0x62 << 8 = 0x6261.
    for (std::size_t i = 0; i < p; ++i) v |= uint32_t{static_cast<uint8_t>(key[i])} << (8 * i);
    return {static_cast<int>(p), v};
}

}  // namespace

bool PrefixMatcher::suits(const Keys& keys) {
    std::vector<std::pair<int, uint32_t>> prefixes;
    for (const auto& k : keys)
        if (k && !k->empty()) prefixes.push_back(prefix_of(*k));
    if (prefixes.size() > max_keys) return false;
    std::sort(prefixes.begin(), prefixes.end());
    // After the sort equal prefixes stand together, so a match max_group places on means max_group
    // + 1 keys share one. Adding to i, not subtracting from the size, avoids unsigned wraparound
    // for short lists.
    for (std::size_t i = 0; i + max_group < prefixes.size(); ++i)
        if (prefixes[i] == prefixes[i + max_group]) return false;
    return true;
}

PrefixMatcher::PrefixMatcher(const Keys& keys) {
    filter_.assign((std::size_t{1} << hash_bits) / 64, 0);
    head_.assign(std::size_t{1} << (hash_bits - head_shift), 0);
    // Entry 0 is a placeholder, so that 0 can mean "no entry" in entry_of_key_ and the end of a
    // chain in head_ and next.
    entries_.emplace_back();
    entry_of_key_.assign(keys.size(), 0);
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (!keys[i]) continue;
        const std::string& key = *keys[i];
        if (key.empty()) {
            empty_keys_.push_back(static_cast<uint32_t>(i));
            continue;
        }
        const auto [p, prefix] = prefix_of(key);
        has_length_[static_cast<std::size_t>(p)] = true;
        Entry e;
        e.prefix = prefix;
        e.length = static_cast<uint32_t>(key.size());
        e.id = static_cast<uint32_t>(i);
        e.text = static_cast<uint32_t>(text_.size());
        for (std::size_t b = static_cast<std::size_t>(p); b < key.size() && b < static_cast<std::size_t>(p) + 8 * inline_words; ++b) {
            const std::size_t w = (b - static_cast<std::size_t>(p)) / 8, shift = 8 * ((b - static_cast<std::size_t>(p)) % 8);
            e.rest[w] |= uint64_t{static_cast<uint8_t>(key[b])} << shift;
            e.rest_mask[w] |= uint64_t{0xFF} << shift;
        }
        const uint32_t h = hash(prefix, p);
        e.hash = h;
        entry_of_key_[i] = static_cast<uint32_t>(entries_.size());
        filter_[h >> 6] |= uint64_t{1} << (h & 63);
        e.next = head_[h >> head_shift];
        head_[h >> head_shift] = static_cast<uint16_t>(entries_.size());
        entries_.push_back(e);
        text_ += key;
    }
    empty_set_aside_.assign(empty_keys_.size(), 0);
    seen_.assign(entries_.size(), 0);
    hits_.resize(entries_.size() + 1);
}

void PrefixMatcher::new_line() {
    if (++line_stamp_ == set_aside_mark) {
        // The stamps ran out: old marks could look current.
        for (uint32_t& s : seen_)
            if (s != set_aside_mark) s = 0;
        // Not 0, which is the value seen_ holds for an entry without a mark.
        line_stamp_ = 1;
    }
}

void PrefixMatcher::set_aside(int key) {
    const auto k = static_cast<std::size_t>(key);
    // A negative key becomes a huge number in the cast and is turned away here too.
    if (k >= entry_of_key_.size()) return;
    if (entry_of_key_[k] == 0) {
        // A key without text (or without a value).
        for (std::size_t j = 0; j < empty_keys_.size(); ++j)
            if (empty_keys_[j] == k) empty_set_aside_[j] = 1;
        return;
    }
    const uint32_t e = entry_of_key_[k];
    if (seen_[e] == set_aside_mark) return;
    seen_[e] = set_aside_mark;
    set_aside_.push_back(e);
    // The hash's bit goes once every entry of that hash is set aside.
    const uint32_t h = entries_[e].hash;
    // A chain mixes the 2^head_shift hashes of its slot, so the full hash is compared; one active
    // entry of this hash keeps the bit.
    for (uint32_t o = head_[h >> head_shift]; o != 0; o = entries_[o].next)
        if (entries_[o].hash == h && seen_[o] != set_aside_mark) return;
    filter_[h >> 6] &= ~(uint64_t{1} << (h & 63));
}

void PrefixMatcher::take_back_all() {
    for (const uint32_t e : set_aside_) {
        seen_[e] = 0;
        const uint32_t h = entries_[e].hash;
        filter_[h >> 6] |= uint64_t{1} << (h & 63);
    }
    set_aside_.clear();
    std::fill(empty_set_aside_.begin(), empty_set_aside_.end(), 0);
}

}  // namespace tv
