/*
 * Splits the shared header and footer entries into even-page and odd-page halves, lets the user
 * edit them on a text screen, and joins the halves again. Edits reach a PageTexts through the
 * references in Kind, and write_back_page_texts then puts them into the shared entries.
 * page_screen draws a whole screen, while edit_one redraws just the row it changed, so both depend
 * on the same row layout. The odd pages come first, so that their finished texts can be offered as
 * a copy for the even ones.
 */
#include "format/header_footer.hpp"

#include <algorithm>

namespace tv::format {
namespace {

constexpr char page_split = '\x80';  // 128
// With the three characters of a number such as "1. " in front, 74 characters end in column 77 of
// the 80-column row.
constexpr int shown_width = 74;

void split(const Text& entry, Text& even, Text& odd) {
    const auto at = entry.find(page_split);
    if (at == Text::npos) {
        even = odd = entry;
    } else {
        even = entry.substr(0, at);
        // A split character at the very end gives an empty odd text, since substr accepts a start
        // equal to the size. Later split characters stay in the odd half.
        odd = entry.substr(at + 1);
    }
}

// Holds references, not copies: a write through them lands in the PageTexts given to kind_of,
// which must outlive the Kind.
struct Kind {
    bool odd;
    std::array<Text, 9>& headers;
    std::array<Text, 9>& footers;
};

Kind kind_of(PageTexts& t, bool odd) { return odd ? Kind{true, t.header_odd, t.footer_odd} : Kind{false, t.header_even, t.footer_even}; }

void rule(Console& con, int row) {
    con.locate(row, 1);
    con.set_colors(2, 0);
    con.write(std::string(80, '\xCD'));
}

void text_rows(Console& con, int first_row, const std::array<Text, 9>& texts, int usable) {
    con.set_colors(6, 0);
    for (int k = 1; k <= 8; ++k) {
        con.locate(first_row + k - 1, 1);
        con.write(std::to_string(k) + ". " + texts[static_cast<std::size_t>(k)].substr(0, shown_width));
    }
    con.set_colors(7, 0);
    // Shading covers the lines that have no room on the page, but their texts stay stored. With 3
    // usable lines, 4 to 8 are covered; a negative count is taken as 0, so shading never starts
    // above first_row.
    for (int k = std::max(usable, 0) + 1; k <= 8; ++k) {
        con.locate(first_row + k - 1, 1);
        con.write(std::string(80, '\xB0'));
    }
}

// Headers take rows 3 to 10 and footers rows 13 to 20, between the rules on rows 1, 11 and 21.
// edit_one computes its row from this layout, so the two must change together.
void page_screen(Machine& m, const Kind& k) {
    Console& con = m.console;
    con.locate(1, 1);
    con.clear();
    rule(con, 1);
    con.locate(2, 1);
    con.set_colors(7, 0);
    con.write(k.odd ? "ODD PAGE HEADERS:" : "EVEN PAGE HEADERS:");
    text_rows(con, 3, k.headers, usable_header_lines(m.block));
    rule(con, 11);
    con.locate(12, 1);
    con.set_colors(7, 0);
    con.write(k.odd ? "ODD PAGE FOOTERS:" : "EVEN PAGE FOOTERS:");
    text_rows(con, 13, k.footers, usable_footer_lines(m.block));
    rule(con, 21);
}

void press_line(Machine& m) {
    Console& con = m.console;
    const SharedBlock& b = m.block;
    con.locate(22, 1);
    set_normal_colors(con);
    con.blanks(79);
    con.locate(22, 1);
    const auto key_part = [&](const char* key, const char* rest) {
        set_prompt_colors(con, b);
        con.write(key);
        con.set_colors(7, 0);
        con.write(rest);
    };
    key_part("PRESS:", "      ");
    key_part("H ", "EADER       ");
    key_part("F ", "OOTER      ");
    key_part("N ", "O ENTRY");
    con.write_line();
}

// One header or footer line edited; returns after the new text is shown.
void edit_one(Machine& m, FormatState& s, const Kind& k, bool header) {
    SharedBlock& b = m.block;
    Console& con = m.console;
    const int usable = header ? usable_header_lines(b) : usable_footer_lines(b);

    // Which line: the usable numbers are offered.
    con.locate(22, 1);
    con.blanks(80);
    con.locate(22, 1);
    set_prompt_colors(con, b);
    con.write(header ? "PRESS HEADER NUMBER: " : "PRESS FOOTER NUMBER: ");
    con.set_colors(7, 0);
    for (int n = 1; n <= usable; ++n) {
        con.write_number(n);
        con.write("   ");
    }
    const std::string key = con.wait_key();
    // Anything but a single digit becomes 0, which the range test turns away without a change.
    // When no line is usable, every key ends here.
    const int n = key.size() == 1 && key[0] >= '0' && key[0] <= '9' ? key[0] - '0' : 0;
    if (n < 1 || n > usable) return;

    // The entry keeps small letters; the position shows on row 22.
    b.function_code = 1;
    con.locate(22, 1);
    set_prompt_colors(con, b);
    con.write(key + (header ? ".HEADER" : ".FOOTER") + std::string(60, ' '));
    con.locate(22, 19);
    con.write("LENGTH SETTING =");
    con.write_number(header ? b.format_values[1] : b.format_values[3]);
    con.set_colors(7, 0);
    con.locate(22, 43);
    con.write(" POSITION");
    con.write_number(1);
    con.write_line();

    auto& texts = header ? k.headers : k.footers;
    Text& text = texts[static_cast<std::size_t>(n)];
    con.locate(24, 1);
    // file_name carries the text into the line editor and the result back out, so its former
    // content is overwritten. A result of one blank is stored as an empty text.
    b.file_name = text;
    edit(m, s, shown_width);
    text = b.file_name == " " ? Text() : b.file_name;

    // The new text in its row.
    con.locate(24, 1);
    con.blanks(80);
    // Header 1 is on row 3 and footer 1 on row 13; the text begins in column 4, after its number.
    const int row = n + (header ? 2 : 12);
    con.set_colors(6, 0);
    con.locate(row, 4);
    con.blanks(75);
    con.locate(row, 4);
    con.write(text.substr(0, shown_width));
}

}  // namespace

PageTexts split_page_texts(const SharedBlock& b) {
    PageTexts t;
    for (std::size_t i = 1; i <= 8; ++i) {
        split(b.footer_texts[i], t.footer_even[i], t.footer_odd[i]);
        split(b.header_texts[i], t.header_even[i], t.header_odd[i]);
    }
    return t;
}

// The split character is written even between equal halves, so an entry "AB" without one comes
// back as "AB", character 128, "AB".
void write_back_page_texts(SharedBlock& b, const PageTexts& t) {
    for (std::size_t i = 1; i <= 8; ++i) {
        b.header_texts[i] = t.header_even[i] + page_split + t.header_odd[i];
        b.footer_texts[i] = t.footer_even[i] + page_split + t.footer_odd[i];
    }
}

int usable_header_lines(const SharedBlock& b) { return std::min<int>(b.top_margin, 8); }
// The rows left below the text: page length 66, top margin 6 and 54 lines give 66 - 6 - 54 = 6.
// The result is negative when margin and text exceed the page.
int usable_footer_lines(const SharedBlock& b) { return std::min(b.page_length - b.top_margin - b.lines_per_page, 8); }

void edit_page_texts(Machine& m, FormatState& s, PageTexts& t) {
    Console& con = m.console;
    bool odd = true;
    page_screen(m, kind_of(t, odd));
    for (;;) {
        const Kind k = kind_of(t, odd);
        // The even pages may first become a copy of the odd ones.
        if (!odd) {
            if (ask_yes_no(m, "DUPLICATE EVEN HEADERS & FOOTERS with ODD HEADERS & FOOTERS ", 22) == 'Y') {
                // The arrays are copied by value, so later even-page edits leave the odd texts
                // alone. k refers to the same arrays and shows the copy at once.
                t.header_even = t.header_odd;
                t.footer_even = t.footer_odd;
                page_screen(m, k);
            }
        }
        s.position_display = true;
        for (;;) {
            press_line(m);
            const char c = wait_choice(m, "HFN");
            if (c == 'N') break;
            edit_one(m, s, k, c == 'H');
        }
        // N on the odd screen leads to the even one; N there ends the editor.
        if (odd) {
            odd = false;
            page_screen(m, kind_of(t, odd));
            continue;
        }
        set_normal_colors(con);
        con.locate(22, 1);
        con.blanks(79);
        con.locate(22, 1);
        s.position_display = false;
        return;
    }
}

}  // namespace tv::format
