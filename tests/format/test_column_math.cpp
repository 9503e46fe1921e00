// Column arithmetic over a table typed as text.
#include <gtest/gtest.h>

#include "format/column_math.hpp"
#include "format_rig.hpp"

namespace tv {
namespace {

using namespace format;
using namespace testing;

// Runs column_arithmetic on small blocks and checks field_text on its own. The direct cases build
// a block with table, whose bottom line holds the formula, and compare the lines once cut has
// removed the fill. Sums and averages land in the "#" field of the formula line, products in the
// "#" field of the line that holds the factors. Division by zero goes through run_docformat
// instead, since it checks an exit status and the words handed back.
const std::string mark(1, paragraph_mark);

// Lines from 1 on with margins (1, 30); the block is all of them.
SharedBlock table(const std::vector<std::string>& lines) {
    SharedBlock b = fresh_block();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const int n = static_cast<int>(i) + 1;
        line(b, n) = lines[i];
        b.attr(n, 0) = 1;
        b.attr(n, 1) = 30;
    }
    // A line below the block shows whether the arithmetic stops at block_last, and it makes
    // last_line one more than the block's length.
    line(b, static_cast<int>(lines.size()) + 1) = "after";
    b.last_line = static_cast<int16_t>(lines.size() + 1);
    b.block_first = 1;
    b.block_last = static_cast<int16_t>(lines.size());
    return b;
}

std::string cut(const std::string& t) {  // without the fill and the paragraph mark
    std::string s = t;
    // The mark goes first because it stands behind the fill; stripping blanks first would stop at
    // it and leave the fill in place.
    if (!s.empty() && s.back() == paragraph_mark) s.pop_back();
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

TEST(ColumnArithmetic, TotalsAndAverages) {
    struct Case {
        const char* name;
        std::string formula;
        std::string result;
    };
    const std::string lead(4, ' ');
    const Case cases[] = {
        {"sum", lead + "+              ####", lead + "+                60"},
        {"sum with decimals", lead + "+              ###.##", lead + "+               60.00"},
        {"average", lead + "@              ####", lead + "@                20"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SharedBlock b = table({lead + "10", lead + "20", lead + "30", "-----", c.formula});
        column_arithmetic(b);
        EXPECT_EQ(cut(line(b, 5)), c.result);
        EXPECT_EQ(line(b, 5).size(), 32u);  // filled to one past the length, then the paragraph mark
        // Data lines are filled too: 6 characters and 25 blanks make 31, one past the length of
        // 30, before the mark.
        EXPECT_EQ(line(b, 1), lead + "10" + std::string(25, ' ') + mark);
        EXPECT_EQ(line(b, 6), "after");
    }
}

TEST(ColumnArithmetic, ProductsPerLine) {
    SharedBlock b = table({"  3   4 ####", "  2.5 2 ####", "", "  *   * ####"});
    column_arithmetic(b);
    EXPECT_EQ(cut(line(b, 1)), "  3   4   12");
    EXPECT_EQ(cut(line(b, 2)), "  2.5 2    5");
    // The formula line keeps its operators, but its own "####" is blanked, as the products 3 x 4 =
    // 12 and 2.5 x 2 = 5 went to their own lines.
    EXPECT_EQ(cut(line(b, 4)), "  *   *");
}

TEST(ColumnArithmetic, DataInSeparatorColumnsIsKept) {
    // Column 4 and 9 are blanks of the formula line: the digit and the "x" there stay.
    SharedBlock b = table({"  15    x", "  6", "", "  +  ###"});
    column_arithmetic(b);
    EXPECT_EQ(cut(line(b, 1)), "  15    x");
    // 15 + 6 = 21: the digit in column 4 still belongs to its number, as column 3 alone would give
    // 1 + 6 = 7.
    EXPECT_EQ(cut(line(b, 4)), "  +   21");
}

TEST(ColumnArithmetic, ResultsTooWideShowStars) {
    SharedBlock b = table({"  99999", "  99999", "", "  +  ## z"});
    column_arithmetic(b);
    // The sum 199998 needs six places and the field has two, so each place gets a star.
    EXPECT_EQ(cut(line(b, 4)), "  +  ** z");  // the "z" beside the field stays
    EXPECT_EQ(field_text(60, 4, std::nullopt), "  60");
    // Surplus decimals are cut off, not rounded, which would give 1.24.
    EXPECT_EQ(field_text(1.2399, 5, 2), " 1.23");
    EXPECT_EQ(field_text(-7, 3, std::nullopt), " -7");
    EXPECT_EQ(field_text(123456, 3, std::nullopt), "***");
}

TEST(ColumnArithmetic, BlocksLeftUnchanged) {
    const std::vector<std::string> lines{"  1", "  2", "", "  +"};
    SharedBlock b = table(lines);
    column_arithmetic(b);  // no "#" in the formula line
    for (std::size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(line(b, static_cast<int>(i) + 1), lines[i]);
    SharedBlock past = table(lines);
    past.block_last = 9;  // the formula line would be past the document
    // This formula does have a "#" field, so only the block's end past last_line (5) can keep the
    // line as it is.
    line(past, 4) = "  +  ###";
    column_arithmetic(past);
    EXPECT_EQ(line(past, 4), "  +  ###");
}

TEST(ColumnArithmetic, NoDataLines) {
    SharedBlock b = table({"----", "  +  ###", });
    b.block_first = 1;
    b.block_last = 2;
    column_arithmetic(b);
    EXPECT_EQ(cut(line(b, 2)), "  +    0");
    // An average over no values gives 0 rather than a division by a count of zero.
    SharedBlock avg = table({"----", "  @  ###"});
    column_arithmetic(avg);
    EXPECT_EQ(cut(line(avg, 2)), "  @    0");
}

TEST(ColumnArithmetic, DivisionByZeroEndsThroughTheTrap) {
    ScratchDir dir;
    const auto r = run_docformat(
        dir, {"--function", "14", "--set", "block_first=1", "--set", "block_last=3", "--set", "last_line=3", "--set",
              "doc_lines[1]= 6  0  ###", "--set", "doc_lines[2]=", "--set", "doc_lines[3]= /  / ###", "--set",
              "line_attr[1][1]=20", "--set", "line_attr[3][1]=20", "--set", "current_line=4"},
        {"doc_lines[1]", "doc_lines[3]", "request_code", "return_line"});
    ASSERT_EQ(r.status, 5) << r.err;
    EXPECT_EQ(r.get("request_code"), "20");
    EXPECT_EQ(r.get("return_line"), "5");
    EXPECT_EQ(r.get("doc_lines[1]").find('`'), std::string::npos);  // no separator marks left behind
    EXPECT_EQ(r.get("doc_lines[3]").find('`'), std::string::npos);
}

}  // namespace
}  // namespace tv
