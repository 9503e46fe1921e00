// Newspaper columns: the block laid out in pages of C columns of P lines.
#include <gtest/gtest.h>

#include "format/columns.hpp"
#include "format_rig.hpp"

namespace tv {
namespace {

using namespace format;
using namespace testing;

// Checks how lay_out_columns folds a block into side-by-side cells, first directly and then
// through the prompts of function 13. The block is cut into pages of columns times page lines;
// within a page the text runs down one column before the next begins. numbered supplies the input
// lines and cell the expected form of each, so the expected rows can be written as lists of line
// numbers. The last two tests cover the fill by measured width and the answers or shortages that
// leave the block alone.
const std::string sep(1, cell_separator);
const std::string mark(1, paragraph_mark);

// Lines "L1".."Ln" of length 6 (each filled to 7 characters, then the separator).
SharedBlock numbered(int n, int extra_after = 1) {
    SharedBlock b = fresh_block();
    for (int i = 1; i <= n + extra_after; ++i) {
        line(b, i) = i <= n ? "L" + std::to_string(i) : "after";
        b.attr(i, 0) = 10;
        b.attr(i, 1) = 6;
    }
    // last_line takes in the "after" lines, so a test can see them move up when the block shrinks.
    b.last_line = static_cast<int16_t>(n + extra_after);
    return b;
}

std::string cell(int i) {
    std::string t = "L" + std::to_string(i);
    // Holds for texts of up to 7 characters; a longer one would make the unsigned subtraction wrap
    // round.
    return t + std::string(7 - t.size(), ' ') + sep;
}

TEST(Columns, ChunksOfColumnsSideBySide) {
    struct Case {
        const char* name;
        int lines, columns, page_lines;
        std::vector<std::vector<int>> rows;  // the block lines of each result line
    };
    const Case cases[] = {
        {"ten lines in two columns", 10, 2, 60, {{1, 6}, {2, 7}, {3, 8}, {4, 9}, {5, 10}}},
        {"seven lines in three columns", 7, 3, 60, {{1, 4, 7}, {2, 5}, {3, 6}}},
        {"one line", 1, 2, 60, {{1}}},
        {"two pages", 9, 2, 2, {{1, 3}, {2, 4}, {5, 7}, {6, 8}, {9}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SharedBlock b = numbered(c.lines);
        const int made = lay_out_columns(b, LineRange{1, c.lines}, c.columns, c.page_lines);
        ASSERT_EQ(made, static_cast<int>(c.rows.size()));
        for (std::size_t r = 0; r < c.rows.size(); ++r) {
            std::string want;
            for (int k : c.rows[r]) want += (want.empty() ? "" : " ") + cell(k);
            EXPECT_EQ(line(b, static_cast<int>(r) + 1), want + mark) << r;
            // Each further cell adds 9 columns: 7 of text, the separator and the joining blank.
            // Three cells give 6 + 18 = 24.
            EXPECT_EQ(b.attr(static_cast<int>(r) + 1, 1), 6 + 9 * static_cast<int>(c.rows[r].size() - 1)) << r;
        }
        EXPECT_EQ(line(b, made + 1), "after");
        EXPECT_EQ(b.last_line, made + 1);
    }
}

TEST(Columns, LongBlocksMakeFullPages) {
    for (auto [n, expected] : {std::pair{130, 65}, std::pair{120, 60}}) {
        SharedBlock b = numbered(n);
        EXPECT_EQ(lay_out_columns(b, LineRange{1, n}, 2, 60), expected);
        EXPECT_EQ(line(b, 1), cell(1) + " " + cell(61) + mark);
        EXPECT_EQ(line(b, expected + 1), "after");  // the line after the block untouched
    }
}

TEST(Columns, ProportionalFillByMeasuredWidth) {
    SharedBlock b = numbered(1);
    line(b, 2) = "/PS" + mark;  // the document is prepared for proportional printing
    line(b, 1) = "aaaaaaa";  // 7 x 5 = 35 units
    b.attr(1, 1) = 11;       // 66 units: 31 below, 6 blanks
    lay_out_columns(b, LineRange{1, 1}, 2, 60);
    // Filling by count would stop at 12 characters, one past the length of 11, and so add only 5
    // blanks.
    EXPECT_EQ(line(b, 1), "aaaaaaa" + std::string(6, ' ') + sep + mark);
}

TEST(Columns, PromptsAndRefusals) {
    struct Case {
        const char* name;
        std::string keys;
        std::string string_space;
        bool changed;
    };
    // One column ends the function before the page length is asked, so that case has no second
    // answer. The "x" in the last case is the key that the message waits for.
    const Case cases[] = {
        {"two columns", "2<Enter>60<Enter>", "65535", true},
        {"one column does nothing", "1<Enter>", "65535", false},
        {"one line a page does nothing", "2<Enter>1<Enter>", "65535", false},
        {"no room for the fill", "2<Enter>60<Enter>x", "4600", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        std::vector<std::string> args{"--function", "13", "--set", "block_first=1", "--set", "block_last=4",
                                      "--string-space", c.string_space, "--keys", c.keys};
        for (int i = 1; i <= 4; ++i)
            args.insert(args.end(), {"--set", "doc_lines[" + std::to_string(i) + "]=L" + std::to_string(i), "--set",
                                     "line_attr[" + std::to_string(i) + "][1]=6"});
        args.insert(args.end(), {"--set", "last_line=4"});
        const auto r = run_docformat(dir, args, {"doc_lines[1]", "last_line", "request_code", "current_line"});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.get("request_code"), "20");
        // Four lines in two columns leave two, with L1 beside L3.
        EXPECT_EQ(r.get("last_line"), c.changed ? "2" : "4");
        EXPECT_EQ(r.get("doc_lines[1]"), c.changed ? "L1     <179> L3     <179><20>" : "L1");
        if (c.string_space != "65535") {
            EXPECT_EQ(ascii_row(r, 25, 28).substr(12), "BUFFER*FULL     ");
        }
    }
}

}  // namespace
}  // namespace tv
