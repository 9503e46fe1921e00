/*
 * Finds and replaces text in the block's lines regardless of letter case, comparing bytes through
 * a folding table built at compile time. find_text walks a range of lines, asks find_in for a
 * place in each, and can go round to the range's top. replace_match changes one such place, while
 * replace_all rebuilds each line that holds the needle. Both refresh the width-free count of a
 * line after changing its text.
 */
#include "editor/edit_search.hpp"

#include <algorithm>
#include <array>

#include "format/format_common.hpp"

namespace tv::editor {
namespace {

// Each byte as the letter it is compared as: capitals as small letters.
constexpr std::array<unsigned char, 256> fold_table = [] {
    std::array<unsigned char, 256> t{};
    for (int i = 0; i < 256; ++i) t[static_cast<std::size_t>(i)] = static_cast<unsigned char>(i);
    for (int c = 'A'; c <= 'Z'; ++c) t[static_cast<std::size_t>(c)] = static_cast<unsigned char>(c - 'A' + 'a');
    // Code page 437's accented capitals and their small letters.
    constexpr std::array<std::array<unsigned char, 2>, 7> pairs = {
        {{128, 135}, {142, 132}, {143, 134}, {144, 130}, {146, 145}, {153, 148}, {154, 129}}};
    // Only the capital's entry changes: 142 folds to 132, and 132 still maps to itself.
    for (const auto& p : pairs) t[p[0]] = p[1];
    t[165] = 164;  // N with tilde
    return t;
}();

unsigned char fold(char c) { return fold_table[static_cast<unsigned char>(c)]; }

// The first place of the needle in the text at or after `from`, ending at or before `end`.
std::optional<int> find_in(std::string_view text, std::string_view needle, int from, std::size_t end) {
    if (needle.empty() || end > text.size()) end = std::min(end, text.size());
    // A needle longer than the searched part stops here, so the additions and reads below stay
    // within `end`.
    if (needle.empty() || needle.size() > end) return std::nullopt;
    const unsigned char first = fold(needle[0]);
    for (std::size_t i = static_cast<std::size_t>(std::max(from, 0)); i + needle.size() <= end; ++i) {
        if (fold(text[i]) != first) continue;
        std::size_t k = 1;
        while (k < needle.size() && fold(text[i + k]) == fold(needle[k])) ++k;
        if (k == needle.size()) return static_cast<int>(i);
    }
    return std::nullopt;
}

const Text& line_text(const SharedBlock& b, int line) { return b.doc_lines[static_cast<std::size_t>(line)]; }

}  // namespace

std::optional<Match> find_text(const SharedBlock& b, std::string_view needle, Position from, SearchRange range,
                               Wrap wrap) {
    if (needle.empty()) return std::nullopt;
    const int last = std::min<int>(range.last, b.last_line);
    const int first = std::max(range.first, 1);
    const int len = static_cast<int>(needle.size());
    const int start_line = std::clamp(from.line, first, std::max(first, last));
    for (int line = start_line; line <= last; ++line) {
        // When the start is raised to the range's first line, `from.pos` belongs to a line above
        // the range, so the search begins at 0.
        const int at = line == start_line && from.line >= first ? from.pos : 0;
        if (auto p = find_in(line_text(b, line), needle, at, Text::npos)) return Match{line, *p, len};
    }
    if (wrap == Wrap::AtEnd) return std::nullopt;
    for (int line = first; line <= start_line; ++line) {
        // On the starting line only a place that ends before the search began.
        const std::size_t end = line == start_line ? static_cast<std::size_t>(std::max(0, from.pos) + len - 1) : Text::npos;
        // With `from.pos` 5 and a needle of 3, `end` is 7 and the last start tried is 4; the first
        // pass covered the starts from 5 on.
        if (auto p = find_in(line_text(b, line), needle, 0, end)) return Match{line, *p, len};
    }
    return std::nullopt;
}

// The match must fit the line as it stands now; after an edit in between, pos and len would point
// at other text.
void replace_match(SharedBlock& b, const Match& m, std::string_view with) {
    Text& text = b.doc_lines[static_cast<std::size_t>(m.line)];
    text.replace(static_cast<std::size_t>(m.pos), static_cast<std::size_t>(m.len), with);
    format::refresh_width_free(b, m.line);
}

int replace_all(SharedBlock& b, std::string_view needle, std::string_view with, SearchRange range) {
    if (needle.empty()) return 0;
    int count = 0;
    const int last = std::min<int>(range.last, b.last_line);
    for (int line = std::max(range.first, 1); line <= last; ++line) {
        const Text& text = line_text(b, line);
        std::optional<int> p = find_in(text, needle, 0, Text::npos);
        if (!p) continue;
        Text out;
        std::size_t done = 0;
        // `p` and `done` are places in the unchanged line, so inserted text is not searched again:
        // "a" to "aa" turns "aba" into "aabaa" and counts 2.
        while (p) {
            out.append(text, done, static_cast<std::size_t>(*p) - done);
            out.append(with);
            done = static_cast<std::size_t>(*p) + needle.size();
            ++count;
            p = find_in(text, needle, static_cast<int>(done), Text::npos);
        }
        out.append(text, done);
        b.doc_lines[static_cast<std::size_t>(line)] = std::move(out);
        format::refresh_width_free(b, line);
    }
    return count;
}

}  // namespace tv::editor
