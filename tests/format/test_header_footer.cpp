// The header and footer editor of the settings screen, run whole.
#include <gtest/gtest.h>

#include "format_rig.hpp"

namespace tv {
namespace {

using namespace testing;

// Runs the settings screen (request 22) with keys that go straight to the header and footer
// editor. These opening keys pass over the settings, and each test adds its own keys for the
// editor. The odd-page texts come first, then a question about copying them to the even pages,
// then the even-page texts. Both halves are stored in one string, the even text before the page
// split and the odd text after it. Some tests stop in the middle to look at the screen, others run
// to the end and read the stored texts.
const std::string to_editor = "<Enter><Enter><Enter><Enter><Enter><Enter><Enter><Enter><Enter><Enter><Enter><Enter><Enter><Enter>N";

TEST(HeaderFooter, RowsBeyondTheTopMarginAreCovered) {
    ScratchDir dir;
    const auto r = run_docformat(dir, {"--request", "22", "--set", "top_margin=3", "--set", "header_texts[1]=Top",
                                       "--keys", to_editor + "H"});
    // Status 3 is expected where the keys run out while the program still waits for one; the
    // screen is then checked as it stands.
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(ascii_row(r, 2, 18), "ODD PAGE HEADERS: ");
    EXPECT_EQ(ascii_row(r, 3, 7), "1. Top ");
    EXPECT_EQ(ascii_row(r, 5, 3), "3. ");
    // The covering character takes three bytes in UTF-8, so substr(0, 3) is just the first column.
    for (int row = 6; row <= 10; ++row) EXPECT_EQ(r.row(row).substr(0, 3), "\u2591") << row;  // character 176
    EXPECT_EQ(r.attr(6, 1), 0x07);
    EXPECT_EQ(ascii_row(r, 13, 3), "1. ");
    // The number prompt offers only 1 to 3, in step with the top margin of 3.
    EXPECT_EQ(ascii_row(r, 22, 40), "PRESS HEADER NUMBER:  1     2     3     ");
}

TEST(HeaderFooter, EditedTextsAreStoredForBothPageKinds) {
    struct Case {
        const char* name;
        std::string keys;  // from the odd-page screen to the end
        std::string header1, header2, footer1;
    };
    const std::string p = "<128>";  // the page split as the block escapes show it
    // "NNN1" answers in turn: no edit of the odd texts, no copy, no edit of the even texts, then 1
    // to finish. A stored text without a split serves both page kinds, so "Same" becomes a pair of
    // equal halves and an empty text becomes the bare split. Editing on the odd screen changes
    // only the right half unless "Y" copies it to the left. The four <Del> keys clear the four
    // letters of "Same" or "Foot".
    const Case cases[] = {
        {"untouched texts gain the page split", "NNN1", "Same" + p + "Same", p, "Foot" + p + "Foot"},
        {"small letters stay", "H2<Del><Del>Left side<Enter>NNN1", "Same" + p + "Same", p + "Left side",
         "Foot" + p + "Foot"},
        {"a single blank empties a text",
         "H1<Del><Del><Del><Del> <Enter>NNN1", "Same" + p, p, "Foot" + p + "Foot"},
        {"duplicate copies every odd text", "H1<Del><Del><Del><Del>odd<Enter>NYN1", "odd" + p + "odd", p,
         "Foot" + p + "Foot"},
        {"even texts edited apart", "NNF1<Del><Del><Del><Del>even foot<Enter>N1", "Same" + p + "Same", p,
         "even foot" + p + "Foot"},
        {"a number beyond the usable lines goes back", "H9NNN1", "Same" + p + "Same", p, "Foot" + p + "Foot"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        const auto r = run_docformat(dir,
                                     {"--request", "22", "--set", "header_texts[1]=Same", "--set",
                                      "footer_texts[1]=Foot", "--keys", to_editor + c.keys},
                                     {"header_texts[1]", "header_texts[2]", "footer_texts[1]", "footer_texts[8]",
                                      "request_code", "function_code"});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(fields_are(r, {{"header_texts[1]", c.header1}, {"header_texts[2]", c.header2},
                                   {"footer_texts[1]", c.footer1}, {"footer_texts[8]", p}, {"request_code", "22"},
                                   {"function_code", "0"}}));
    }
}

TEST(HeaderFooter, TheEntryLineShowsLengthAndPosition) {
    ScratchDir dir;
    const auto r = run_docformat(dir, {"--request", "22", "--set", "format_values[1]=55", "--keys", to_editor + "H1ab"});
    EXPECT_EQ(r.status, 3);
    // The length comes from format_values[1]. The position is that of the next character, so it is
    // 3 after "ab".
    EXPECT_EQ(ascii_row(r, 22, 54), "1.HEADER          LENGTH SETTING = 55      POSITION 3 ");
    EXPECT_EQ(ascii_row(r, 24, 4), "[ ab");
}

TEST(HeaderFooter, EvenPagesShowTheDuplicateQuestion) {
    ScratchDir dir;
    // The single "N" leaves the odd screen, and the text before the split is then the one shown.
    const auto r = run_docformat(dir, {"--request", "22", "--set", "header_texts[1]=Even<128>Odd", "--keys",
                                       to_editor + "N"});
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(ascii_row(r, 2, 18), "EVEN PAGE HEADERS:");
    EXPECT_EQ(ascii_row(r, 3, 8), "1. Even ");
    EXPECT_EQ(ascii_row(r, 22, 66), "DUPLICATE EVEN HEADERS & FOOTERS with ODD HEADERS & FOOTERS  <Y/N>");
}

}  // namespace
}  // namespace tv
