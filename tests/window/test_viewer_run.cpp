// The file window and its two searches, run whole through `torvale run
// filewindow --file-name W`, checked on the window rows and the block.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/run_names.hpp"

namespace tv {
namespace {

// Window row k (0..8) as the 78 cells between the frames.
std::string slot_row(const TorvaleRun& r, int k) {
    const std::string& row = r.row(15 + k);
    // Column 1 is a 3-byte glyph (pointer or frame); the 78 cells after it are ASCII here.
    return row.substr(3, 78);
}

// `n` screen cells of a row from column `col` (the row is UTF-8 glyphs).
std::string cells(const TorvaleRun& r, int row, int col, int n) {
    const std::string& s = r.row(row);
    std::size_t i = 0;
    auto next = [&] {
        ++i;
        while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
    };
    for (int c = 1; c < col && i < s.size(); ++c) next();
    const std::size_t from = i;
    for (int c = 0; c < n && i < s.size(); ++c) next();
    return s.substr(from, i - from);
}

std::string padded(std::string s) {
    s.resize(78, ' ');
    return s;
}

// A file of lines "L1", "L2", ... ended by CR LF.
std::string numbered(int n) {
    std::string s;
    for (int i = 1; i <= n; ++i) s += "L" + std::to_string(i) + "\r\n";
    return s;
}

TorvaleRun window(const ScratchDir& dir, const std::string& keys, Args more = {}) {
    return run_torvale(dir, with({"run", "filewindow", "--file-name", "W", "--keys", keys, "--get", "last_line", "--get",
                                  "request_code"},
                                 more));
}

// The window shows exactly these nine lines.
void expect_window(const TorvaleRun& r, const std::vector<std::string>& lines) {
    ASSERT_EQ(lines.size(), 9u);
    for (int k = 0; k < 9; ++k) EXPECT_EQ(slot_row(r, k), padded(lines[static_cast<std::size_t>(k)])) << "slot " << k;
}

TEST(FileWindow, ThreeLinesThenEndMarkers) {
    ScratchDir d;
    d.write("THREE.TXT", "first\r\nsecond\r\nthird\r\n");
    const auto r = window(d, "three.txt<Enter>");
    EXPECT_EQ(r.status, 3);
    expect_window(r, {"first", "second", "third", "*end*", "*end*", "*end*", "*end*", "*end*", "*end*"});
    EXPECT_EQ(r.row(14).substr(0, 3), "╔");
    EXPECT_EQ(r.row(15).substr(0, 3), "►");
    EXPECT_EQ(r.attr(15, 1), 0x04);
    EXPECT_EQ(r.row(16).substr(0, 3), "║");
    EXPECT_EQ(r.row(24).substr(0, 3), "╚");
    EXPECT_EQ(cells(r, 25, 1, 9), "F1=SEARCH");
    EXPECT_EQ(r.attr(25, 1), 0x70);
    EXPECT_EQ(r.attr(15, 2), 0x70);  // lines in 0 on 7
}

TEST(FileWindow, DownTwiceBringsTheEndMarkerUpAndTheThirdLeaves) {
    ScratchDir d;
    d.write("THREE.TXT", "first\r\nsecond\r\nthird\r\n");
    auto r = window(d, "three.txt<Enter><Down><Down>");
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(slot_row(r, 0), padded("third"));
    EXPECT_EQ(slot_row(r, 1), padded("*end*"));
    r = window(d, "three.txt<Enter><Down><Down><Down>",
               {"--set", "source_name=LETTER.DOC", "--get", "source_name", "--get", "doc_name", "--get", "header_fields[0]",
                "--get", "header_fields[8]", "--get", "pair_marks[0]"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.trace, std::vector<std::string>{"TORVALE.EXE"});
    EXPECT_TRUE(fields_are(r, {{"request_code", "2"}, {"source_name", "LETTER.DOC"}, {"doc_name", "LETTER.DOC"},
                               {"header_fields[0]", ""}, {"header_fields[8]", ""}, {"last_line", "1"}}));
    for (int row = 14; row <= 25; ++row) EXPECT_EQ(r.row(row), std::string(80, ' ')) << "row " << row;
}

TEST(FileWindow, LeadingEmptyLinesAreSkipped) {
    ScratchDir d;
    d.write("F.TXT", "\r\n\r\nthird\r\nfourth\r\n");
    const auto r = window(d, "f.txt<Enter>");
    expect_window(r, {"third", "fourth", "*end*", "*end*", "*end*", "*end*", "*end*", "*end*", "*end*"});
}

TEST(FileWindow, PageDownAndPageUp) {
    struct Case {
        const char* keys;
        int first;  // the line at the top
    };
    const Case cases[] = {
        {"<PgDn>", 10},
        {"<Down><Down><Down><PgUp>", 1},             // 12 lines read: the first page
        {"<PgDn><PgDn><Down><Down><Down><PgUp>", 13},  // 30 lines read: lines 13-21
        {"<Down><PgUp>", 1},                          // 10 lines read
    };
    ScratchDir d;
    d.write("N.TXT", numbered(40));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        const auto r = window(d, std::string("n.txt<Enter>") + c.keys);
        EXPECT_EQ(r.status, 3);
        for (int k = 0; k < 9; ++k) EXPECT_EQ(slot_row(r, k), padded("L" + std::to_string(c.first + k)));
    }
}

TEST(FileWindow, InsAppendsTheTopLineWithItsAttributes) {
    ScratchDir d;
    d.write("DOC.QV", "one\xFE" "5\xFE" "50\xFE" "2\xFE\r\ntwo\xFE" "7\xFE" "40\xFE" "1\xFE\r\n");
    const auto r = window(d, "doc.qv<Enter><Ins><Ins>",
                          {"--get", "doc_lines[2]", "--get", "line_attr[2][0]", "--get", "line_attr[2][1]", "--get",
                           "line_attr[2][2]", "--get", "doc_lines[3]", "--get", "line_attr[3][0]"});
    EXPECT_TRUE(fields_are(r, {{"last_line", "3"}, {"doc_lines[2]", "one"}, {"line_attr[2][0]", "5"},
                               {"line_attr[2][1]", "50"}, {"line_attr[2][2]", "2"}, {"doc_lines[3]", "two"},
                               {"line_attr[3][0]", "7"}}));
}

TEST(FileWindow, InsOnTheEndMarkerAppendsItWithTheLastLinesAttributes) {
    ScratchDir d;
    d.write("DOC.QV", "one\xFE" "5\xFE" "50\xFE" "2\xFE\r\ntwo\xFE" "7\xFE" "40\xFE" "1\xFE\r\n");
    const auto r = window(d, "doc.qv<Enter><PgDn><Ins>",
                          {"--get", "doc_lines[2]", "--get", "line_attr[2][0]", "--get", "line_attr[2][1]", "--get",
                           "line_attr[2][2]"});
    EXPECT_TRUE(fields_are(r, {{"doc_lines[2]", "*end*"}, {"line_attr[2][0]", "7"}, {"line_attr[2][1]", "40"},
                               {"line_attr[2][2]", "1"}}));
}

TEST(FileWindow, BufferFullAt1080Lines) {
    ScratchDir d;
    d.write("N.TXT", numbered(12));
    // At the end of the file Ins reads no line, so the key strip stays away and the message shows.
    const auto r = window(d, "n.txt<Enter><PgDn><Ins>", {"--set", "last_line=1080"});
    EXPECT_EQ(r.get("last_line"), "1080");
    EXPECT_EQ(cells(r, 25, 52, 11), "BUFFER FULL");
    EXPECT_EQ(r.attr(25, 52), 0x8C);  // 28 on 0: blinking light red
}

TEST(FileWindow, BufferFullWhenTheRoomIsUsedUp) {
    ScratchDir d;
    d.write("THREE.TXT", "first\r\nsecond\r\nthird\r\n");
    // The allowance is below the reserve: no room at all.
    const auto r = window(d, "three.txt<Enter><Ins>", {"--set", "free_space_base=3000"});
    EXPECT_EQ(r.get("last_line"), "1");
    EXPECT_EQ(cells(r, 25, 73, 4), "[  -") << r.row(25);
    EXPECT_EQ(cells(r, 25, 52, 11), "BUFFER FULL");
}

TEST(FileWindow, LineDrawnFromItsLeftMarginAndCut) {
    ScratchDir d;
    std::string text;
    for (int i = 0; i < 10; ++i) text += "0123456789";
    d.write("M.QV", text + "\xFE" "10\xFE" "60\xFE" "0\xFE\r\n" + "far\xFE" "90\xFE" "60\xFE" "0\xFE\r\n");
    const auto r = window(d, "m.qv<Enter>");
    // Columns 2-10 blank, the text from column 11 to column 78, column 79 blank.
    EXPECT_EQ(slot_row(r, 0), std::string(9, ' ') + text.substr(0, 68) + " ");
    EXPECT_EQ(slot_row(r, 1), std::string(78, ' '));  // a margin beyond the window
}

TEST(FileWindow, FilesThatCannotBeShownLeaveTheWindowEmpty) {
    ScratchDir d;
    std::filesystem::create_directory(d / "FOLDER");
    for (const char* name : {"missing.txt", "folder", "a*b?", "z:x"}) {
        SCOPED_TRACE(name);
        const auto r = window(d, std::string(name) + "<Enter>");
        EXPECT_EQ(r.status, 3);
        for (int k = 0; k < 9; ++k) EXPECT_EQ(slot_row(r, k), std::string(78, ' '));
        EXPECT_EQ(cells(r, 25, 1, 9), "F1=SEARCH");
        // F1, F2, PgDn and PgUp have no file to read; F3 asks again, Home leaves.
        const auto left = window(d, std::string(name) + "<Enter><PgDn><PgUp><Down><F1>x<Enter><F3>missing<Enter><Home>");
        EXPECT_EQ(left.status, 0);
        EXPECT_EQ(left.get("last_line"), "1");
    }
}

TEST(FileWindow, AnyFileCanBeViewedWithoutHarm) {
    struct Case {
        const char* name;
        std::string bytes;
    };
    std::string binary;
    for (int i = 0; i < 4096; ++i) binary += static_cast<char>((i * 37) & 0xFF);
    const Case cases[] = {
        {"BIN.DAT", binary},
        {"NUL.DAT", std::string("a\0b\r\n\0\0\0\r\n", 10)},
        {"HUGE.TXT", std::string(1 << 20, 'x') + "\r\nafter\r\n"},
        {"NOEND.TXT", "no line end"},
        {"CR.TXT", "one\rtwo\rthree\r"},
        {"EMPTY.TXT", ""},
        {"BLANKS.TXT", "\r\n\r\n\r\n"},
        {"BADATTR.QV", "text\xFE" "x\r\nmore\xFE" "99999\xFE" "1\xFE" "1\xFE\r\n"},
    };
    ScratchDir d;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        d.write(c.name, c.bytes);
        const auto r = window(d, std::string(c.name) + "<Enter><PgDn><Down><PgUp><Ins><Home>");
        EXPECT_EQ(r.status, 0);
        ASSERT_FALSE(r.trace.empty());
        EXPECT_EQ(r.trace.back(), "TORVALE.EXE");
        EXPECT_EQ(r.get("request_code"), "2");
        // A search runs through the whole file and comes back to the key strip.
        // (A line that cannot be read when the file is read again leaves the window.)
        const auto s = window(d, std::string(c.name) + "<Enter><F2>a<Enter>");
        EXPECT_TRUE(s.status == 3 || s.status == 5) << s.status;
        if (s.status == 3) {
            EXPECT_EQ(cells(s, 25, 1, 9), "F1=SEARCH");
        }
    }
}

TEST(FileWindow, F3ChoosesAnotherFile) {
    ScratchDir d;
    d.write("A.TXT", "alpha\r\n");
    d.write("B.TXT", "beta\r\n");
    const auto r = window(d, "a.txt<Enter><F3>b.txt<Enter>", {"--get", "source_name"});
    EXPECT_EQ(slot_row(r, 0), padded("beta"));
    EXPECT_EQ(r.get("source_name"), "B.TXT");
}

// ---- search-see and search-append ----

TEST(FileWindowSearch, SeeStopsAtAHitWithItsKeys) {
    ScratchDir d;
    d.write("S.TXT", "HELLO there\r\nnothing\r\nsay hello\r\nlast\r\n");
    const auto r = window(d, "s.txt<Enter><F1>hello<Enter>");
    EXPECT_EQ(r.status, 3);  // waiting at the hit
    // Capitals are not small letters: the first line is passed over.
    EXPECT_EQ(slot_row(r, 0), padded("say hello"));
    EXPECT_EQ(cells(r, 25, 13, 11), "SEARCH-SEE:");
    EXPECT_EQ(cells(r, 25, 53, 8), "ENT=CONT");
    EXPECT_EQ(r.attr(25, 53), 0x70);
}

TEST(FileWindowSearch, HitOnTheTopLineIsFoundAtOnce) {
    ScratchDir d;
    d.write("S.TXT", "apple\r\nbanana\r\n");
    const auto r = window(d, "s.txt<Enter><F1>apple<Enter>");
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(slot_row(r, 0), padded("apple"));
    EXPECT_EQ(cells(r, 25, 13, 11), "SEARCH-SEE:");
}

TEST(FileWindowSearch, OnlyInsEnterAndEscActAtAHit) {
    ScratchDir d;
    d.write("S.TXT", "x one\r\nx two\r\nx three\r\nlast\r\n");
    struct Case {
        const char* keys;
        const char* top;
        const char* last_line;
        bool at_hit;
    };
    const Case cases[] = {
        {"a<F5>", "x one", "1", true},  // letters and other keys do nothing
        {"<Enter>", "x two", "1", true},
        {"<Ins>", "x two", "2", true},
        {"<Ins><idle:1><Ins>", "x three", "3", true},
        {"<Esc>", "x one", "1", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        const auto r = window(d, std::string("s.txt<Enter><F1>x<Enter>") + c.keys, {"--get", "doc_lines[2]"});
        EXPECT_EQ(r.status, 3);
        EXPECT_EQ(slot_row(r, 0), padded(c.top));
        EXPECT_EQ(r.get("last_line"), c.last_line);
        if (c.at_hit) {
            EXPECT_EQ(cells(r, 25, 13, 11), "SEARCH-SEE:");
        } else {
            EXPECT_EQ(cells(r, 25, 1, 9), "F1=SEARCH");
        }
    }
}

TEST(FileWindowSearch, AppendTakesEveryHitOnceAndShowsTheFirstPage) {
    ScratchDir d;
    d.write("S.TXT", "ab ab\r\nzz\r\nab\r\nyy\r\nlast ab\r\n");
    const auto r = window(d, "s.txt<Enter><F2>ab<Enter>",
                          {"--get", "doc_lines[2]", "--get", "doc_lines[3]", "--get", "doc_lines[4]", "--get", "doc_lines[5]"});
    EXPECT_EQ(r.status, 3);  // back at the key strip
    EXPECT_TRUE(fields_are(r, {{"last_line", "4"}, {"doc_lines[2]", "ab ab"}, {"doc_lines[3]", "ab"},
                               {"doc_lines[4]", "last ab"}, {"doc_lines[5]", ""}}));
    EXPECT_EQ(slot_row(r, 0), padded("ab ab"));  // the first page again
    EXPECT_EQ(cells(r, 25, 1, 9), "F1=SEARCH");
}

TEST(FileWindowSearch, EscStopsTheScan) {
    ScratchDir d;
    d.write("N.TXT", numbered(30));
    // The scan reads the keyboard once a line: Esc on the third read stops at line 3.
    const auto r = window(d, "n.txt<Enter><F2>L2<Enter><idle:2><Esc>");
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.get("last_line"), "2");
    EXPECT_EQ(cells(r, 25, 1, 9), "F1=SEARCH");
}

TEST(FileWindowSearch, EmptyAnswerReturnsToTheKeyStrip) {
    ScratchDir d;
    d.write("S.TXT", "apple\r\n");
    const auto r = window(d, "s.txt<Enter><F1><Enter>");
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(cells(r, 25, 1, 9), "F1=SEARCH");
    EXPECT_EQ(slot_row(r, 0), padded("apple"));
}

TEST(FileWindowSearch, FullDocumentGoesOnSearching) {
    ScratchDir d;
    d.write("S.TXT", "ab\r\nab\r\n");
    const auto r = window(d, "s.txt<Enter><F2>ab<Enter>", {"--set", "last_line=1080"});
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.get("last_line"), "1080");
}

}  // namespace
}  // namespace tv
