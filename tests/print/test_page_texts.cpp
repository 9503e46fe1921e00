// Header and footer lines: the page tables and the "/HD" and "/FT" commands,
// the preparation of a line (page number, left/right split, rules), exact
// stretching to the line length, and where the engine prints them.
#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

#include "layout_rig.hpp"
#include "print/page_texts.hpp"
#include "print_bytes.hpp"
#include "shared/base/width_table.hpp"

namespace tv {
namespace {

using print_test::LayoutRig;
using print_test::numbered;
using print_test::operator+;
using Lines = std::vector<std::string>;

TEST(PageTexts, PreparedLines) {
    const struct {
        const char* name;
        std::string text;
        int page;
        int length;
        std::string expected_start;  // the prepared text up to its fill blanks
    } cases[] = {
        {"the page number after the word", "Page #", 12, 60, "Page 12"},
        {"a second # is left alone", "Page # of #", 3, 60, "Page 3 of #"},
        {"a negative page number keeps its sign", "No. #", -2, 60, "No. -2"},
        {"ten = become a rule of the line's width", "==========", 1, 60, std::string(72, '=')},
        {"a text that is no rule stays", "a=b", 1, 60, "a=b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string out = prepare_page_line(c.text, c.page, c.length, c.length);
        EXPECT_EQ(out.substr(0, c.expected_start.size()), c.expected_start);
        // Filled with blanks to within one blank of the line's width.
        const int rest = column_width(c.length).value - text_width(out).value;
        EXPECT_GE(rest, 0);
        EXPECT_LT(rest, 5);
        EXPECT_EQ(out.find_first_not_of(' ', c.expected_start.size()), std::string::npos);
    }
}

TEST(PageTexts, LeftAndRightPartsFillTheLineExactly) {
    LayoutRig r;
    r.b.format_values[2] = 10;  // footer from column 10, 60 columns long
    r.b.format_values[3] = 60;
    const std::string prepared = prepare_page_line("Left\\Right", 1, 60, 60);
    EXPECT_EQ(prepared.substr(0, 4), "Left");
    EXPECT_EQ(prepared.substr(prepared.size() - 5), "Right");
    EXPECT_EQ(prepared.find('\\'), std::string::npos);

    r.parts.print_page_line(PageLineKind::Footer, "Left\\Right", OutputMode::Proportional);
    // The line starts at column 10, and its gaps take exactly what the text
    // lacks of 60 columns: the right word ends at the 60th column to 1/120 inch.
    EXPECT_EQ(r.port.bytes().substr(0, print_test::start_at(10).size()), print_test::start_at(10));
    const auto gaps = r.out.proportional().gap_extras();
    const int stretch = std::accumulate(gaps.begin(), gaps.end(), 0, [](int a, HalfUnits h) { return a + h.value; });
    EXPECT_EQ(stretch, in_half_units(column_width(60) - text_width(prepared)).value);
    EXPECT_GT(stretch, 0);
}

TEST(PageTexts, Commands) {
    const struct {
        const char* name;
        std::string line;
        int line_number;                 // the table line looked at
        std::string even, odd;           // what it holds afterwards
    } cases[] = {
        {"both pages", "/HD 2 <Title>", 2, "Title", "Title"},
        {"both pages, paragraph mark", "/HD 2 <Title>\x14", 2, "Title", "Title"},
        {"odd pages", "/HD 3 <x>O", 3, "", "x"},
        {"even pages", "/HD 3 <x>E", 3, "x", ""},
        {"a blank before E stores nothing", "/HD 3 <x> E", 3, "", ""},
        {"above the top margin", "/HD 7 <x>", 7, "", ""},
        {"line 0", "/HD 0 <x>", 0, "", ""},
        {"no closing >", "/HD 1 <x", 1, "", ""},
        {"footer in the bottom margin", "/FT 6 <f>", 6, "f", "f"},
        {"footer below the bottom margin", "/FT 7 <f>", 7, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LayoutRig r;  // top margin 6, 54 lines on 66: bottom margin 6
        PageTables t;
        if (c.line.rfind("/HD", 0) == 0)
            header_command(r.b, c.line, t);
        else
            footer_command(r.b, c.line, t);
        const auto& table = c.line.rfind("/HD", 0) == 0 ? t.headers : t.footers;
        EXPECT_EQ(table[static_cast<std::size_t>(c.line_number)][0], c.even);
        EXPECT_EQ(table[static_cast<std::size_t>(c.line_number)][1], c.odd);
    }
    // With a top margin of 9 or more, line 9 is still never stored: only 8 lines print.
    LayoutRig r;
    r.b.top_margin = 12;
    PageTables t;
    header_command(r.b, "/HD 8 <h8>", t);
    EXPECT_EQ(t.headers[8][1], "h8");
}

TEST(PageTexts, BlockTextsSplitAtCharacter128) {
    LayoutRig r;
    PageTables t;
    t.headers[2] = {"old even", "old odd"};
    r.b.header_texts[1] = "even\x80odd";
    r.b.header_texts[2] = "no split";  // leaves line 2 as it was
    r.b.footer_texts[3] = "\x80only odd";
    load_page_texts(r.b, t);
    EXPECT_EQ(t.headers[1][0], "even");
    EXPECT_EQ(t.headers[1][1], "odd");
    EXPECT_EQ(t.headers[2][0], "old even");
    EXPECT_EQ(t.footers[3][0], "");
    EXPECT_EQ(t.footers[3][1], "only odd");
}

std::string trimmed(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

struct HeaderRig : LayoutRig {
    HeaderRig() {
        b.format_values = {};
        b.format_values[0] = 10;
        b.format_values[1] = 60;
        b.format_values[2] = 10;
        b.format_values[3] = 60;
    }
    Lines rows() const { return print_test::printer_rows(port.bytes()); }
    std::string row(int sheet, int r) const { return trimmed(rows().at(static_cast<std::size_t>(66 * sheet + r))); }
};

TEST(PageTexts, HeadersAndFootersOnOddAndEvenPages) {
    HeaderRig r;
    r.b.header_texts[1] = "Even #\x80Odd #";
    r.b.footer_texts[2] = "Page #\x80Page #";
    r.parts.load_page_texts(r.b, r.tables);
    r.document(numbered("L", 1, 60));
    r.b.first_page_number = 11;
    r.run();
    const Lines rows = r.rows();
    ASSERT_EQ(rows.size(), 132u);  // two sheets of 66 lines
    EXPECT_EQ(r.row(0, 0), "Odd 11");
    EXPECT_EQ(r.row(0, 1), "");
    EXPECT_EQ(r.row(0, 6), "L1");
    EXPECT_EQ(r.row(0, 61), "Page 11");  // footer line 2: the second line of the bottom margin
    EXPECT_EQ(r.row(1, 0), "Even 12");
    EXPECT_EQ(r.row(1, 61), "Page 12");
}

TEST(PageTexts, WhereCommandsTakeEffect) {
    HeaderRig r;
    r.document(Lines{"/HD 1 <first>", "/FT 1 <foot one>"} + numbered("L", 1, 30) + Lines{"/HD 1 <second>", "/FT 1 <foot two>"} +
               numbered("M", 1, 40));
    r.run();
    // "/HD" at the top of page 1 heads page 1; the one in the middle heads page 2.
    EXPECT_EQ(r.row(0, 0), "first");
    EXPECT_EQ(r.row(1, 0), "second");
    // A "/FT" applies to the footer of the page it stands on.
    EXPECT_EQ(r.row(0, 60), "foot two");
    EXPECT_EQ(r.row(1, 60), "foot two");
}

TEST(PageTexts, TopMarginOfOnePrintsNoHeader) {
    HeaderRig r;
    r.b.top_margin = 1;
    r.b.header_texts[1] = "H\x80H";
    r.parts.load_page_texts(r.b, r.tables);
    r.document({"A"});
    r.run();
    const Lines rows = r.rows();
    ASSERT_EQ(rows.size(), 66u);
    EXPECT_EQ(rows[0], "");
    EXPECT_EQ(trimmed(rows[1]), "A");
}

TEST(PageTexts, PaginationPassReadsNoCommands) {
    HeaderRig r;
    r.document({"/HD 1 <x>", "A"});
    r.run(2);
    EXPECT_EQ(r.tables.headers[1][1], "");
    EXPECT_EQ(r.port.bytes(), "");
}

TEST(PageTexts, FixedPitchHeadersStayOnTheirLine) {
    HeaderRig r;
    r.b.header_texts[1] = "Head\x80Head";
    r.parts.load_page_texts(r.b, r.tables);
    r.document(Lines{"/FJ"} + numbered("L", 1, 60));
    r.run();
    const Lines rows = r.rows();
    ASSERT_EQ(rows.size(), 132u);
    // Page 2 is printed in fixed pitch: its header stands on sheet line 1, from column 10.
    EXPECT_EQ(trimmed(rows[66]), "Head");
    EXPECT_EQ(r.port.bytes().find(std::string(9, ' ') + "Head"), r.port.bytes().rfind(std::string(9, ' ') + "Head"));
}

}  // namespace
}  // namespace tv
