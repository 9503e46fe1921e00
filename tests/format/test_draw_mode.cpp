// Draw mode: boxes typed over the text at the cursor, run whole.
#include <gtest/gtest.h>

#include "format/draw_mode.hpp"
#include "format_rig.hpp"

namespace tv {
namespace {

using namespace testing;

// Runs the draw function whole (request 23) and checks the text, the line words and the screen it
// leaves. draw_args sets up the document, and each test supplies the keys: a height, F1 and a
// width, or one number for a square, then Enter. Depending on the printer type a further key may
// choose the character set. The tests then follow the ways out: a box drawn, nothing drawn, or a
// refusal that shows a message and waits for a key.
std::string rep(int n, const std::string& s) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// A document of three 15-letter lines at margins (10, 20); the cursor on
// line 1 at text column 3.
std::vector<std::string> draw_args(const std::string& keys, int printer_type = 0) {
    // current_line counts from 0, so 0 puts the box on doc_lines[1]. Tests append further --set
    // pairs to this list, and one that repeats a name given here relies on the later value
    // winning.
    std::vector<std::string> a{"--request", "23", "--set", "printer_type=" + std::to_string(printer_type), "--set",
                               "cursor_column=3", "--set", "first_column=1", "--set", "current_line=0",
                               "--set", "last_line=3", "--keys", keys};
    for (int i = 1; i <= 3; ++i)
        a.insert(a.end(), {"--set", "doc_lines[" + std::to_string(i) + "]=abcdefghijklmno", "--set",
                           "line_attr[" + std::to_string(i) + "][0]=10", "--set",
                           "line_attr[" + std::to_string(i) + "][1]=20"});
    return a;
}

TEST(DrawMode, Boxes) {
    struct Case {
        const char* name;
        std::string keys;
        int printer_type;
        std::vector<std::string> lines;  // lines 1.. after the run, as --get shows them
        int last_line;
    };
    const std::string g143 = "<143>", g131 = "<131>", g140 = "<140>";
    // Width 10 from column 3 covers "c" to "l", so "ab" and "mno" survive. A height alone gives a
    // square, and "T" after the width switches to the other corner and rule characters. Printer
    // type 1 asks one more question, answered by 1 or 2. In the ordinary character set <242> and
    // <243> are added around the bottom row without using up a column: a rule of width 12 replaces
    // "c" to "n" and "o" stays, though the text grows from 15 to 17 characters.
    const Case cases[] = {
        {"graphic box", "3<F1>10<Enter>", 0,
         {"ab<191>" + rep(8, g143) + "<191>mno", "ab<191>        <191>mno", "ab" + rep(10, g143) + "mno"}, 3},
        {"other corners", "3<F1>10T<Enter>", 0,
         {"ab<170>" + rep(8, g131) + "<149>mno", "ab<170>        <149>mno", "ab<138>" + rep(8, g140) + "<133>mno"}, 3},
        {"square box past the last line", "4<Enter>", 0,
         {"ab<191><143><143><191>ghijklmno", "ab<191>  <191>ghijklmno", "ab<191>  <191>ghijklmno",
          "  " + rep(4, g143) + " "},
         4},
        {"one rule in ordinary characters", "1<F1>12<Enter>", 2, {"ab<242>____________<243>o", "abcdefghijklmno"}, 3},
        {"daisy wheel chosen", "2<F1>4<Enter>1", 1, {"ab____ghijklmno", "ab<242>|  |<243>ghijklmno"}, 3},
        {"dot matrix chosen", "2<F1>4<Enter>2", 1, {"ab<191><143><143><191>ghijklmno", "ab<143><143><143><143>ghijklmno"},
         3},
        {"an empty answer draws nothing", "<Enter>", 0, {"abcdefghijklmno"}, 3},
        {"a width of one draws nothing", "2<F1>1<Enter>", 0, {"abcdefghijklmno"}, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        std::vector<std::string> gets{"last_line", "request_code", "return_line", "line_attr[1][1]", "line_attr[4][0]"};
        // Only the lines a case lists are fetched and compared, so a case may leave out lines it
        // makes no statement about.
        for (std::size_t i = 1; i <= c.lines.size(); ++i) gets.push_back("doc_lines[" + std::to_string(i) + "]");
        const auto r = run_docformat(dir, draw_args(c.keys, c.printer_type), gets);
        ASSERT_EQ(r.status, 0) << r.err;
        for (std::size_t i = 1; i <= c.lines.size(); ++i)
            EXPECT_EQ(r.get("doc_lines[" + std::to_string(i) + "]"), c.lines[i - 1]) << i;
        EXPECT_EQ(r.get("last_line"), std::to_string(c.last_line));
        EXPECT_EQ(r.get("request_code"), "20");
        EXPECT_EQ(r.get("return_line"), "1");
        if (c.last_line == 4) {
            EXPECT_EQ(r.get("line_attr[4][0]"), "10");  // the new line takes the left margin above
        }
    }
}

TEST(DrawMode, ABoxOnAShortLineRaisesItsLength) {
    ScratchDir dir;
    auto args = draw_args("1<F1>30<Enter>");
    const auto r = run_docformat(dir, args, {"doc_lines[1]", "line_attr[1][1]", "line_attr[1][2]"});
    ASSERT_EQ(r.status, 0) << r.err;
    // The box fills columns 3 to 32 and a blank follows, which makes 33 characters, the same as
    // the new length.
    EXPECT_EQ(r.get("doc_lines[1]"), "ab<191>" + rep(28, "<143>") + "<191> ");
    EXPECT_EQ(r.get("line_attr[1][1]"), "33");  // 30 columns from column 3
    EXPECT_EQ(r.get("line_attr[1][2]"), "0");
}

TEST(DrawMode, RefusedSizes) {
    struct Case {
        const char* name;
        std::string keys;
        std::vector<std::string> extra;
    };
    const Case cases[] = {
        {"height 0", "0<F1>5<Enter>x", {}},
        {"one line of width 0", "1<F1>0<Enter>x", {}},
        {"past line 1080", "9<F1>5<Enter>x", {"--set", "last_line=1075"}},
        {"past column 255", "2<F1>254<Enter>x", {}},
        {"a negative width", "2<F1>-5<Enter>x", {}},
        {"no string space", "5<F1>50<Enter>x", {"--string-space", "5000"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        auto args = draw_args(c.keys);
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        const auto r = run_docformat(dir, args, {"doc_lines[1]", "request_code"});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.get("doc_lines[1]"), "abcdefghijklmno");
        EXPECT_EQ(r.get("request_code"), "20");
        EXPECT_NE(r.row(25).find("BUFFER*FULL     "), std::string::npos);
        // The message is 16 characters long and fills columns 13 to 28; both ends are checked for
        // attribute 0x04, red on black.
        EXPECT_EQ(r.attr(25, 13), 0x04);
        EXPECT_EQ(r.attr(25, 28), 0x04);
    }
}

// A box that is drawn, refused or not asked for ends with the cursor words
// set for the editor; a width of 0 or 1 that passes the size test ends as a
// failure would: back with request 20 and nothing else set.
TEST(DrawMode, HowTheFunctionEnds) {
    struct Case {
        const char* name;
        std::string keys;
        const char* return_line;
        const char* link_index;
        const char* doc_name;
    };
    // Width 0 is refused with a message only for a single line; with height 3 it passes the size
    // test, so that case needs no key after Enter.
    const Case cases[] = {
        {"a box drawn", "2<F1>4<Enter>", "2", "1", "SOURCE.DOC"},
        {"an empty answer", "<Enter>", "2", "1", "SOURCE.DOC"},
        {"a refused size", "0<Enter>x", "2", "1", "SOURCE.DOC"},
        {"a width of one", "2<F1>1<Enter>", "1", "0", "SHOWN.DOC"},
        {"a width of zero", "3<F1>0<Enter>", "1", "0", "SHOWN.DOC"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        auto args = draw_args(c.keys);
        // The starting words differ from what a normal end sets: return_line goes from 1 to 2
        // (current_line + 1), link_index from 0 to 1, and doc_name takes over source_name. An
        // early end is recognised by the old values still being there.
        args.insert(args.end(), {"--set", "current_line=1", "--set", "cursor_row=7", "--set", "return_line=1", "--set",
                                 "link_index=0", "--set", "source_name=SOURCE.DOC", "--set", "doc_name=SHOWN.DOC"});
        const auto r = run_docformat(dir, args, {"request_code", "return_line", "link_index", "doc_name", "doc_lines[2]"});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(fields_are(r, {{"request_code", "20"}, {"return_line", c.return_line}, {"link_index", c.link_index},
                                   {"doc_name", c.doc_name}}));
    }
}

TEST(DrawMode, StatusRowAfterTheMessage) {
    // The string-space figure is the budget less the block's texts and 5104.
    std::vector<int> figures;
    for (const char* budget : {"20000", "21000"}) {
        ScratchDir dir;
        // A height of 0 is refused, and the "x" that clears the message lets the status row be
        // drawn again over it.
        auto args = draw_args("0<Enter>x");
        args.insert(args.end(), {"--set", "function_code=4", "--set", "mode_flag_text=R", "--string-space", budget});
        const auto r = run_docformat(dir, args);
        ASSERT_EQ(r.status, 0) << r.err;
        const std::string row = r.row(25);
        EXPECT_EQ(row.substr(0, 4), "DRAW");  // mode name 4 of the editor's table
        // Columns 45 to 80: the cursor line's margins, the indicator, the string space, the line.
        const std::string tail = row.substr(row.size() - 36);
        EXPECT_EQ(tail.substr(0, 17), "[ 10  20 ] R    <");
        EXPECT_EQ(tail.substr(22), ">    Line:   1");
        figures.push_back(std::stoi(tail.substr(17, 5)));
        // Strictly less, because the document's own texts take up space as well.
        EXPECT_LT(figures.back(), std::stoi(budget) - 5104);
    }
    // The texts are the same in both runs, so the 1000 added to the budget must show up unchanged.
    EXPECT_EQ(figures[1] - figures[0], 1000);
}

}  // namespace
}  // namespace tv
