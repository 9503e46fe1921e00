/*
 * Changes the blanks in a range of document lines: widens lines to their length, squeezes runs of
 * blanks, or indents paragraphs to a tab stop. The range functions take their bounds from the
 * shared block; justified_line and single_blanks do the work on one text. Only indent_paragraphs
 * re-wraps, so only it can change the number of lines.
 */
#include "format/justify.hpp"

#include <algorithm>

#include "format/margins.hpp"

namespace tv::format {
namespace {

constexpr int longest_line = 255;

// 1-based access to a line's characters.
struct Chars {
    Text& t;
    bool blank(int p) const { return p >= 1 && p <= len() && t[static_cast<std::size_t>(p - 1)] == ' '; }
    int len() const { return static_cast<int>(t.size()); }
    void blank_after(int p) { t.insert(static_cast<std::size_t>(p), 1, ' '); }
    bool all_blanks_to(int m) const {
        for (int p = 1; p <= std::min(m, len()); ++p)
            if (!blank(p)) return false;
        return true;
    }
};

}  // namespace

// From the middle, m goes left and r goes right, in passes repeated until the target is reached or
// a pass adds nothing. "ab cd ef" with target 10 starts at m = 4, r = 5, doubles the blank at 3,
// then the other one, by then at 7.
Text justified_line(Text text, int target) {
    target = std::min(target, longest_line);
    if (text.empty() || text.find(paragraph_mark) != Text::npos) return text;

    // Blanks are never added before the first word after a fixed blank.
    int left = 1;
    const auto fixed = text.find(fixed_blank);
    if (fixed != Text::npos) {
        std::replace(text.begin(), text.end(), fixed_blank, ' ');
        const int p = static_cast<int>(fixed) + 2;
        int n = 1;
        while (p + n - 1 <= static_cast<int>(text.size()) && text[static_cast<std::size_t>(p + n - 2)] == ' ') ++n;
        // One past the first character after the blanks, so the scan to the left stops before
        // reaching them.
        left = p + n;
    }

    Chars c{text};
    while (c.len() < target && text.find(' ') != Text::npos) {
        const int before = c.len();
        int m = left / 2 + c.len() / 2, r = m + 1;
        for (;;) {
            if (left <= m && !c.all_blanks_to(m)) {
                if (c.blank(m)) {
                    c.blank_after(m);
                    // The inserted blank pushed the right half along by one, so r follows it.
                    ++r;
                    --m;
                }
                --m;
            }
            if (c.len() >= target) break;
            if (c.blank(r)) {
                c.blank_after(r);
                ++r;
            }
            ++r;
            if (r >= target || c.len() >= target) break;
        }
        if (c.len() == before) break;  // nothing more to widen
    }
    return text;
}

void justify_range(SharedBlock& b) {
    const int last = std::min(static_cast<int>(b.range_end), document_end(b));
    for (int k = std::max(b.range_line + 1, 1); k <= last; ++k) {
        // The target counts characters, so width-free ones are added: 60 columns with 2 of them
        // make 62.
        line(b, k) = justified_line(line(b, k), b.attr(k, 1) + b.attr(k, 2));
        // Progress is kept in the block, so a later call goes on after the last line done.
        b.range_line = word(k);
    }
}

Text single_blanks(const Text& text) {
    const std::size_t lead = std::min(text.find_first_not_of(' '), text.size());
    Text out = text.substr(0, lead);
    for (std::size_t i = lead; i < text.size(); ++i)
        if (text[i] != ' ' || out.back() != ' ') out += text[i];  // text[lead] is not a blank
    return out;
}

void remove_repeated_blanks(SharedBlock& b) {
    const LineRange block = marked_block(b);
    for (int i = block.first; i <= block.last; ++i) {
        Text& t = line(b, i);
        if (t.empty() || ends_with_mark(t) || t[0] == '/') continue;
        t = single_blanks(t);
    }
}

void indent_paragraphs(SharedBlock& b) {
    const LineRange block = marked_block(b);
    // The document's end is read again for each line because reflow_paragraph can move it.
    for (int i = block.first; i <= block.last && i <= document_end(b); ++i) {
        if (i != 1 && !ends_with_mark(line(b, i - 1))) continue;
        Text& t = line(b, i);
        if (t.empty() || ends_with_mark(t) || t[0] == '/') continue;
        t.erase(0, std::min(t.find_first_not_of(' '), t.size()));
        const int left = std::max<int>(b.attr(i, 0), 1);
        const auto stop = b.ruler_tabs.find('I', static_cast<std::size_t>(left - 1));
        if (stop == Text::npos) continue;
        // With left margin 5 and a stop at index 9 (column 10), 5 blanks go in; a stop on the
        // margin itself gives none. The refill keeps the leading blanks of a paragraph's first
        // line.
        t.insert(0, stop + 1 - static_cast<std::size_t>(left), ' ');
        refresh_width_free(b, i);
        b.active_left_margin = b.attr(i, 0);
        b.active_line_length = b.attr(i, 1);
        reflow_paragraph(b, i);
    }
}

}  // namespace tv::format
