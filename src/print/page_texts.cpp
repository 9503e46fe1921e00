/*
 * Collects header and footer texts and turns one of them into a printable line. The block's
 * settings and the command lines write into the same tables, so a later text replaces an earlier
 * one for its pages. Rows are indexed by line number, which leaves row 0 unused. Stored texts keep
 * their "#" and "\", since page number and blanks go in only when a line is prepared.
 */
#include "print/page_texts.hpp"

#include <algorithm>
#include <string>

#include "print/command_number.hpp"
#include "print/fill_rule.hpp"
#include "shared/base/width_table.hpp"
#include "shared/base/chars.hpp"

namespace tv {
namespace {

constexpr char even_odd_split = '\x80';
using chars::paragraph_mark;

using Table = std::array<std::array<Text, 2>, 9>;

void split_into(const Text& text, std::array<Text, 2>& entry) {
    const auto at = text.find(even_odd_split);
    if (at == Text::npos) return;
    entry[0] = text.substr(0, at);
    entry[1] = text.substr(at + 1);
}

// Both forms of a page-text command: the line number, its limit, the text
// between "<" and ">" and the pages after ">".
void page_text_command(const Text& line, std::string_view command, int limit, Table& table) {
    const auto open = line.find('<');
    const auto close = line.find('>');
    // The first ">" of the line counts, so one ahead of "<" drops the whole command.
    if (open == Text::npos || close == Text::npos || close < open) return;
    const int n = command_argument(line, command);
    if (n < 1 || n > limit || n > page_text_lines) return;
    const Text text = line.substr(open + 1, close - open - 1);
    auto& entry = table[static_cast<std::size_t>(n)];
    const char pages = close + 1 < line.size() ? line[close + 1] : paragraph_mark;
    if (pages == paragraph_mark) {
        entry[0] = entry[1] = text;
    } else if (pages == 'O') {
        entry[1] = text;
    } else if (pages == 'E') {
        entry[0] = text;
    }
}

}  // namespace

// A page of 66 lines with 54 text lines and a top margin of 6 leaves 6.
int bottom_margin(const SharedBlock& b) { return b.page_length - b.lines_per_page - b.top_margin; }
int header_area(const SharedBlock& b) { return std::min<int>(b.top_margin, page_text_lines); }

void load_page_texts(const SharedBlock& b, PageTables& tables) {
    for (std::size_t k = 1; k <= page_text_lines; ++k) {
        split_into(b.footer_texts[k], tables.footers[k]);
        split_into(b.header_texts[k], tables.headers[k]);
    }
}

void header_command(const SharedBlock& b, const Text& line, PageTables& tables) {
    page_text_command(line, "/HD", b.top_margin, tables.headers);
}

void footer_command(const SharedBlock& b, const Text& line, PageTables& tables) {
    page_text_command(line, "/FT", bottom_margin(b), tables.footers);
}

Text prepare_page_line(Text text, int page, int length, int run_count) {
    // This goes before any measuring, because the digits of the page number count towards the
    // width.
    if (const auto hash = text.find('#'); hash != Text::npos) text.replace(hash, 1, std::to_string(page));
    const int line_width = column_width(length).value;
    if (const auto split = text.find('\\'); split != Text::npos) {
        // The "\" itself is 4 units wide and is not printed.
        const int w = text_width(text).value - 4;
        // A 300-unit line with 100 units of text gets 40 blanks; a remainder below 5 units is
        // dropped, and a text that is too wide gets none.
        const int blanks = (line_width - w) / 5;
        text.replace(split, 1, std::string(blanks > 0 ? static_cast<std::size_t>(blanks) : 0, ' '));
        return text;
    }
    // The rule is stretched first, so the blanks fill only what it leaves.
    text = fill_rule(text, length, run_count);
    const int blanks = (line_width - text_width(text).value) / 5;
    if (blanks > 0) text.append(static_cast<std::size_t>(blanks), ' ');
    return text;
}

}  // namespace tv
