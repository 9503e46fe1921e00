// Where pages end: the page-full tests, the widow and orphan rule,
// keep-together blocks, page-break lines and columns. Each document is both
// printed (in fixed pitch, cut into sheets) and paginated by the pass that
// writes page marker lines; both must agree with the pages expected.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "layout_rig.hpp"
#include "print_bytes.hpp"

namespace tv {
namespace {

using print_test::LayoutRig;
using print_test::numbered;
using print_test::operator+;
using Lines = std::vector<std::string>;

std::string clean(std::string l) {
    while (!l.empty() && l.back() == '\x14') l.pop_back();
    return l;
}

// The first printed text of each page.
Lines first_lines(const std::vector<Lines>& pages) {
    Lines out;
    for (const auto& page : pages) {
        for (const auto& l : page) {
            const std::string t = clean(l);
            // Command lines, and the line ends of a proportional header before "/FJ" is read.
            if (!t.empty() && t[0] != '/' && static_cast<unsigned char>(t[0]) >= 32) {
                out.push_back(t);
                break;
            }
        }
    }
    return out;
}

struct Case {
    const char* name;
    Lines doc;
    Lines firsts;              // first line of every page
    int line_spacing = 1;
    int lines_per_page = 54;
    bool columns = false;      // reverse feeds: the sheets cannot be counted from the bytes
};

TEST(Pagination, PagesEndWhereTheRulesSay) {
    const Case cases[] = {
        {"54 lines a page", numbered("L", 1, 60), {"L1", "L55"}},
        {"double spacing: the last line may take line 56", numbered("L", 1, 40), {"L1", "L29"}, 2, 55},
        {"a three-line paragraph on the next-but-last line moves whole",
         numbered("S", 1, 52, true) + Lines{"P1", "P2", "P3\x14"} + numbered("T", 1, 3, true), {"S1", "P1"}},
        {"a paragraph's first line does not stand alone at the bottom",
         numbered("S", 1, 53, true) + Lines{"P1", "P2", "P3", "P4\x14"}, {"S1", "P1"}},
        {"a paragraph's last line does not stand alone on the next page",
         numbered("S", 1, 49, true) + numbered("P", 1, 5) + Lines{"P6\x14"}, {"S1", "P5"}},
        {"no widow rule after /OFF",
         Lines{"/OFF"} + numbered("S", 1, 52, true) + Lines{"P1", "P2", "P3\x14"}, {"S1", "P3"}},
        {"a keep-together block that does not fit starts the next page",
         numbered("L", 1, 50) + Lines{"/HC"} + numbered("K", 1, 5) + Lines{"/CH", "M1"}, {"L1", "K1"}},
        {"keep-together without /CH counts to the last line",
         numbered("L", 1, 45) + Lines{"/HC"} + numbered("K", 1, 9), {"L1", "K1"}},
        {"keep-together that fits stays", numbered("L", 1, 45) + Lines{"/HC"} + numbered("K", 1, 8), {"L1"}},
        {"a page-break line ends a nearly empty page", Lines{"A", "\xF7", "B"}, {"A", "B"}},
        {"the first page starts with an empty line, later pages skip them",
         Lines{"", "\x14"} + numbered("L", 1, 52) + Lines{"", "\x14"} + numbered("M", 1, 54), {"L1", "M1"}},
        {"a command line takes no line", numbered("L", 1, 30) + Lines{"/TS 0"} + numbered("L", 31, 60), {"L1", "L55"}},
        {"/LC in the first column: the lines above the block still count",
         numbered("L", 1, 10) + Lines{"/CL 2"} + numbered("C", 1, 3) + Lines{"/LC"} + numbered("M", 1, 50), {"L1", "M42"}},
        {"a fixed-length block ends and the page goes on below it",
         Lines{"/CL 2 /CLL 3"} + numbered("C", 1, 7) + numbered("M", 1, 60), {"C1", "M51"}, 1, 54, true},
        {"a page-break line in a fixed-length block ends block and page",
         Lines{"/CL 2 /CLL 3", "C1", "C2", "\xF7", "C3"}, {"C1", "C3"}, 1, 54, true},
        {"a full block without fixed length ends the page", Lines{"/CL 2"} + numbered("C", 1, 110), {"C1", "C109"}, 1, 54, true},
        {"/LC in a later column ends the page", Lines{"/CL 2"} + numbered("C", 1, 60) + Lines{"/LC", "M1"}, {"C1", "M1"}, 1, 54, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LayoutRig pass;
        pass.b.line_spacing = static_cast<int16_t>(c.line_spacing);
        pass.b.lines_per_page = static_cast<int16_t>(c.lines_per_page);
        pass.document(c.doc);
        pass.run(2);
        EXPECT_EQ(first_lines(print_test::marked_pages(pass.lines())), c.firsts) << "pagination pass";
        EXPECT_EQ(pass.port.bytes(), "") << "the pass prints nothing";

        if (c.columns) continue;
        LayoutRig print;
        print.b.line_spacing = static_cast<int16_t>(c.line_spacing);
        print.b.lines_per_page = static_cast<int16_t>(c.lines_per_page);
        print.document(Lines{"/FJ"} + c.doc);
        print.run(0);
        EXPECT_EQ(first_lines(print_test::sheets(print.port.bytes(), 66)), c.firsts) << "print";
        EXPECT_EQ(print.port.bytes().size() > 0, true);
    }
}

TEST(Pagination, EverySheetIsOnePageLong) {
    for (const int spacing : {1, 2}) {
        SCOPED_TRACE(spacing);
        LayoutRig r;
        r.b.line_spacing = static_cast<int16_t>(spacing);
        r.b.lines_per_page = 55;
        r.document(Lines{"/FJ"} + numbered("L", 1, 130));
        r.run(0);
        const std::string& bytes = r.port.bytes();
        long ends = 0;
        for (std::size_t at = bytes.find("\r\n"); at != std::string::npos; at = bytes.find("\r\n", at + 2)) ++ends;
        EXPECT_EQ(ends % 66, 0);
        EXPECT_EQ(r.host.pages, (spacing == 1 ? std::vector<int>{1, 2, 3} : std::vector<int>{1, 2, 3, 4, 5}));
    }
}

// A page-break line taken by the first-page rule ends a sheet of full length,
// however the page before it ended.
TEST(Pagination, PageBreakFirstOnAPageEndsAWholeSheet) {
    const auto line_feeds = [](const std::string& bytes) { return print_test::count(bytes, "\n"); };
    {
        SCOPED_TRACE("two copies of a document that starts with a page break");
        LayoutRig r;
        r.document({"\xF7", "A"});
        r.run();
        r.run();  // the second copy begins after a page that ended with a text line
        EXPECT_EQ(line_feeds(r.port.bytes()), 264);
    }
    {
        SCOPED_TRACE("page number 0, two page breaks after ten lines");
        LayoutRig r;
        r.b.first_page_number = 0;
        r.document(Lines{"/FJ"} + numbered("L", 1, 10) + Lines{"\xF7", "\xF7", "B"});
        r.run();
        EXPECT_EQ(r.host.pages, (std::vector<int>{0, 1, 2}));
        const auto s = print_test::sheets(r.port.bytes(), 66);
        EXPECT_EQ(line_feeds(r.port.bytes()), 3 * 66);
        ASSERT_EQ(s.size(), 3u);
        EXPECT_TRUE(s[1].empty() || s[1].back() != "B");
    }
}

TEST(Pagination, MarkerLines) {
    LayoutRig r;
    r.b.first_page_number = 9;
    r.document(numbered("L", 1, 60));
    r.b.attr(55, 0) = 12;
    r.b.attr(55, 1) = 50;
    r.b.attr(55, 2) = 1;
    r.run(2);
    ASSERT_EQ(r.b.last_line, 62);
    EXPECT_EQ(r.b.doc_lines[1], "/\xDF\xDF Pg 9 \xDF\xDF\x14");
    EXPECT_EQ(r.b.doc_lines[56], "/\xDF\xDF Pg 10 \xDF\xDF\x14");
    EXPECT_EQ(r.b.doc_lines[57], "L55");
    // The marker takes the attributes of the line it displaced.
    for (const int line : {56, 57}) {
        EXPECT_EQ(r.b.attr(line, 0), 12);
        EXPECT_EQ(r.b.attr(line, 1), 50);
        EXPECT_EQ(r.b.attr(line, 2), 1);
    }
    EXPECT_TRUE(r.host.pages.empty() == false);

    // A negative page number is written with its sign.
    EXPECT_EQ(page_marker_text(-3), "/\xDF\xDF Pg-3 \xDF\xDF\x14");
}

TEST(Pagination, NoMarkersOnceTheDocumentHas1080Lines) {
    LayoutRig r;
    r.document(numbered("L", 1, 1079));
    r.run(2);
    // Markers are inserted while there is room: 1079 lines take 20 pages, and
    // from 1080 lines on no marker is added.
    EXPECT_EQ(r.b.last_line, 1080);
    EXPECT_EQ(r.b.doc_lines[1], page_marker_text(1));

    LayoutRig full;
    full.document(numbered("L", 1, 1083));
    full.run(2);
    EXPECT_EQ(full.b.last_line, 1083);
    EXPECT_EQ(full.b.doc_lines[1], "L1");
}

TEST(Pagination, RemovingMarkers) {
    SharedBlock b = fresh_block();
    const Lines doc{page_marker_text(1), "A", page_marker_text(2), page_marker_text(3), "B"};
    for (std::size_t i = 0; i < doc.size(); ++i) {
        b.doc_lines[i + 1] = doc[i];
        b.attr(static_cast<int>(i + 1), 1) = static_cast<int16_t>(10 + i);
    }
    b.last_line = 5;
    remove_page_markers(b);
    EXPECT_EQ(b.last_line, 2);
    EXPECT_EQ(b.doc_lines[1], "A");
    EXPECT_EQ(b.doc_lines[2], "B");
    EXPECT_EQ(b.attr(1, 1), 11);
    EXPECT_EQ(b.attr(2, 1), 14);
    for (int i = 3; i <= 5; ++i) {
        EXPECT_EQ(b.doc_lines[static_cast<std::size_t>(i)], "");
        EXPECT_EQ(b.attr(i, 1), 0);
    }
    // A document of markers only keeps one empty line.
    b.doc_lines[1] = page_marker_text(1);
    b.doc_lines[2] = page_marker_text(2);
    remove_page_markers(b);
    EXPECT_EQ(b.last_line, 1);
    EXPECT_EQ(b.doc_lines[1], "");
}

TEST(Pagination, TinyPagesStillMoveOn) {
    // Two lines a page: the widow rule is in force from the top of the page;
    // every page still takes at least its first line, and the run ends.
    for (const int spacing : {1, 2}) {
        SCOPED_TRACE(spacing);
        LayoutRig r;
        r.b.lines_per_page = 2;
        r.b.line_spacing = static_cast<int16_t>(spacing);
        r.document(numbered("S", 1, 3, true) + Lines{"P1", "P2", "P3\x14"} + Lines{"Q1", "Q2\x14"});
        r.run(2);
        const auto pages = print_test::marked_pages(r.lines());
        ASSERT_FALSE(pages.empty());
        std::size_t lines = 0;
        for (const auto& p : pages) {
            EXPECT_FALSE(p.empty());
            lines += p.size();
        }
        EXPECT_EQ(lines, 8u);
    }
}

TEST(Pagination, NoTextLinesAPageStillEnds) {
    // "LINES PER PAGE" 0 where the widow rule does not decide: each page
    // takes one line, and the print ends.
    for (const char* command : {"/FJ /OFF", "/FJ /CL 1"}) {
        SCOPED_TRACE(command);
        LayoutRig r;
        r.b.lines_per_page = 0;
        r.host.max_pages = 20;
        r.document({command, "A", "B", "C"});
        r.run();
        EXPECT_EQ(r.host.pages, (std::vector<int>{1, 2, 3}));
        EXPECT_EQ(first_lines(print_test::sheets(r.port.bytes(), 66)), (Lines{"A", "B", "C"}));
    }
}

}  // namespace
}  // namespace tv
