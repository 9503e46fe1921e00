// Justify, space removal and paragraph indent.
#include <gtest/gtest.h>

#include "format/justify.hpp"
#include "format_rig.hpp"

namespace tv {
namespace {

using namespace format;

// Exercises the functions that change the blanks of a line: widening gaps to a target width,
// cutting repeated blanks to one, and moving the first line of a paragraph to a tab stop.
// justified_line and single_blanks are checked on plain strings. justify_range,
// remove_repeated_blanks and indent_paragraphs work on a block, which put_lines fills first; the
// test then sets the range or block fields they read. The last test reaches the same work through
// docformat with function codes 5, 10 and 18.
const std::string mark(1, paragraph_mark);

// Element i becomes document line i + 1, as lines count from 1. Lines past the end are not cleared
// and attr(n, 2) is not set, so use a fresh block and at least one line; an empty list would leave
// last_line at 0.
void put_lines(SharedBlock& b, const std::vector<std::string>& lines, int left = 10, int length = 20) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const int n = static_cast<int>(i) + 1;
        line(b, n) = lines[i];
        b.attr(n, 0) = static_cast<int16_t>(left);
        b.attr(n, 1) = static_cast<int16_t>(length);
    }
    b.last_line = static_cast<int16_t>(lines.size());
}

std::string letters(const std::string& t) {
    std::string out;
    // Both kinds of blank are dropped because justifying turns a leading fixed blank into a plain
    // one; the remaining text must be the same before and after.
    for (char c : t)
        if (c != ' ' && c != fixed_blank) out += c;
    return out;
}

TEST(Justify, WidensFromTheMiddleOutwards) {
    struct Case {
        std::string in;
        int target;
        std::string out;
    };
    // Five words of 14 characters need 6 more for 20: one goes to each of the four gaps and the
    // last two to the middle ones, giving gaps of 2, 3, 3 and 2. With two gaps and 9 to add, the
    // right one gets the odd blank: 5 and 6.
    const Case cases[] = {
        {"abc def ghi", 20, "abc     def      ghi"},
        {"aa bb cc dd ee", 20, "aa  bb   cc   dd  ee"},  // the middle gaps first
        {"aa bb", 6, "aa  bb"},
        {std::string(1, fixed_blank) + "  Lead word and more", 26, "   Lead  word    and  more"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(justified_line(c.in, c.target), c.out) << c.in;
        EXPECT_EQ(letters(c.out), letters(c.in));
    }
}

TEST(Justify, LinesLeftAlone) {
    struct Case {
        const char* name;
        std::string text;
    };
    // Without its mark, "abc def" would have 13 columns to fill; as the end of a paragraph it
    // stays ragged. The last text is exactly 20 characters, so nothing is missing.
    const Case cases[] = {
        {"a paragraph end", "abc def" + mark},
        {"an empty line", ""},
        {"no blank", "abcdefgh"},
        {"already full", "abcde fghij klmno pq"},
    };
    for (const auto& c : cases) EXPECT_EQ(justified_line(c.text, 20), c.text) << c.name;
}

TEST(Justify, AFixedBlankKeepsTheIndent) {
    const std::string in = std::string(1, fixed_blank) + "  Lead word and more";  // 21 characters
    const std::string out = justified_line(in, 26);
    // The 26 - 21 = 5 added blanks all go into the three gaps after "Lead".
    EXPECT_EQ(out.size(), 26u);
    EXPECT_EQ(out.substr(0, 7), "   Lead");  // the fixed blank became a blank, nothing added before the word
    EXPECT_EQ(letters(out), "Leadwordandmore");
}

TEST(Justify, TheRangeAndWhereItEnds) {
    SharedBlock b = testing::scripted_machine().block;
    // The target is each line's own length of 8: "cc dd" has 5 characters, so its one gap grows
    // from 1 to 4.
    put_lines(b, {"aa bb", "cc dd", "ee ff", "gg hh"}, 10, 8);
    b.range_line = 1;  // the line before the first one
    b.range_end = 3;
    justify_range(b);
    EXPECT_EQ(line(b, 1), "aa bb");
    EXPECT_EQ(line(b, 2), "cc    dd");
    EXPECT_EQ(line(b, 3), "ee    ff");
    EXPECT_EQ(line(b, 4), "gg hh");
    // The function moves range_line on to range_end, so the field must be set again before another
    // range is justified.
    EXPECT_EQ(b.range_line, 3);
}

TEST(SpaceRemoval, RunsOfBlanksBecomeOne) {
    EXPECT_EQ(single_blanks("one    two  three"), "one two three");
    // Blanks before the first word are an indent and stay; the run between words shrinks.
    EXPECT_EQ(single_blanks("   lead  x"), "   lead x");
    SharedBlock b = testing::scripted_machine().block;
    put_lines(b, {"a    b  c", "end  of" + mark, "/LS  2", "x  y"});
    b.block_first = 1;
    b.block_last = 3;
    remove_repeated_blanks(b);
    EXPECT_EQ(line(b, 1), "a b c");
    EXPECT_EQ(line(b, 2), "end  of" + mark);
    EXPECT_EQ(line(b, 3), "/LS  2");
    EXPECT_EQ(line(b, 4), "x  y");  // outside the block
}

TEST(ParagraphIndent, FirstLinesGoToTheNextTabStop) {
    struct Case {
        const char* name;
        std::vector<int> stops;
        std::vector<std::string> after;
    };
    // A stop at column 15 with the margin at 10 gives 15 - 10 = 5 blanks. "     one two" is 12
    // wide and "three" would make it 18 of 14, so that word moves down to join "four". With no
    // stop from the margin on, the old indent of two goes and nothing replaces it.
    const Case cases[] = {
        {"tab stops at 15 and 20", {15, 20}, {"     one two", "three four" + mark, "five six" + mark, "seven" + mark}},
        {"no tab stop from the margin on", {5}, {"one two three", "four" + mark, "five six" + mark, "seven" + mark}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SharedBlock b = testing::scripted_machine().block;
        put_lines(b, {"  one two three", "four" + mark, "five six" + mark, "seven" + mark}, 10, 14);
        b.ruler_tabs = std::string(30, '-');
        // The ruler has one character per column, so column s is at index s - 1.
        for (int s : c.stops) b.ruler_tabs[static_cast<std::size_t>(s - 1)] = 'I';
        b.block_first = 1;  // a block from line 1: its first line begins a paragraph
        b.block_last = 3;
        indent_paragraphs(b);
        for (std::size_t i = 0; i < c.after.size(); ++i) EXPECT_EQ(line(b, static_cast<int>(i) + 1), c.after[i]) << i;
        EXPECT_EQ(b.last_line, 4);
    }
}

// The three line functions as the editor starts them.
TEST(LineFunctions, RunThroughTheDispatch) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string line1;
    };
    // Justify adds 13 - 10 = 3 blanks to two gaps of 2, giving 3 and 4. The indent is 2, from
    // margin 4 to the stop at column 6.
    const Case cases[] = {
        {"justify", {"--function", "5", "--set", "range_line=0", "--set", "range_end=1"}, "aa   bb    cc"},
        {"space removal", {"--function", "10", "--set", "block_first=1", "--set", "block_last=1"}, "aa bb cc"},
        {"paragraph indent",
         {"--function", "18", "--set", "block_first=1", "--set", "block_last=1", "--set", "ruler_tabs=-----I"},
         "  aa  bb  cc"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::ScratchDir dir;
        std::vector<std::string> args{"--set", "doc_lines[1]=aa  bb  cc", "--set", "line_attr[1][0]=4", "--set",
                                      "line_attr[1][1]=13", "--set", "last_line=1"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const auto r = testing::run_docformat(dir, args, {"doc_lines[1]", "request_code"});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.get("doc_lines[1]"), c.line1);
        EXPECT_EQ(r.get("request_code"), "20");
    }
}

}  // namespace
}  // namespace tv
