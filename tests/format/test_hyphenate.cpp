// Interactive hyphenation: which lines are offered a break, and the keys.
#include <gtest/gtest.h>

#include "format/hyphenate.hpp"
#include "format_rig.hpp"

namespace tv {
namespace {

using namespace format;
using namespace testing;

// Checks hyphenation at two levels. The direct tests build three-line blocks with pair_of and ask
// propose_break how many letters of the lower line's first word would move up. The others run
// docformat with function 6 on similar text from hyphen_args and check what the keys do with such
// an offer, on the text and on the screen. At both levels the room at the end of the upper line
// must also hold a blank before the moved letters and a soft hyphen after them. The tests share
// constants and builders but no state.
const std::string mark(1, paragraph_mark);
const std::string word15 = "abcdefghijklmno";

SharedBlock pair_of(const std::string& upper, const std::string& lower, int length = 30) {
    SharedBlock b = fresh_block();
    line(b, 1) = upper;
    line(b, 2) = lower;
    line(b, 3) = "end" + mark;
    for (int i = 1; i <= 3; ++i) {
        b.attr(i, 0) = 10;
        b.attr(i, 1) = static_cast<int16_t>(length);
    }
    b.last_line = 3;
    return b;
}

TEST(Hyphenation, Candidates) {
    const std::string upper18(18, 'u');  // 12 columns of room at length 30
    struct Case {
        const char* name;
        std::string upper, lower;
        int moved;  // 0: not offered
    };
    // The offer of 10 is 30 - 18 = 12 columns less the blank and the hyphen. With 26 letters
    // above, 4 columns stay free and the same sum would give 2, yet no break is expected: a first
    // offer needs more room than the two letters <Left> can go down to in the Keys test.
    const Case cases[] = {
        {"a long first word", upper18, word15 + " rest", 10},
        {"a word that fits whole", upper18, "short word", 0},
        {"a paragraph end", upper18.substr(1) + mark, word15 + " rest", 0},
        {"a lower line without a blank", upper18, word15, 0},
        {"a lower line beginning with a blank", upper18, " " + word15 + " x", 0},
        {"too little room", std::string(26, 'u'), word15 + " rest", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const SharedBlock b = pair_of(c.upper, c.lower);
        const auto p = propose_break(b, 1, false);
        EXPECT_EQ(p ? p->moved : 0, c.moved);
    }
}

TEST(Hyphenation, ProportionalNeedsTwentyOneUnits) {
    // Capacity of length 10: 60 units; "MMMMM" takes 40, leaving 20 (too little); "MMMM" 32 leaves 28.
    SharedBlock tight = pair_of("MMMMM", word15 + " rest", 10);
    EXPECT_FALSE(propose_break(tight, 1, true));
    SharedBlock room = pair_of("MMMM", word15 + " rest", 10);
    // A fourth letter would need 4 x 5 = 20 units against the 19 left, so three move.
    const auto p = propose_break(room, 1, true);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->moved, 3);  // 19 units of letters of width 5 fit in 28 - 9
}

std::vector<std::string> hyphen_args(const std::string& keys) {
    return {"--function", "6", "--set", "current_line=0", "--set", "cursor_row=1", "--set", "last_line=3", "--set",
            "doc_lines[1]=" + std::string(18, 'u'), "--set", "doc_lines[2]=" + word15 + " rest<20>", "--set",
            "doc_lines[3]=tail<20>", "--set", "line_attr[1][1]=30", "--set", "line_attr[2][1]=30", "--set",
            "line_attr[3][1]=30", "--set", "line_attr[1][0]=10", "--set", "line_attr[2][0]=10", "--set",
            "line_attr[3][0]=10", "--keys", keys};
}

TEST(Hyphenation, Keys) {
    struct Case {
        const char* name;
        std::string keys;
        std::string line1, line2;
    };
    const std::string u18(18, 'u');
    const Case cases[] = {
        {"H accepts after ten letters", "H", u18 + " abcdefghij<22>", "klmno rest<20>"},
        {"Left eight times moves two letters", "<Left><Left><Left><Left><Left><Left><Left><Left>H", u18 + " ab<22>",
         "cdefghijklmno rest<20>"},
        {"a ninth Left gives the line up", "<Left><Left><Left><Left><Left><Left><Left><Left><Left>", u18,
         word15 + " rest<20>"},
        {"another key passes", "x", u18, word15 + " rest<20>"},
        {"Home ends", "<Home>", u18, word15 + " rest<20>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        const auto r = run_docformat(dir, hyphen_args(c.keys), {"doc_lines[1]", "doc_lines[2]", "request_code"});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.get("doc_lines[1]"), c.line1);
        EXPECT_EQ(r.get("doc_lines[2]"), c.line2);
        EXPECT_EQ(r.get("request_code"), "20");
    }
}

TEST(Hyphenation, TheProposalIsShownOnTheLowerLine) {
    ScratchDir dir;
    const auto r = run_docformat(dir, hyphen_args("<Left>"));
    // The script runs out while the offer still waits for a key, hence status 3 and a screen that
    // still shows the proposal.
    EXPECT_EQ(r.status, 3);
    // Row 2 holds line 2 from its left margin, the break after nine letters.
    EXPECT_EQ(r.row(2).substr(9, 9), "abcdefghi");
    // The glyph is three bytes in UTF-8, so three bytes are one cell; offset 18 holds because the
    // cells before it are ASCII.
    EXPECT_EQ(r.row(2).substr(18, 3), "\u25ac");  // character 22
}

TEST(Hyphenation, NextToLastLineDoesNothing) {
    ScratchDir dir;
    auto args = hyphen_args("H");
    args.insert(args.end(), {"--set", "current_line=2"});
    const auto r = run_docformat(dir, args, {"doc_lines[2]"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.get("doc_lines[2]"), word15 + " rest<20>");
}

TEST(Hyphenation, ByMeasuredWidthOnAPreparedDocument) {
    // 26 letters "u" take 130 of the 180 units of length 30: 41 units are left
    // for letters after a blank and the hyphen, which hold "abcdefgh".
    testing::ScratchDir dir;
    auto args = hyphen_args("H");
    // The /PS line switches the run to measured widths: by columns, 26 letters leave 4 of 30 and
    // nothing is offered. Eight letters take 40 of the 41 units; a ninth would need 45.
    args.insert(args.end(), {"--set", "doc_lines[1]=" + std::string(26, 'u'), "--set", "doc_lines[4]=/PS<20>", "--set",
                             "line_attr[4][1]=30", "--set", "last_line=4"});
    const auto r = testing::run_docformat(dir, args, {"doc_lines[1]", "doc_lines[2]"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.get("doc_lines[1]"), std::string(26, 'u') + " abcdefgh<22>");
    EXPECT_EQ(r.get("doc_lines[2]"), "ijklmno rest<20>");
}

TEST(Hyphenation, TheWindowStartsAgainPastRow22) {
    testing::ScratchDir dir;
    auto args = hyphen_args("x");
    args.insert(args.end(), {"--set", "cursor_row=22"});
    const auto r = testing::run_docformat(dir, args, {"cursor_row", "current_line"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.get("cursor_row"), "3");
    EXPECT_EQ(r.get("current_line"), "2");
    EXPECT_EQ(r.row(1).substr(9, 18), std::string(18, 'u'));  // line 1 on row 1 after the new start
    EXPECT_EQ(r.row(2).substr(9, 5), "abcde");
}

}  // namespace
}  // namespace tv
