// Footnotes: the lengths read from the footnote file, the reserve that
// references keep at the bottom of a page, footnotes carried to the next page
// and onto pages of their own, the wheel exchange, and a pagination pass that
// breaks pages exactly where the printout does.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "layout_rig.hpp"
#include "print/footnotes.hpp"
#include "print_bytes.hpp"
#include "support/run_torvale.hpp"

namespace tv {
namespace {

using print_test::LayoutRig;
using print_test::numbered;
using print_test::operator+;
using testing::ScratchDir;
using Lines = std::vector<std::string>;

// A footnote file: line 1 announces the lines of the file, then the footnotes,
// each a list of lines; the first line of footnote k carries character 24 and k.
std::string footnote_file(const std::vector<Lines>& notes, int announced = -1) {
    int lines = 1;
    for (const auto& n : notes) lines += static_cast<int>(n.size());
    if (announced < 0) announced = lines;
    std::string out = "\xFE" "1\xFE" "60\xFE" "0\xFE\xFF>" + std::to_string(announced) + ">1>1>0>1>54>60>6>0>66>\r\n";
    for (std::size_t k = 0; k < notes.size(); ++k)
        for (std::size_t i = 0; i < notes[k].size(); ++i)
            out += (i == 0 ? "\x18" + std::to_string(k + 1) + " " : std::string()) + notes[k][i] + "\xFE" "12\xFE" "50\xFE" "0\xFE\r\n";
    return out;
}

// The printer lines of a fixed-pitch run, sheet by sheet, blanks at both ends removed.
std::vector<Lines> sheets_of(const std::string& bytes, int page_length = 66) {
    std::vector<Lines> out;
    std::size_t from = 0;
    int row = 0;
    while (from < bytes.size()) {
        auto end = bytes.find("\r\n", from);
        if (end == std::string::npos) end = bytes.size();
        std::string line = bytes.substr(from, end - from);
        if (line.rfind("\x1F\x1B", 0) == 0) line.clear();  // a proportional line end before "/FJ" is read
        const auto a = line.find_first_not_of(' ');
        line = a == std::string::npos ? "" : line.substr(a, line.find_last_not_of(' ') - a + 1);
        if (row % page_length == 0) out.emplace_back();
        out.back().push_back(line);
        ++row;
        from = end + 2;
    }
    return out;
}

struct FootnoteRig {
    ScratchDir dir;
    LayoutRig r{dir.path()};
    void notes(const std::vector<Lines>& n, int announced = -1) { dir.write("FN.DOC", footnote_file(n, announced)); }
    std::vector<Lines> print(const Lines& doc) {
        r.document(doc);
        r.run();
        return sheets_of(r.port.bytes());
    }
};

const std::string declaration = "/FOOTNOTE [A:FN.DOC] /FJ";
std::string ref(int n) { return "\x15" + std::to_string(n); }

TEST(Footnotes, Lengths) {
    // Lines before the first footnote belong to none; the last counts one more.
    EXPECT_EQ(footnote_lengths({"head", "\x18" "1 a", "b", "\x18" "2 c", "d", "e"}), (std::vector<int>{0, 3, 5}));
    EXPECT_EQ(footnote_lengths({"no footnotes"}), std::vector<int>{0});
    FootnoteCounts c;
    c.lengths = {0, 3, 3, 3};
    int reserve = 0;
    std::string line = "a" + ref(1) + " b" + ref(2);
    count_references(line, c, reserve);
    EXPECT_EQ(reserve, 7);  // 3 + 3 and the empty line above them
    EXPECT_EQ(line, "a\x18" "1 b\x18" "2");
    EXPECT_EQ(c.last_reference, 2);
    std::string beyond = ref(9);
    count_references(beyond, c, reserve);
    EXPECT_EQ(reserve, 7);  // a footnote the file lacks reserves nothing
}

TEST(Footnotes, PageEndRoomAndCarry) {
    const struct {
        int reserve, lines_at_line_start, room, left;
    } cases[] = {
        {7, 47, 6, 0},    // fits exactly
        {13, 50, 3, 9},   // 3 lines on this page, 9 carried
        {0, 50, 0, 0},
        {80, 0, 53, 26},  // a carried reserve longer than a page
    };
    for (const auto& c : cases) {
        FootnoteCounts counts;
        counts.references_on_page = 2;
        int reserve = c.reserve;
        EXPECT_EQ(footnote_room_at_page_end(counts, reserve, c.lines_at_line_start, 54), c.room);
        EXPECT_EQ(reserve, c.left);
        EXPECT_EQ(counts.references_on_page, 0);
    }
    int reserve = 60;
    EXPECT_EQ(footnote_room_on_extra_page(reserve, 54), 53);
    EXPECT_EQ(reserve, 6);
    EXPECT_EQ(footnote_room_on_extra_page(reserve, 54), 6);
    EXPECT_EQ(reserve, 0);
    reserve = 10;
    EXPECT_EQ(footnote_room_on_extra_page(reserve, 0), 0);  // no text lines a page: nothing is left to loop on
    EXPECT_EQ(reserve, 0);
}

TEST(Footnotes, TwoFootnotesReserveSevenLines) {
    FootnoteRig f;
    f.notes({{"one a", "one b"}, {"two a", "two b"}, {"three a", "three b"}});
    const auto sheets = f.print(Lines{declaration, "T1 " + ref(1), "T2 " + ref(2)} + numbered("T", 3, 60));
    ASSERT_EQ(sheets.size(), 2u);
    const Lines& p = sheets[0];
    ASSERT_EQ(p.size(), 66u);
    // 54 - 7 = 47 text lines, then an empty line, the footnotes with an empty line between.
    EXPECT_EQ(p[52], "T47");
    EXPECT_EQ(p[53], "");
    EXPECT_EQ(p[54], "\x18" "1 one a");
    EXPECT_EQ(p[55], "one b");
    EXPECT_EQ(p[56], "");
    EXPECT_EQ(p[57], "\x18" "2 two a");
    EXPECT_EQ(p[58], "two b");
    EXPECT_EQ(p[59], "");
    // The reference prints as character 24; footnote 3 was never referred to.
    EXPECT_EQ(p[6], "T1 \x18" "1");
    EXPECT_EQ(sheets[1][6], "T48");
    EXPECT_EQ(f.r.host.pages, (std::vector<int>{1, 2}));
}

TEST(Footnotes, ALongFootnoteGoesOnAtTheBottomOfTheNextPage) {
    FootnoteRig f;
    f.notes({numbered("F", 1, 10), {"G1"}});
    Lines doc = Lines{declaration} + numbered("T", 1, 95);
    doc[50] += " " + ref(1);  // T50
    doc[51] += " " + ref(2);  // T51, the first line of page 2
    const auto sheets = f.print(doc);
    ASSERT_GE(sheets.size(), 2u);
    const Lines& p1 = sheets[0];
    EXPECT_EQ(p1[55], "T50 \x18" "1");
    EXPECT_EQ(p1[56], "");
    EXPECT_EQ(p1[57], "\x18" "1 F1");
    EXPECT_EQ(p1[59], "F3");
    EXPECT_EQ(p1[60], "");
    const Lines& p2 = sheets[1];
    ASSERT_EQ(p2.size(), 66u);
    EXPECT_EQ(p2[6], "T51 \x18" "2");
    EXPECT_EQ(p2[47], "T92");  // 54 - 12 reserved lines
    EXPECT_EQ(p2[48], "");
    EXPECT_EQ(p2[49], "F4");
    EXPECT_EQ(p2[55], "F10");
    EXPECT_EQ(p2[56], "");
    EXPECT_EQ(p2[57], "\x18" "2 G1");
    EXPECT_EQ(sheets[2][6], "T93");
}

TEST(Footnotes, FootnotesLeftAtTheEndGetPagesOfTheirOwn) {
    FootnoteRig f;
    f.r.b.format_values[2] = 10;
    f.r.b.format_values[3] = 60;
    f.r.b.footer_texts[1] = "Page #\x80Page #";
    f.r.parts.load_page_texts(f.r.b, f.r.tables);
    f.notes({numbered("F", 1, 60)});
    const auto sheets = f.print({declaration, "T1", "T2", "T3 " + ref(1)});
    ASSERT_EQ(sheets.size(), 2u);
    EXPECT_EQ(f.r.host.pages, (std::vector<int>{1, 2}));
    const Lines& p1 = sheets[0];
    EXPECT_EQ(p1[8], "T3 \x18" "1");
    EXPECT_EQ(p1[10], "\x18" "1 F1");
    EXPECT_EQ(p1[59], "F50");
    EXPECT_EQ(p1[60], "Page 1");
    const Lines& p2 = sheets[1];
    ASSERT_EQ(p2.size(), 66u);
    // No text: the footnote goes on from the top of the text area, the footer has the page number.
    EXPECT_EQ(p2[6], "F51");
    EXPECT_EQ(p2[15], "F60");
    EXPECT_EQ(p2[16], "");
    EXPECT_EQ(p2[60], "Page 2");
}

TEST(Footnotes, WheelExchangeBeforeAndAfterTheFootnotesOfEachPage) {
    FootnoteRig f;
    f.notes({{"one"}, {"two"}});
    f.print(Lines{declaration + " \xED", "T1 " + ref(1)} + numbered("T", 2, 60) + Lines{"U " + ref(2)});
    EXPECT_EQ(f.r.host.pages, (std::vector<int>{1, 2}));
    EXPECT_EQ(f.r.host.wheel_stops, 4);
}

TEST(Footnotes, FileWithoutFootnotesKeepsTheReferences) {
    const struct {
        const char* name;
        std::string file;
    } cases[] = {
        {"a count of 0", footnote_file({{"one"}}, 0)},
        {"an empty file", ""},
        {"no format record", "just a line\xFE" "1\xFE" "60\xFE" "0\xFE\r\n\x18" "1 one\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FootnoteRig f;
        f.dir.write("FN.DOC", c.file);
        const auto sheets = f.print({declaration, "T1 " + ref(1)});
        ASSERT_EQ(sheets.size(), 1u);
        ASSERT_EQ(sheets[0].size(), 66u);
        EXPECT_EQ(sheets[0][6], "T1 \x15" "1");
        EXPECT_EQ(sheets[0][8], "");
    }
}

TEST(Footnotes, FileCutShortPrintsTheFootnotesItHas) {
    FootnoteRig f;
    // It announces 9 lines but holds 3; footnote 2 is referred to but missing.
    f.notes({{"one a", "one b"}}, 9);
    const auto sheets = f.print({declaration, "T1 " + ref(1) + " " + ref(2)});
    ASSERT_EQ(sheets.size(), 1u);
    ASSERT_EQ(sheets[0].size(), 66u);
    EXPECT_EQ(sheets[0][8], "\x18" "1 one a");
    EXPECT_EQ(sheets[0][9], "one b");
}

TEST(Footnotes, PaginationPassBreaksWherePrintingDoes) {
    Lines doc = Lines{declaration} + numbered("T", 1, 200);
    const std::pair<int, int> refs[] = {{5, 1}, {40, 2}, {41, 3}, {200, 4}};
    for (const auto& [line, note] : refs) doc[static_cast<std::size_t>(line)] += " " + ref(note);
    const std::vector<Lines> notes{numbered("A", 1, 3), numbered("B", 1, 30), numbered("C", 1, 2), numbered("D", 1, 70)};

    FootnoteRig printed;
    printed.notes(notes);
    // The first text line of a page, without its reference.
    const auto first_text = [](const Lines& page) {
        for (const auto& l : page)
            if (l.size() > 1 && l[0] == 'T') return l.substr(0, l.find(' '));
        return std::string();
    };
    std::vector<std::string> firsts;
    for (const auto& sheet : printed.print(doc)) firsts.push_back(first_text(sheet));

    FootnoteRig pass;
    pass.notes(notes);
    pass.r.document(doc);
    pass.r.run(2);
    std::vector<std::string> marked;
    for (const auto& page : print_test::marked_pages(pass.r.lines())) marked.push_back(first_text(page));
    // The pass numbers the footnote pages after the text too, but marks no line there.
    EXPECT_EQ(pass.r.host.pages, printed.r.host.pages);
    ASSERT_LE(marked.size(), firsts.size());
    EXPECT_EQ(marked, std::vector<std::string>(firsts.begin(), firsts.begin() + static_cast<std::ptrdiff_t>(marked.size())));
    EXPECT_GT(firsts.size(), marked.size());  // the long last footnote needs a page of its own
}

}  // namespace
}  // namespace tv
