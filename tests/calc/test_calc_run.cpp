// The calculator run whole through `torvale run calcindex`: the display after
// typical key sequences, the insert into the document, and the hand-backs.
#include <gtest/gtest.h>

#include "calculator_box.hpp"
#include "support/run_torvale.hpp"

namespace tv {
namespace {

using testing::run_torvale;
using testing::ScratchDir;

// The display (row 14, columns 3 to 28) inside its box row, as the screen file shows it.
std::string box_row(const std::string& display) { return "║║" + display + " ║║" + std::string(49, ' '); }
// A form with a letter and a value right-aligned: "T" and "8.000000000" is the total 8.
std::string form(char letter, const std::string& value) {
    return std::string(1, letter) + std::string(24 - value.size(), ' ') + value + " ";
}
std::string total(const std::string& value) { return form('T', value); }
std::string entry(const std::string& typed) { return form(' ', typed); }

struct Case {
    const char* keys;
    std::string display;
    int block_first = 0;  // 32001 after the error form's pause
};

TEST(CalcRun, DisplayAfterKeySequences) {
    const std::string error_then_zero = total("0.000000000");
    const Case cases[] = {
        // Adding machine: "-" after a first number adds it, Enter completes the pending operation.
        {"5+3=", total("8.000000000")},
        {"5-3<Enter>", total("2.000000000")},
        {"2x3<Enter>", total("6.000000000")},
        {"2x3<Enter><Enter>", total("12.000000000")},
        {"2x3x4<Enter>", total("24.000000000")},
        {"2xx", total("4.000000000")},
        {"1.5+1.25=", total("2.750000000")},
        {"2/3<Enter>", total("0.666666667")},
        {"0.1+0.2=", total("0.300000000")},
        {"1.2.3+", total("1.200000000")},
        // Percent and square root.
        {"200x15P", total("30.000000000")},
        {"200+15P", total("230.000000000")},
        {"200-15P", total("170.000000000")},
        {"50Px123<Enter>", total("6150.000000000")},
        {"9S", total("3.000000000")},
        {"16+S", total("4.000000000")},
        // Division by an operand that reads 0.
        {"1/0<Enter>", total("1.000000000")},
        {"/<Enter>", entry("")},
        {"5+3=7C/<Enter>123", entry("123")},
        // Clearing: the first "C" the entry, the second the total.
        {"5+3=7C", total("8.000000000")},
        {"5+3=7CC", total("0.000000000")},
        {"2x3C", entry("2")},
        // Entry: only the last 24 characters typed are kept; other keys change nothing.
        {"1234567890123456789012345678", entry("567890123456789012345678")},
        {"5a<F1>~", entry("5")},
        // Memory: add, subtract, the total when the entry is empty, clear, recall.
        {"5M+", form('M', "5.000000000")},
        {"5M+7M-", form('M', "-2.000000000")},
        {"9SM+", form('M', "3.000000000")},
        {"5M+MC", form('M', "0.000000000")},
        {"5M+R", form('R', "5.000000000")},
        {"4+5M+R=", total("5.000000000")},
        {"5M+M<Enter>-", form('M', "0.000000000")},
        {"M<Enter>", total("0.000000000")},
        {"5M+MM", total("0.000000000")},
        // Limits of the display: 14 positions before the point, a minus sign taking one.
        {"99999999999999+", total("99999999999999.000000000")},
        {"-9999999999999<Enter>", total("-9999999999999.000000000")},
        {"100000000000001+", error_then_zero, 32001},
        {"-10000000000001<Enter>", error_then_zero, 32001},
        {"100000000000000+", error_then_zero, 32001},
        {"123456789012x123456789012<Enter>", error_then_zero, 32001},
        // A square root of a negative number goes to the trap; the keys go on.
        {"-5<Enter>S", error_then_zero, 32001},
        {"-5<Enter>S2+3=", total("5.000000000"), 32001},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        ScratchDir dir;
        const auto r = run_torvale(dir, {"run", "calcindex", "--keys", c.keys, "--get", "block_first"});
        ASSERT_EQ(r.status, 3) << r.err;  // still showing the calculator when the keys ran out
        EXPECT_EQ(r.row(14), box_row(c.display));
        EXPECT_EQ(r.get("block_first"), std::to_string(c.block_first));
    }
}

TEST(CalcRun, StartScreenAndColours) {
    ScratchDir dir;
    const auto r = run_torvale(dir, {"run", "calcindex", "--set", "back_color=3", "--keys", "", "--get", "request_code"});
    ASSERT_EQ(r.status, 3);
    for (int i = 0; i < 11; ++i) EXPECT_EQ(r.row(12 + i), std::string(calculator_box[i]) + std::string(49, ' ')) << "row " << 12 + i;
    EXPECT_EQ(r.row(25), "CALCULATOR" + std::string(70, ' '));
    EXPECT_EQ(r.attr(25, 1), 0x30);   // the label black on the editor's background
    EXPECT_EQ(r.attr(12, 1), 0x30);   // the box too
    EXPECT_EQ(r.attr(22, 31), 0x30);
    EXPECT_EQ(r.attr(14, 3), 0x02);   // the display green on black
    EXPECT_EQ(r.attr(14, 28), 0x02);
    EXPECT_EQ(r.attr(14, 29), 0x30);
    EXPECT_EQ(r.get("request_code"), "2");
}

TEST(CalcRun, HomeHandsBackToTheEditor) {
    ScratchDir dir;
    const auto r = run_torvale(dir, {"run", "calcindex", "--request", "1", "--keys", "5+<Home>", "--get", "request_code"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.trace, std::vector<std::string>{"TORVALE.EXE"});
    EXPECT_EQ(r.get("request_code"), "2");
    EXPECT_EQ(r.row(14), box_row(total("5.000000000")));
}

// --- Insert into the document ------------------------------------------------

std::string repeat(const std::string& key, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += key;
    return s;
}

// From the display's end (row 14, column 29) to the cell (row, col).
std::string cursor_to(int row, int col) {
    return repeat("<Up>", 14 - row) + (col < 29 ? repeat("<Left>", 29 - col) : repeat("<Right>", col - 29));
}

struct InsertCase {
    const char* what;
    std::string keys;          // before the cursor moves
    std::string line;          // document line 1, byte escapes
    int margin, length, free;  // its attributes
    int first_column;
    std::string cursor;        // moves and Ins
    std::string expected;      // line 1 afterwards
    std::string row5;          // screen row 5 afterwards (empty: not checked)
    bool reads_display = true; // the insert got as far as reading the display
};

TEST(CalcRun, InsertWritesTheShownNumberIntoTheLineUnderTheCursor) {
    // Line 1 is the editor's cursor line on row 5; text column 1 is screen column 10.
    const std::string end_mark = "■";
    const InsertCase cases[] = {
        {"total without its decimal zeros, padded past the end", "120+", "Total: ", 10, 60, 0, 1, cursor_to(5, 17) + "<Ins>",
         "Total: 120 ", std::string(9, ' ') + "Total: 120 " + end_mark + std::string(59, ' ')},
        {"a fraction keeps its digits", "1.5+", "Total: ", 10, 60, 0, 1, cursor_to(5, 17) + "<Ins>", "Total: 1.5 ", ""},
        {"a fraction below 1", "0.5+", "x", 10, 60, 0, 1, cursor_to(5, 12) + "<Ins>", "x 0.5 ", ""},
        {"the entry as typed", "1200", "Total: ", 10, 60, 0, 1, cursor_to(5, 17) + "<Ins>", "Total: 1200 ", ""},
        {"a negative total keeps its sign", "-5<Enter>", "Total: ", 10, 60, 0, 1, cursor_to(5, 17) + "<Ins>", "Total: -5 ", ""},
        {"the memory form's number", "7M+", "Total: ", 10, 60, 0, 1, cursor_to(5, 17) + "<Ins>", "Total: 7 ", ""},
        {"overwrites inside the line, which does not grow", "120+", "Amount: XXXXX end", 10, 60, 0, 1,
         cursor_to(5, 18) + "<Ins>", "Amount: 120XX end", ""},
        {"the paragraph mark stays at the end", "120+", "Sum <20>", 10, 60, 0, 1, cursor_to(5, 14) + "<Ins>", "Sum 120 <20>",
         std::string(9, ' ') + "Sum 120 ¶" + end_mark + std::string(61, ' ')},
        {"cut to the line's room", "120+", "abc", 10, 4, 2, 1, cursor_to(5, 14) + "<Ins>", "abc 12", ""},
        {"a scrolled line: text column from first_column", "120+", "0123456789", 10, 60, 0, 4, cursor_to(5, 10) + "<Ins>",
         "0121206789", std::string(9, ' ') + "1206789" + end_mark + std::string(63, ' ')},
        {"a second insert from the parked cursor", "12+", "ab", 10, 60, 0, 1,
         cursor_to(5, 13) + "<Ins>" + repeat("<Up>", 9) + repeat("<Left>", 10) + "<Ins>", "ab 12   12 ", ""},
        {"no end mark when the shown part is long", "1+", std::string(70, 'a'), 10, 80, 0, 1, cursor_to(5, 10) + "<Ins>",
         "1" + std::string(69, 'a'), std::string(9, ' ') + "1" + std::string(69, 'a') + " "},
        // Nothing happens:
        {"cursor inside the box", "120+", "Total: ", 10, 60, 0, 1, "<Ins>", "Total: ", "", false},
        {"cursor on row 12", "120+", "Total: ", 10, 60, 0, 1, repeat("<Up>", 2) + "<Ins>", "Total: ", "", false},
        {"cursor left of the text", "120+", "Total: ", 10, 60, 0, 1, cursor_to(5, 9) + "<Ins>", "Total: ", "", false},
    };
    for (const InsertCase& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir dir;
        const auto r = run_torvale(
            dir, {"run", "calcindex", "--set", "doc_lines[1]=" + c.line, "--set", "line_attr[1][0]=" + std::to_string(c.margin),
                  "--set", "line_attr[1][1]=" + std::to_string(c.length), "--set", "line_attr[1][2]=" + std::to_string(c.free),
                  "--set", "first_column=" + std::to_string(c.first_column), "--set", "current_line=0", "--set", "cursor_row=5",
                  "--set", "last_line=1", "--keys", c.keys + c.cursor + "<Home>", "--get", "doc_lines[1]", "--get",
                  "block_first"});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.get("doc_lines[1]"), c.expected);
        if (!c.row5.empty()) {
            EXPECT_EQ(r.row(5), c.row5);
        }
        // Reading the display counts through its columns; an insert that stops earlier does not.
        EXPECT_EQ(r.get("block_first"), c.reads_display ? "29" : "0");
    }
}

TEST(CalcRun, InsertOnlyIntoLinesOfTheDocument) {
    // Row 5 shows line 5 here, and the document has 3 lines.
    ScratchDir dir;
    const auto r = run_torvale(dir, {"run", "calcindex", "--set", "doc_lines[3]=abc", "--set", "line_attr[3][0]=1", "--set",
                                     "line_attr[3][1]=60", "--set", "first_column=1", "--set", "current_line=0", "--set",
                                     "cursor_row=1", "--set", "last_line=3", "--keys",
                                     "7+" + cursor_to(5, 2) + "<Ins><Up><Up><Ins><Home>", "--get",
                                     "doc_lines[3]", "--get", "doc_lines[5]"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.get("doc_lines[5]"), "");
    EXPECT_EQ(r.get("doc_lines[3]"), "a7c");
}

}  // namespace
}  // namespace tv
