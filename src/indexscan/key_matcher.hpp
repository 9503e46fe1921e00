// Finding every index key that occurs in a line in one pass over the line.
//
// An index job looks for up to 1080 keys in every line of every document;
// testing the keys one after the other costs a search per key and line. The
// matcher builds an Aho-Corasick automaton over all keys once, and then reads
// each line byte by byte, reporting every key that occurs in it: overlapping
// keys, keys inside other keys and repeated keys included. Matching is byte
// for byte (letter case counts, NULs are ordinary bytes); an empty key occurs
// in every line.
//
// The automaton is a full transition table (one lookup a byte) over classes
// of bytes: each byte that occurs in some key has a class of its own, all
// other bytes share one. When that table would grow too large (thousands of
// long keys of many different bytes) the matcher keeps only the trie edges
// and follows failure links while it reads instead.
//
// Where the keys suit it, every line goes instead to the window matcher
// (window_matcher.hpp), which tests every position on its own and reports
// the same keys in the same order, without a chain of lookups each waiting
// for the one before: it is the faster at every line length (the more so
// once the caller sets aside the keys it has). The automaton is then not
// built; it stays the form for other key sets and the reference the window
// matcher is tested against.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "indexscan/window_matcher.hpp"

namespace tv {

class KeyMatcher {
public:
    // Key i is keys[i]; a key without a value is carried but never reported.
    // Automatic: the window matcher where the keys suit it, else the full
    // table where it fits, else the sparse form; Automaton: the automaton
    // (the reference the window matcher is held to).
    enum class Table { Automatic, Automaton, Sparse };
    explicit KeyMatcher(const std::vector<std::optional<std::string>>& keys, Table table = Table::Automatic);

    // Calls found(i) once for every key i that occurs in `line`: each key at
    // its first occurrence, in the order the occurrences end (longer keys
    // first where they end together, equal keys by number), keys without
    // text first.
    template <class Found> void for_each_key_in(std::string_view line, Found&& found);

    // Key i need not be reported until take_back_all() (it may still be):
    // the window form then skips the positions of only such keys' windows.
    void set_aside(int key) {
        if (windows_) windows_->set_aside(key);
    }
    void take_back_all() {
        if (windows_) windows_->take_back_all();
    }

    // Of the automaton (a matcher of the window form has none).
    bool dense() {
        build_automaton();
        return !dense16_.empty() || !dense32_.empty() || state_count_ == 1;
    }
    int state_count() {
        build_automaton();
        return state_count_;
    }
    bool uses_windows() const { return windows_ != nullptr; }

    // Entries of the full table above which the sparse form is used (32 MB).
    static constexpr std::size_t max_dense_entries = std::size_t{8} << 20;

private:
    void build_automaton();
    int step_sparse(int state, uint8_t byte) const;

    std::vector<std::optional<std::string>> keys_;  // until the automaton is built
    Table table_;
    bool built_ = false;
    std::unique_ptr<WindowMatcher> windows_;
    void new_line();

    int state_count_ = 1;
    int classes_ = 1;
    std::array<uint8_t, 256> class_of_{};
    // Full table: the next state of (state, class) at state * classes_ +
    // class, in 16 bits while the states fit (a smaller table stays in the
    // cache). States are renumbered so that those from dense_output_from_
    // on end some key; dense_first_output_ gives, for each, the first output
    // state (in trie numbering) of its failure chain.
    std::vector<uint16_t> dense16_;
    std::vector<uint32_t> dense32_;
    std::vector<int32_t> dense_first_output_;
    uint32_t dense_output_from_ = 0;

    // The states that end a key are noted without a branch while the line
    // is read, and reported afterwards: the loop then has no jump that the
    // text makes hard to predict. A long line is read as eight pieces side
    // by side, each starting early by the longest key's length less one so
    // that every key ending in it is seen: eight independent chains of table
    // lookups keep the processor busy while each waits for memory (four
    // measured a fifth slower, twelve no faster). A key seen twice in the
    // overlap is reported once (the line's marks).
    static constexpr std::size_t lanes = 8;
    template <class T> std::size_t walk(const T* next, const char* text, std::size_t n, uint32_t* hits) const {
        const auto classes = static_cast<uint32_t>(classes_);
        const uint32_t output_from = dense_output_from_;
        std::size_t count = 0;
        uint32_t state = 0;
        for (std::size_t i = 0; i < n; ++i) {
            state = next[state * classes + class_of_[static_cast<uint8_t>(text[i])]];
            hits[count] = state;
            count += state >= output_from ? 1 : 0;
        }
        return count;
    }
    template <class T, class Report> void scan_dense(const T* next, std::string_view line, Report& report) {
        const std::size_t overlap = longest_key_ - 1;
        if (hits_.size() < line.size() + lanes * overlap + 1) hits_.resize(line.size() + lanes * overlap + 1);
        uint32_t* hits = hits_.data();
        if (line.size() < lanes * (overlap + 64)) {
            const std::size_t n = walk(next, line.data(), line.size(), hits);
            for (std::size_t k = 0; k < n; ++k) report(dense_first_output_[hits[k] - dense_output_from_]);
            return;
        }
        const auto classes = static_cast<uint32_t>(classes_);
        const uint32_t output_from = dense_output_from_;
        const std::size_t part = line.size() / lanes;
        std::array<const char*, lanes> text{};
        std::array<std::size_t, lanes> length{}, count{};
        std::array<uint32_t*, lanes> out{};
        std::array<uint32_t, lanes> state{};
        std::size_t room = 0;
        for (std::size_t j = 0; j < lanes; ++j) {
            const std::size_t begin = j == 0 ? 0 : j * part - overlap;
            const std::size_t end = j + 1 == lanes ? line.size() : (j + 1) * part;
            text[j] = line.data() + begin;
            length[j] = end - begin;
            out[j] = hits + room;
            room += length[j];
        }
        // Side by side for the length of the shortest piece (the first).
        for (std::size_t i = 0; i < length[0]; ++i) {
#pragma GCC unroll 16
            for (std::size_t j = 0; j < lanes; ++j) {
                state[j] = next[state[j] * classes + class_of_[static_cast<uint8_t>(text[j][i])]];
                out[j][count[j]] = state[j];
                count[j] += state[j] >= output_from ? 1u : 0u;
            }
        }
        for (std::size_t j = 0; j < lanes; ++j) {
            // The rest of each piece goes on from the state it reached.
            for (std::size_t i = length[0]; i < length[j]; ++i) {
                state[j] = next[state[j] * classes + class_of_[static_cast<uint8_t>(text[j][i])]];
                out[j][count[j]] = state[j];
                count[j] += state[j] >= output_from ? 1u : 0u;
            }
            for (std::size_t k = 0; k < count[j]; ++k) report(dense_first_output_[out[j][k] - output_from]);
        }
    }
    std::size_t longest_key_ = 1;
    std::vector<uint32_t> hits_;
    // Sparse form: each state's edges, sorted by byte, and its failure link.
    std::vector<std::vector<std::pair<uint8_t, int32_t>>> edges_;
    std::vector<int32_t> fail_;
    // The first state on the failure chain (the state itself included) that
    // ends some key, else 0; and from each such state the next one.
    std::vector<int32_t> first_output_;
    std::vector<int32_t> next_output_;
    // Keys ending at each state: ids_[out_begin_[s] .. out_begin_[s + 1]).
    std::vector<int32_t> out_begin_;
    std::vector<int32_t> ids_;
    std::vector<int32_t> empty_keys_;
    // Output states already reported in the current line.
    std::vector<uint32_t> seen_;
    uint32_t line_stamp_ = 0;
};

template <class Found> void KeyMatcher::for_each_key_in(std::string_view line, Found&& found) {
    if (windows_) {
        windows_->for_each_key_in(line, found);
        return;
    }
    build_automaton();
    new_line();
    for (const int32_t id : empty_keys_) found(static_cast<int>(id));
    if (state_count_ == 1) return;
    const auto report = [&](int32_t s) {
        // Every output state below one already seen in this line was
        // reported with it, so the walk stops there.
        for (; s != 0 && seen_[static_cast<std::size_t>(s)] != line_stamp_; s = next_output_[static_cast<std::size_t>(s)]) {
            seen_[static_cast<std::size_t>(s)] = line_stamp_;
            for (int32_t k = out_begin_[static_cast<std::size_t>(s)]; k < out_begin_[static_cast<std::size_t>(s) + 1]; ++k)
                found(static_cast<int>(ids_[static_cast<std::size_t>(k)]));
        }
    };
    if (!dense16_.empty())
        scan_dense(dense16_.data(), line, report);
    else if (!dense32_.empty())
        scan_dense(dense32_.data(), line, report);
    else {
        int32_t state = 0;
        for (const char c : line) {
            state = step_sparse(state, static_cast<uint8_t>(c));
            const int32_t f = first_output_[static_cast<std::size_t>(state)];
            if (f != 0) report(f);
        }
    }
}

// The rule the matcher stands in for: each key looked for in the line on its
// own. Returns the ids of the keys found, in increasing order.
std::vector<int> keys_in_line_one_by_one(const std::vector<std::optional<std::string>>& keys, std::string_view line);

}  // namespace tv
