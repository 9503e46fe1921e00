#include "indexscan/key_matcher.hpp"

#include <algorithm>
#include <deque>
#include <type_traits>

namespace tv {

KeyMatcher::KeyMatcher(const std::vector<std::optional<std::string>>& keys, Table table) : table_(table) {
    if (table == Table::Automatic) windows_ = WindowMatcher::if_suited(keys);
    if (windows_) return;
    // The keys are kept only for the automaton built from them.
    keys_ = keys;
    build_automaton();
}

void KeyMatcher::build_automaton() {
    if (built_) return;
    built_ = true;
    const auto keys = std::move(keys_);
    keys_.clear();
    const Table table = table_;
    for (const auto& k : keys)
        if (k) longest_key_ = std::max(longest_key_, k->size());
    // The byte classes: one for each byte some key uses, class 0 for the rest.
    std::array<bool, 256> used{};
    for (const auto& k : keys)
        if (k)
            for (const char c : *k) used[static_cast<uint8_t>(c)] = true;
    for (int c = 0; c < 256; ++c)
        if (used[static_cast<std::size_t>(c)]) class_of_[static_cast<std::size_t>(c)] = static_cast<uint8_t>(classes_++);
    // Keys that use all 256 bytes leave no byte for the shared class: the
    // classes are then the bytes themselves.
    const bool all_bytes = classes_ > 256;
    if (all_bytes) {
        classes_ = 256;
        for (int c = 0; c < 256; ++c) class_of_[static_cast<std::size_t>(c)] = static_cast<uint8_t>(c);
    }

    // The trie of the keys, with the keys that end at each state.
    edges_.emplace_back();
    std::vector<std::vector<int32_t>> ends(1);
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (!keys[i]) continue;
        if (keys[i]->empty()) {
            empty_keys_.push_back(static_cast<int32_t>(i));
            continue;
        }
        int32_t s = 0;
        for (const char c : *keys[i]) {
            auto& e = edges_[static_cast<std::size_t>(s)];
            const uint8_t b = static_cast<uint8_t>(c);
            auto at = std::lower_bound(e.begin(), e.end(), b, [](const auto& x, uint8_t v) { return x.first < v; });
            if (at != e.end() && at->first == b) {
                s = at->second;
                continue;
            }
            const auto fresh = static_cast<int32_t>(edges_.size());
            e.insert(at, {b, fresh});
            edges_.emplace_back();
            ends.emplace_back();
            s = fresh;
        }
        ends[static_cast<std::size_t>(s)].push_back(static_cast<int32_t>(i));
    }
    state_count_ = static_cast<int>(edges_.size());
    const auto n = static_cast<std::size_t>(state_count_);

    out_begin_.assign(n + 1, 0);
    for (std::size_t s = 0; s < n; ++s) {
        out_begin_[s] = static_cast<int32_t>(ids_.size());
        ids_.insert(ids_.end(), ends[s].begin(), ends[s].end());
    }
    out_begin_[n] = static_cast<int32_t>(ids_.size());

    // Failure links, breadth first: the longest proper suffix of a state's
    // text that is also a state.
    fail_.assign(n, 0);
    first_output_.assign(n, 0);
    next_output_.assign(n, 0);
    std::vector<int32_t> order;
    order.reserve(n);
    std::deque<int32_t> queue;
    for (const auto& [b, t] : edges_[0]) queue.push_back(t);
    while (!queue.empty()) {
        const int32_t s = queue.front();
        queue.pop_front();
        order.push_back(s);
        const auto su = static_cast<std::size_t>(s);
        next_output_[su] = first_output_[static_cast<std::size_t>(fail_[su])];
        first_output_[su] = ends[su].empty() ? next_output_[su] : s;
        for (const auto& [b, t] : edges_[su]) {
            int32_t f = fail_[su];
            int32_t to = 0;
            for (;;) {
                const auto& fe = edges_[static_cast<std::size_t>(f)];
                auto at = std::lower_bound(fe.begin(), fe.end(), b, [](const auto& x, uint8_t v) { return x.first < v; });
                if (at != fe.end() && at->first == b) {
                    to = at->second;
                    break;
                }
                if (f == 0) break;
                f = fail_[static_cast<std::size_t>(f)];
            }
            fail_[static_cast<std::size_t>(t)] = to;
            queue.push_back(t);
        }
    }

    seen_.assign(n, 0);

    // The full table, when it is affordable: the transitions of each state,
    // missing ones taken from its failure state (already complete, being
    // nearer the root).
    const auto classes = static_cast<std::size_t>(classes_);
    if (table == Table::Sparse || n * classes > max_dense_entries) return;
    // State order: the root, the states that end no key, then those that
    // do; each part breadth first, so that the states near the root, which
    // the text visits most, share cache lines.
    std::vector<uint32_t> number(n);
    uint32_t next_number = 0;
    std::vector<int32_t> by_depth{0};
    by_depth.insert(by_depth.end(), order.begin(), order.end());
    for (int pass = 0; pass < 2; ++pass)
        for (const int32_t state : by_depth)
            if (const auto s = static_cast<std::size_t>(state); (first_output_[s] != 0) == (pass == 1)) {
                if (pass == 1 && dense_first_output_.empty()) dense_output_from_ = next_number;
                number[s] = next_number++;
                if (pass == 1) dense_first_output_.push_back(first_output_[s]);
            }
    if (dense_first_output_.empty()) dense_output_from_ = next_number;
    // Filled in place in the width it keeps (a table of 16-bit entries is
    // half the memory to touch).
    const auto fill = [&](auto& full) {
        using Entry = typename std::remove_reference_t<decltype(full)>::value_type;
        full.assign(n * classes, 0);
        const auto row = [&](int32_t s) { return number[static_cast<std::size_t>(s)] * classes; };
        for (const auto& [b, t] : edges_[0]) full[class_of_[b]] = static_cast<Entry>(number[static_cast<std::size_t>(t)]);
        for (const int32_t s : order) {
            const auto su = static_cast<std::size_t>(s);
            std::copy_n(full.begin() + static_cast<std::ptrdiff_t>(row(fail_[su])), classes,
                        full.begin() + static_cast<std::ptrdiff_t>(row(s)));
            for (const auto& [b, t] : edges_[su]) full[row(s) + class_of_[b]] = static_cast<Entry>(number[static_cast<std::size_t>(t)]);
        }
    };
    if (n <= 0xFFFF)
        fill(dense16_);
    else
        fill(dense32_);
    edges_.clear();
    edges_.shrink_to_fit();
    fail_.clear();
    fail_.shrink_to_fit();
}

int KeyMatcher::step_sparse(int state, uint8_t byte) const {
    for (;;) {
        const auto& e = edges_[static_cast<std::size_t>(state)];
        auto at = std::lower_bound(e.begin(), e.end(), byte, [](const auto& x, uint8_t v) { return x.first < v; });
        if (at != e.end() && at->first == byte) return at->second;
        if (state == 0) return 0;
        state = fail_[static_cast<std::size_t>(state)];
    }
}

void KeyMatcher::new_line() {
    if (++line_stamp_ == 0) {
        // The stamp wrapped round: old marks could look current.
        std::fill(seen_.begin(), seen_.end(), 0);
        line_stamp_ = 1;
    }
}

std::vector<int> keys_in_line_one_by_one(const std::vector<std::optional<std::string>>& keys, std::string_view line) {
    std::vector<int> found;
    for (std::size_t i = 0; i < keys.size(); ++i)
        if (keys[i] && line.find(*keys[i]) != std::string_view::npos) found.push_back(static_cast<int>(i));
    return found;
}

}  // namespace tv
