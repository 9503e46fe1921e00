// Column blanks and right alignment, run whole.
#include <gtest/gtest.h>

#include "format_rig.hpp"

namespace tv {
namespace {

using namespace testing;

// Three block lines with a value at text column 20, the cursor at column 18.
std::vector<std::string> blank_args(const std::string& keys, const std::vector<std::string>& lines, int cursor = 18) {
    std::vector<std::string> a{"--function", "16", "--set", "block_first=2", "--set", "block_last=4", "--set",
                               "last_line=5", "--set", "cursor_column=" + std::to_string(cursor), "--set", "first_column=1", "--keys", keys};
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // Document lines count from 1, the vector from 0. Each line gets margin 5 and length 65,
        // the numbers the expected results are worked out from.
        const std::string n = std::to_string(i + 1);
        a.insert(a.end(), {"--set", "doc_lines[" + n + "]=" + lines[i], "--set", "line_attr[" + n + "][0]=5", "--set",
                           "line_attr[" + n + "][1]=65"});
    }
    return a;
}

// The x on the last block line stands at column 9, where the other two have a blank; the minus
// case depends on that.
const std::vector<std::string> table{"before", "name               10", "name               20", "name    x          30",
                                     "after"};

TEST(ColumnBlanks, Keys) {
    struct Case {
        const char* name;
        std::string keys;
        std::string line2, line4;
        std::string length2;
    };
    const Case cases[] = {
        {"plus pushes the values right", "+<Home>", "name                10", "name    x           30", "66"},
        {"minus deletes where blank", "<Left><Left><Left><Left><Left><Left><Left><Left><Left>-<Home>",
         "name              10", "name    x          30", "64"},
        {"R aligns to the line length", "R<Home>", std::string(44, ' ') + "name               10",
         std::string(44, ' ') + "name    x          30", "65"},
        {"Home alone changes nothing", "<Home>", table[1], table[3], "65"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        const auto r = run_docformat(dir, blank_args(c.keys, table),
                                     {"doc_lines[1]", "doc_lines[2]", "doc_lines[4]", "doc_lines[5]", "line_attr[2][1]",
                                      "function_code", "request_code"});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(fields_are(r, {{"doc_lines[2]", c.line2}, {"doc_lines[4]", c.line4}, {"line_attr[2][1]", c.length2},
                                   {"doc_lines[1]", "before"}, {"doc_lines[5]", "after"}, {"function_code", "0"},
                                   {"request_code", "20"}}));
    }
}

// The editor's window words may come in out of range: a window or cursor
// column below 1 counts as column 1, so "+" inserts in front of every line.
TEST(ColumnBlanks, AWindowBeforeColumnOneStartsAtColumnOne) {
    // The last value is the lowest a 16-bit word can hold, where subtracting 1 in that width would
    // wrap round.
    for (const char* first_column : {"0", "-1", "-32768"}) {
        SCOPED_TRACE(first_column);
        ScratchDir dir;
        auto args = blank_args("<Left>+<Home>", table, 0);
        // Follows the first_column=1 that blank_args has already put in, so this later setting is
        // the one meant to count.
        args.insert(args.end(), {"--set", std::string("first_column=") + first_column});
        const auto r = run_docformat(dir, args, {"doc_lines[2]", "doc_lines[4]", "first_column", "request_code"});
        ASSERT_EQ(r.status, 0) << r.err;
        // The blank lands before the first character, and first_column comes back as 1, not as the
        // number given.
        EXPECT_TRUE(fields_are(r, {{"doc_lines[2]", " " + table[1]}, {"doc_lines[4]", " " + table[3]}, {"first_column", "1"},
                                   {"request_code", "20"}}));
    }
}

TEST(ColumnBlanks, RightAlignsAThirtyCharacterLine) {
    ScratchDir dir;
    const std::string thirty(30, 'x');
    const auto r = run_docformat(dir, blank_args("R<Home>", {"a", thirty, "b", "c", "d"}), {"doc_lines[2]"});
    ASSERT_EQ(r.status, 0) << r.err;
    // Length 65 less 30 characters leaves 35 blanks.
    EXPECT_EQ(r.get("doc_lines[2]"), std::string(35, ' ') + thirty);
}

TEST(ColumnBlanks, TheScreenAndTheCursor) {
    ScratchDir dir;
    // Four Rights from column 1 would reach 5, but the cursor line "abc" allows no more than 4,
    // one past its end.
    const auto r = run_docformat(dir, blank_args("<Right><Right><Right><Right>", {"a", "abc", "b", "c", "d"}, 1));
    // No Home in the script, so the tool is still waiting for a key when the keys run out; its
    // screen is what the next checks read.
    EXPECT_EQ(r.status, 3);
    // Eight bytes, not eight columns: four blanks, the a, and three bytes of UTF-8 for the square.
    EXPECT_EQ(r.row(1).substr(0, 8), "    a\u25a0");    // the line before the block, from its margin
    // Margin 5 puts the text at position 4, counted from 0.
    EXPECT_EQ(r.row(2).substr(4, 3), "abc");
    EXPECT_NE(r.row(25).find("PRESS < - + R >"), std::string::npos);
    // Right stops at the end of the cursor line's text: text column 4 at most.
    EXPECT_NE(r.row(25).find("  4 "), std::string::npos);
}

}  // namespace
}  // namespace tv
