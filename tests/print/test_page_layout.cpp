// The page cycle's bytes, the dot commands and the text line preparation.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "layout_rig.hpp"
#include "print/fill_rule.hpp"
#include "print_bytes.hpp"

namespace tv {
namespace {

using print_test::crlf;
using print_test::LayoutRig;
using print_test::numbered;
using print_test::operator+;
using print_test::prop_end;
using print_test::start_at;
using print_test::times;
using print_test::W;
using Lines = std::vector<std::string>;

// Text lines left unused are still fed. Two lines of text leave 2 of the 4 unused, which with the
// bottom margin makes 6 bare line ends; one line leaves 3, which makes 7.
TEST(PageLayout, PageGeometry) {
    // 10 lines a sheet: 2 at the top, 4 of text, 4 at the bottom.
    LayoutRig fixed;
    fixed.b.page_length = 10;
    fixed.b.top_margin = 2;
    fixed.b.lines_per_page = 4;
    fixed.document({"/FJ", "ab", "c"});
    fixed.run();
    // The header lines come before "/FJ" is read, so they end in proportional form.
    EXPECT_EQ(fixed.port.bytes(), times(prop_end, 2) + std::string(9, ' ') + "ab" + crlf + std::string(9, ' ') + "c" + crlf +
                                      times(crlf, 6));

    LayoutRig prop;
    prop.b.page_length = 10;
    prop.b.top_margin = 2;
    prop.b.lines_per_page = 4;
    prop.document({"ab"});
    prop.run();
    EXPECT_EQ(prop.port.bytes(), times(prop_end, 2) + start_at(10) + W(5) + " " + W(11) + "a" + "b" + prop_end + times(prop_end, 7));
}

// Whatever the margins, a sheet must advance by exactly page_length lines, or the following sheets
// would start at the wrong place. The case 10, 2, 7 leaves one line at the bottom, and 10, 0, 10
// has no margins at all.
TEST(PageLayout, TopAndBottomMargins) {
    const struct {
        int page_length, top_margin, lines_per_page;
    } cases[] = {{10, 1, 4}, {20, 10, 4}, {20, 2, 4}, {10, 2, 7}, {10, 0, 10}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.top_margin) + " top, " + std::to_string(c.lines_per_page) + " text lines");
        LayoutRig r;
        r.b.page_length = static_cast<int16_t>(c.page_length);
        r.b.top_margin = static_cast<int16_t>(c.top_margin);
        r.b.lines_per_page = static_cast<int16_t>(c.lines_per_page);
        r.document({"/FJ", "x"});
        r.run();
        // Both line forms end in CR LF, so the count includes the header lines in proportional
        // form.
        long ends = 0;
        const std::string& bytes = r.port.bytes();
        for (std::size_t at = bytes.find("\r\n"); at != std::string::npos; at = bytes.find("\r\n", at + 2)) ++ends;
        EXPECT_EQ(ends, c.page_length);
    }
}

TEST(PageLayout, ColumnsMoveThePaperBack) {
    LayoutRig r;
    r.document({"/FJ", "/TS 3", "/CL 2 /CLL 2", "a", "b", "c", "d", "e"});
    r.run();
    // Two lines have fed the paper 4 half lines, and the CR LF at the end of this string feeds 2
    // more. Going 6 back therefore puts the second column level with "a".
    const std::string top = "\x1B\x1F\x0D " + std::string(71, ' ') + times("\x1B\x0A", 6) + crlf;  // to column 73, 6 half lines back
    // The second column starts 60 columns right of the first: 9 + 60 blanks before "d", and 3 more
    // from "/TS 3" before "c". The feeds add up to one sheet: 6 + 2 - 2 + 2 + 1 + 57 = 66.
    const std::string expected = times(prop_end, 6) + std::string(9, ' ') + "a" + crlf + std::string(9, ' ') + "b" + crlf + top +
                                 std::string(72, ' ') + "c" + crlf +  // the first line of the column takes the shift
                                 std::string(69, ' ') + "d" + crlf +  // the following ones do not
                                 std::string(12, ' ') + "e" + crlf +  // below the block: the shift of a column start once more
                                 times(crlf, 57);
    EXPECT_EQ(r.port.bytes(), expected);
}

TEST(PageLayout, DoubleSpacedColumnFeedsBack) {
    LayoutRig r;
    // With no "/TS" the second column stands after 69 blanks. One of them directly follows the
    // escape sequence, as in the test above, which leaves the 68 matched below.
    r.b.line_spacing = 2;
    r.document({"/FJ", "/CL 2 /CLL 2", "a", "b", "c"});
    r.run();
    // After two double-spaced lines: 2 x (2 + 4) - (2 x 2 - 2) = 10 half lines back.
    EXPECT_NE(r.port.bytes().find(std::string(68, ' ') + times("\x1B\x0A", 10) + crlf), std::string::npos);
}

// The third line taken is L2, after "/FJ" and L1. It is not printed, but the sheet is still fed to
// its end: 6 header lines, L1 and 59 more make 66. Page 2 does not begin. Job kind 2 counts the
// same page and prints nothing.
TEST(PageLayout, EndKeyStopsAfterThePageEnd) {
    for (const int job_kind : {0, 2}) {
        SCOPED_TRACE(job_kind);
        LayoutRig r;
        r.host.end_at_read = 3;  // pressed while the third line is taken
        r.document(Lines{"/FJ"} + numbered("L", 1, 100));
        r.run(job_kind);
        EXPECT_TRUE(r.host.end);
        EXPECT_EQ(r.host.pages, std::vector<int>{1});
        if (job_kind == 0) {
            const std::string expected = times(prop_end, 6) + std::string(9, ' ') + "L1" + crlf + "\x7F" + times(crlf, 59);
            EXPECT_EQ(r.port.bytes(), expected);
        } else {
            EXPECT_EQ(r.port.bytes(), "");
        }
    }
}

TEST(PageLayout, PageBreakAsTheFirstLineEndsTheFirstPage) {
    LayoutRig r;
    r.document({"\xF7", "/FJ", "A"});
    r.run();
    // Page 1 stays empty; the break line itself is never printed.
    EXPECT_EQ(r.host.pages, (std::vector<int>{1, 2}));
    // "/FJ" is read only after the header lines of page 2, so those 6 lines and the whole of page
    // 1 end in proportional form.
    EXPECT_EQ(r.port.bytes(), times(prop_end, 66) + times(prop_end, 6) + std::string(9, ' ') + "A" + crlf + times(crlf, 59));
}

TEST(PageLayout, WheelExchangePoints) {
    LayoutRig r;
    r.b.code_chars[12] = 0;  // 237 is not a printer code here
    // The literal is split so that the hex escape does not take in the c and d. One stop comes
    // from the command line and one from inside the text, where the character itself leaves no
    // trace: "abcd".
    r.document({"/FJ", "/\xED", "ab\xED" "cd"});
    r.run();
    EXPECT_EQ(r.host.wheel_stops, 2);
    EXPECT_NE(r.port.bytes().find(std::string(9, ' ') + "abcd\r\n"), std::string::npos);

    LayoutRig pass;
    pass.document({"/FJ", "/\xED", "ab\xED" "cd"});
    pass.run(2);
    EXPECT_EQ(pass.host.wheel_stops, 0);
}

// Each line is run as a whole document, and the state it leaves is checked. Where the on and off
// commands of a mode share a line, the mode ends up on, although the off command comes last.
TEST(PageLayout, CommandLines) {
    const struct {
        const char* line;
        void (*check)(const LayoutState&, const SharedBlock&);
    } cases[] = {
        {"/LS 2 CT", [](const LayoutState& s, const SharedBlock&) { EXPECT_EQ(s.spacing, 2); EXPECT_TRUE(s.centre_mode); }},
        {"/LS2", [](const LayoutState& s, const SharedBlock&) { EXPECT_EQ(s.spacing, 2); EXPECT_EQ(s.bottom_adjust, 0); }},
        {"/LS 3", [](const LayoutState& s, const SharedBlock&) { EXPECT_EQ(s.spacing, 3); }},
        {"/CT /TC", [](const LayoutState& s, const SharedBlock&) { EXPECT_TRUE(s.centre_mode); }},
        {"/CS /SC", [](const LayoutState& s, const SharedBlock&) { EXPECT_TRUE(s.justify_all); }},
        {"/WL /LW", [](const LayoutState& s, const SharedBlock&) { EXPECT_TRUE(s.fill_rule_mode); }},
        {"/FR /RF", [](const LayoutState& s, const SharedBlock&) { EXPECT_TRUE(s.right_mode); }},
        {"/SM", [](const LayoutState& s, const SharedBlock&) { EXPECT_EQ(s.proportional, 0); }},
        {"/SP", [](const LayoutState& s, const SharedBlock&) { EXPECT_EQ(s.proportional, 0); }},
        {"/FJ /PS", [](const LayoutState& s, const SharedBlock&) { EXPECT_EQ(s.proportional, 2); }},
        {"/CL 3 /TB 2 /CLL 40",
         [](const LayoutState& s, const SharedBlock&) {
             EXPECT_EQ(s.column_count, 3);
             EXPECT_EQ(s.column_gap, 2);
             EXPECT_EQ(s.column_length, 40);
             EXPECT_TRUE(s.fixed_column_length);
         }},
        {"/CLL 40",  // also a "/CL" line, whose number reads 0
         [](const LayoutState& s, const SharedBlock&) {
             EXPECT_EQ(s.column_count, 0);
             EXPECT_EQ(s.column_length, 40);
         }},
        {"/CL 2 /LC",
         [](const LayoutState& s, const SharedBlock&) {
             EXPECT_EQ(s.column_count, 2);
             // Without a "/CLL" the column length is the page's 54 text lines, and it does not
             // count as fixed.
             EXPECT_EQ(s.column_length, 54);
             EXPECT_FALSE(s.fixed_column_length);
         }},
        {"/TS 1 2", [](const LayoutState& s, const SharedBlock&) { EXPECT_EQ(s.shift, 12); }},
        {"/TS -2.5", [](const LayoutState& s, const SharedBlock&) { EXPECT_EQ(s.shift, -3); }},
        {"/AD /DA",
         [](const LayoutState& s, const SharedBlock& b) {
             EXPECT_TRUE(s.numbering);
             EXPECT_EQ(b.request_code, 2);
         }},
        {"/OFF /ON", [](const LayoutState& s, const SharedBlock&) { EXPECT_TRUE(s.simple_breaks); }},
        {"/.CT /FJ", [](const LayoutState& s, const SharedBlock&) { EXPECT_FALSE(s.centre_mode); EXPECT_EQ(s.proportional, 2); }},
        {"/HD1<x>CT", [](const LayoutState& s, const SharedBlock&) { EXPECT_FALSE(s.centre_mode); }},
        {"/FT1<x>/FJ", [](const LayoutState& s, const SharedBlock&) { EXPECT_EQ(s.proportional, 2); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        LayoutRig r;
        r.document({c.line});
        r.run();
        c.check(r.s, r.b);
    }
    // Off commands alone.
    LayoutRig r;
    // The modes are switched on in a run of their own, and the same rig carries them into the
    // second. Without that first run the check below would hold even if the off commands did
    // nothing.
    r.document({"/CT /CS /WL /FR /AD /OFF"});
    r.run();
    r.document({"/TC /SC /LW /RF /DA /ON"});
    r.run();
    EXPECT_FALSE(r.s.centre_mode || r.s.justify_all || r.s.fill_rule_mode || r.s.right_mode || r.s.numbering || r.s.simple_breaks);
}

TEST(PageLayout, ModesCarryIntoTheNextRun) {
    LayoutRig r;
    r.document({"/CT", "/FJ", "/LS 2"});
    r.run();
    // "/FJ" has to be given again because the output form does not carry over. "/CT" is not
    // repeated, so the 35 extra blanks can only come from the first run.
    r.document({"/FJ", "ab"});
    r.run();
    // Centred in the second run; spacing and output form start afresh.
    EXPECT_TRUE(r.s.centre_mode);
    EXPECT_EQ(r.s.spacing, 1);
    EXPECT_NE(r.port.bytes().find(std::string(9 + 35, ' ') + "ab\r\n"), std::string::npos);
}

// The line is 360 units wide, 72 characters of 5 units. The 9 blanks in front of each result are
// the left margin and do not count towards that width.
TEST(PageLayout, RightAlignmentCentringAndRules) {
    const struct {
        Lines doc;
        std::string printed;
    } cases[] = {
        {{"/FJ", "/FR", "abc"}, std::string(9 + 69, ' ') + "abc"},          // (360 - 15) \ 5 blanks before it
        {{"/FJ", "/CT", "ab"}, std::string(9 + 35, ' ') + "ab"},             // (350 \ 5) \ 2
        {{"/FJ", "/FR", std::string(72, 'a')}, std::string(9, ' ') + std::string(72, 'a')},  // as wide as the line: no blanks
        {{"/FJ", "/WL", "=========="}, std::string(9, ' ') + std::string(72, '=')},
        {{"/FJ", "a\x16" "b"}, std::string(9, ' ') + "a-b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.doc.back());
        LayoutRig r;
        r.document(c.doc);
        r.run();
        EXPECT_NE(r.port.bytes().find(c.printed + "\r\n"), std::string::npos);
    }
}

TEST(PageLayout, CentredProportionalLineSitsInTheMiddle) {
    LayoutRig r;
    // Without a top margin the text line is the first thing printed, so it can be compared from
    // byte 0.
    r.b.top_margin = 0;
    r.document({"/CT", "abc"});
    r.run();
    // 345 units free: 34 blanks before the text and 5 half units more on the first.
    const std::string line = start_at(10) + W(5) + " " + W(5 + 5 + 6) + " " + times(W(11) + " ", 33) + W(11) + "a" + W(11) + "b" + "c";
    EXPECT_EQ(r.port.bytes().substr(0, line.size()), line);
}

// The number is advanced in doc_lines itself before its line prints. A stored 41 therefore comes
// out as 42 on paper, and the next run goes on from there to 43.
TEST(PageLayout, NumberAdvance) {
    LayoutRig r;
    r.document({"/FJ", "/AD", "Invoice No. 41", "No. 9 x", "No.  7", "No. x", "/.No. 5"});
    r.run();
    EXPECT_EQ(r.b.doc_lines[3], "Invoice No. 42");
    EXPECT_EQ(r.b.doc_lines[4], "No. 10 x");  // one digit more: the line grows
    EXPECT_EQ(r.b.doc_lines[5], "No.  8");
    EXPECT_EQ(r.b.doc_lines[6], "No. x");     // nothing to advance
    EXPECT_EQ(r.b.doc_lines[7], "/.No. 5");   // command lines are not text
    EXPECT_NE(r.port.bytes().find("Invoice No. 42\r\n"), std::string::npos);
    // Drops the first run's bytes, so the search below sees only the second run.
    r.port.clear();
    r.run();
    EXPECT_EQ(r.b.doc_lines[3], "Invoice No. 43");
    EXPECT_NE(r.port.bytes().find("Invoice No. 43\r\n"), std::string::npos);
    EXPECT_EQ(r.b.request_code, 2);
}

// The page is left out of the printing, yet its number must still go up, just as if it had been
// printed.
TEST(PageLayout, NumbersAdvanceOnPagesNotPrinted) {
    LayoutRig r;
    r.host.leave_out = [](int page) { return page == 1; };
    r.document({"/FJ", "/AD", "No. 1"});
    r.run();
    EXPECT_EQ(r.b.doc_lines[3], "No. 2");
    EXPECT_EQ(r.port.bytes(), times(prop_end, 0));  // the only page is not printed
}

// A rule is filled by width, not by a fixed count: 72 equal signs fill a length of 60, while 90
// hyphens fit between two numbers. With \xAF at its end the rule follows the run instead, so 5
// gives 5 x 72 / 60 = 6 signs. Text that is no rule comes back unchanged.
TEST(FillRule, Cases) {
    const struct {
        std::string text;
        int length, run;
        std::string result;
    } cases[] = {
        {"==========", 60, 60, std::string(72, '=')},
        {"12 ---- 34", 60, 60, "12 " + std::string(90, '-') + " 34"},
        {"=-=", 60, 60, "=-="},
        {"123 45", 60, 60, "123 45"},
        {"==\xAF", 60, 5, "======"},
    };
    for (const auto& c : cases) EXPECT_EQ(fill_rule(c.text, c.length, c.run), c.result) << c.text;
}

}  // namespace
}  // namespace tv
