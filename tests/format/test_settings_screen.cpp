// The document settings screen, run whole: the form, its corrections, name
// and author, the typography file and the ways out.
#include <gtest/gtest.h>

#include "format_rig.hpp"

namespace tv {
namespace {

using namespace testing;

// Keys that keep every value of the form (eleven or twelve fields).
std::string keep_values(int fields) {
    // Enter accepts a field with the value it already has. The form has twelve fields, or eleven
    // when the printer type hides the PRINT TYPE row.
    std::string k;
    for (int i = 0; i < fields; ++i) k += "<Enter>";
    return k;
}

// Through the header editor (no entries) and the even-page question.
constexpr const char* past_headers = "NNNN";

// The keys must carry the form past its sixth field, since the test itself adds Enters for just
// the remaining six.
struct Correction {
    const char* name;
    std::string value_keys;  // the first six fields
    std::vector<std::pair<std::string, std::string>> expected;
};

TEST(SettingsScreen, ValuesAreCorrectedAsTyped) {
    // The six fields come in the order line length, top margin, lines per page, page length, left
    // margin, line spacing. Values out of range are moved to the nearest bound, such as 80 to 55.
    // The page length has to hold the top margin and the lines: 10 + 60 = 70, so 66 is raised.
    // Line spacing is asked again instead, which is why those cases type one entry more.
    const Correction cases[] = {
        {"line length 5 is 10", typed("5") + keep_values(5), {{"line_length", "10"}}},
        {"top margin 0 is 1", "<Enter>" + typed("0") + keep_values(4), {{"top_margin", "1"}}},
        {"left margin 0 is 1", keep_values(4) + typed("0") + "<Enter>", {{"left_margin", "1"}}},
        {"left margin 80 is 55", keep_values(4) + typed("80") + "<Enter>", {{"left_margin", "55"}}},
        {"page length raised to fit", "<Enter>" + typed("10") + typed("60") + typed("66") + keep_values(2),
         {{"page_length", "70"}, {"top_margin", "10"}, {"lines_per_page", "60"}}},
        {"line spacing 3 asked again", keep_values(5) + typed("3") + typed("2"), {{"line_spacing", "2"}}},
        {"line spacing 0 asked again", keep_values(5) + typed("0") + typed("1"), {{"line_spacing", "1"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        std::vector<std::string> gets;
        for (const auto& [name, value] : c.expected) gets.push_back(name);
        gets.push_back("request_code");
        // Two Enters pass name and author, N answers the REFORMAT question, and the closing 1
        // leaves the screen.
        const auto r = run_docformat(
            dir, {"--request", "22", "--keys", "<Enter><Enter>" + c.value_keys + keep_values(6) + "N" + past_headers + "1"},
            gets);
        ASSERT_EQ(r.status, 0) << r.err;
        for (const auto& [name, value] : c.expected) EXPECT_EQ(r.get(name), value) << name;
        EXPECT_EQ(r.get("request_code"), "22");
    }
}

TEST(SettingsScreen, LineSpacingRefusedShowsTheFieldAgain) {
    ScratchDir dir;
    const auto r = run_docformat(dir, {"--request", "22", "--keys", "<Enter><Enter>" + keep_values(5) + typed("3")});
    // Status 3 means that the keys ran out while the screen was waiting for input. The rows can
    // still be read, so stopping early is how these tests look at a half-filled form.
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(ascii_row(r, 12, 29), "LINE SPACING       1    [ 1 ]");  // the field again, with the stored value
    EXPECT_EQ(ascii_row(r, 11, 24), "LEFT MARGIN        10   ");
}

TEST(SettingsScreen, NameAndAuthor) {
    struct Case {
        const char* keys;
        const char* doc_name;
        const char* author;
    };
    // A newly typed author gets the run's date added. Enter keeps the stored text with its old
    // date, so the date is not renewed by passing through the field.
    const Case cases[] = {
        {"MEMO.DOC<Enter>SMITH<Enter>", "MEMO.DOC", "SMITH 05-14-1988"},
        {"<Enter><Enter>", "OLD.DOC", "JONES 01-01-1980"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        ScratchDir dir;
        const auto r = run_docformat(dir,
                                     {"--request", "22", "--set", "doc_name=OLD.DOC", "--set", "source_name=OLD.DOC",
                                      "--set", "author=JONES 01-01-1980", "--keys",
                                      std::string(c.keys) + keep_values(12) + "N" + past_headers + "1"},
                                     {"doc_name", "source_name", "author"});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.get("doc_name"), c.doc_name);
        // The source name follows the document name, so renaming changes both.
        EXPECT_EQ(r.get("source_name"), c.doc_name);
        EXPECT_EQ(r.get("author"), c.author);
    }
}

TEST(SettingsScreen, FormLayoutAndColours) {
    ScratchDir dir;
    const auto r = run_docformat(dir, {"--request", "22", "--set", "driver_name=DAISY", "--set", "doc_name=A.DOC",
                                       "--keys", "<Enter><Enter>"});
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(ascii_row(r, 1), "FORMAT:                 DRIVER:DAISY                           DATE: 05-14-1988 ");
    EXPECT_EQ(ascii_row(r, 3, 20), "DOCUMENT NAME: A.DOC");
    EXPECT_EQ(ascii_row(r, 7, 22), "LINE LENGTH        60 ");
    EXPECT_EQ(ascii_row(r, 19, 21), "PRINT TYPE         0 ");
    // In a text attribute the low digit is the foreground and the high digit the background, so
    // 0x70 is 0x07 reversed.
    EXPECT_EQ(r.attr(1, 1), 0x70);   // "FORMAT:" black on the editor's background
    EXPECT_EQ(r.attr(1, 25), 0x07);
    EXPECT_EQ(r.attr(7, 1), 0x70);   // reverse label
    EXPECT_EQ(r.attr(7, 20), 0x06);  // value
    EXPECT_EQ(r.attr(8, 1), 0x06);   // plain label
}

TEST(SettingsScreen, PrinterTypeHidesThePrintTypeRow) {
    ScratchDir dir;
    // Eleven fields: after the footer line length the REFORMAT question comes at once.
    const auto r = run_docformat(dir, {"--request", "22", "--set", "printer_type=1", "--keys",
                                       "<Enter><Enter>" + keep_values(11) + "N" + past_headers + "1"},
                                 {"request_code"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.get("request_code"), "22");
    // The second run leaves out the answers after the form, so that it stops with the REFORMAT
    // question still on row 25. Eleven Enters being enough to get there shows that the hidden row
    // takes no key.
    ScratchDir dir2;
    const auto shown = run_docformat(dir2, {"--request", "22", "--set", "printer_type=1", "--keys",
                                            "<Enter><Enter>" + keep_values(11)});
    EXPECT_EQ(shown.status, 3);
    EXPECT_EQ(ascii_row(shown, 19), std::string(80, ' '));
    EXPECT_EQ(ascii_row(shown, 25, 16), "REFORMAT  <Y/N>?");
}

TEST(SettingsScreen, TypographyFileTakesTheWidestLine) {
    struct Case {
        const char* source;
        bool typography;
    };
    // The name matches in capitals or in small letters, but not mixed, so this is no general
    // comparison without regard to case.
    for (const Case c : {Case{"TYPO.QV", true}, Case{"typo.qv", true}, Case{"Typo.QV", false}}) {
        SCOPED_TRACE(c.source);
        ScratchDir dir;
        // No keys follow name and author. A typography file skips the form and ends normally;
        // another name reaches the first field and runs out of keys.
        const auto r = run_docformat(dir, {"--request", "22", "--set", std::string("source_name=") + c.source, "--keys",
                                           "<Enter><Enter>"},
                                     {"line_length", "left_margin", "active_line_length", "active_left_margin",
                                      "request_code"});
        if (c.typography) {
            ASSERT_EQ(r.status, 0) << r.err;
            EXPECT_TRUE(fields_are(r, {{"line_length", "255"}, {"left_margin", "1"}, {"active_line_length", "255"},
                                       {"active_left_margin", "1"}, {"request_code", "22"}}));
        } else {
            EXPECT_EQ(r.status, 3);  // the values are asked
            EXPECT_EQ(r.get("line_length"), "60");
        }
    }
}

TEST(SettingsScreen, WaysOut) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string request;
    };
    const std::string once = "<Enter><Enter>" + keep_values(12);
    // Y to the REFORMAT question and 2 at the end both lead back to the name field, so the whole
    // of `once` is typed again after them. The two function cases come in with a function code
    // instead of request 22 and return 20.
    const Case cases[] = {
        {"1 returns with 22", {"--request", "22", "--keys", once + "N" + past_headers + "1"}, "22"},
        {"Y and 2 start the screen again",
         {"--request", "22", "--keys", once + "Y" + once + "N" + past_headers + "2" + once + "N" + past_headers + "1"},
         "22"},
        {"a block function returns 20", {"--function", "13", "--keys", "1<Enter>"}, "20"},
        {"an unknown function returns 20", {"--function", "99"}, "20"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        const auto r = run_docformat(dir, c.args, {"request_code", "function_code", "error_number"});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.get("request_code"), c.request);
        EXPECT_EQ(r.get("error_number"), "0");
        // Exactly one program is started on the way out, whichever way was taken.
        EXPECT_EQ(r.trace, std::vector<std::string>{"TORVALE.EXE"});
    }
}

TEST(SettingsScreen, SpecialCharacterKeysInTheFields) {
    struct Case {
        const char* keys;
        const char* name;
    };
    // F7 and F8 are prefixes: together with the next key they enter one character, shown here by
    // its decimal code. After F7 the unknown Z is used up without entering a letter, and the Ctrl
    // keys that follow work on their own.
    const Case cases[] = {
        {"A<F7>U<F8>u<Enter>", "A<242><243>"},       // underline on and off
        {"A<F7><Up><F8>C<Enter>", "A<24><248>"},     // the second key of a prefix
        {"A<F7>Z<Ctrl-J><Ctrl-N><Enter>", "A<175><247>"},  // an unknown second key enters nothing
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        ScratchDir dir;
        const auto r = run_docformat(dir, {"--request", "22", "--keys", c.keys}, {"doc_name"});
        // The keys end after the name, so the run stops at the next field; the name is already
        // stored by then and can be read.
        EXPECT_EQ(r.status, 3);
        EXPECT_EQ(r.get("doc_name"), c.name);
    }
}

TEST(SettingsScreen, StatusRowOfTheSettingsKeys) {
    // While the screen runs the field entry turns letters into capitals.
    ScratchDir dir;
    // Small letters go in and MEMO must appear on the screen, with no lowercase setting given.
    const auto r = run_docformat(dir, {"--request", "22", "--keys", "memo<Enter>"}, {"function_code"});
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(ascii_row(r, 3, 20), "DOCUMENT NAME: MEMO ");
}

}  // namespace
}  // namespace tv
