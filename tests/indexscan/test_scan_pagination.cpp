// The pages the scanner records are the pages the printout has: each set of
// document files is printed as a linked print does it (each file loaded into
// the block and laid out by the page layout engine, the layout state carried
// on) and scanned from disk; the page of every text line must agree.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "host/editor_defaults.hpp"
#include "indexscan/scan_pagination.hpp"
#include "print/page_markers.hpp"
#include "print/page_parts.hpp"
#include "print/layout_rig.hpp"
#include "shared/document_file.hpp"
#include "support/run_torvale.hpp"
#include "support/document_files.hpp"

namespace tv {
namespace {

using testing::ScratchDir;
using Placed = std::vector<std::pair<int, std::string>>;  // page, line text

// A print that keeps, for every text line sent to the printer, its page.
class RecordingOutput : public LineOutput {
public:
    // The block is held by reference and must outlive this object: text_line reads the engine's
    // current page from it at each call.
    explicit RecordingOutput(const SharedBlock& b) : b_(b) {}
    void text_line(OutputMode, const PrintLine& line) override {
        // The printed copy shows footnote references as character 24.
        std::string text = line.text;
        // Turned back into character 21, the form the document files carry, so that the printed
        // and the scanned lines compare equal.
        std::replace(text.begin(), text.end(), '\x18', '\x15');
        placed.emplace_back(b_.page_counter, text);
    }
    void line_end(OutputMode) override {}
    void column_top(OutputMode, int, int) override {}
    void stop_mark() override {}
    Placed placed;

private:
    const SharedBlock& b_;
};

struct Doc {
    std::vector<std::string> lines;
    int lines_per_page = 10;
};

// All three drives lead to the scratch directory, so a file saved under drive 2 and one named with
// A: are found in the same place.
Files files_in(const ScratchDir& dir) {
    DriveMap drives;
    drives.drives = {dir.path(), dir.path(), dir.path()};
    return Files(drives);
}

// Saves docs[k] as Dk.DOC, the names printed() and scanned() rebuild from the index, so the order
// of docs is the link order.
void write_docs(const ScratchDir& dir, const std::vector<Doc>& docs) {
    Files files = files_in(dir);
    for (std::size_t k = 0; k < docs.size(); ++k) {
        SharedBlock b = fresh_block();
        b.lines_per_page = static_cast<int16_t>(docs[k].lines_per_page);
        b.page_length = static_cast<int16_t>(docs[k].lines_per_page + 12);
        b.left_margin = 1;
        b.line_length = 60;
        for (std::size_t i = 0; i < docs[k].lines.size(); ++i) {
            // Block lines count from 1, the vector from 0. The two attributes repeat the margin 1
            // and line length 60 set above.
            b.doc_lines[i + 1] = docs[k].lines[i];
            b.attr(static_cast<int>(i + 1), 0) = 1;
            b.attr(static_cast<int>(i + 1), 1) = 60;
        }
        b.last_line = static_cast<int16_t>(docs[k].lines.size());
        save_document(files, 2, "A:D" + std::to_string(k) + ".DOC", b);
    }
}

struct Job {
    Placed placed;
    int pages = 0;
    bool operator==(const Job&) const = default;
};

// The linked print of files D0.DOC.. in fixed pitch, with the print
// formatter's headers, footers and footnotes (footnote text goes to a
// printer of its own and is not recorded).
Job printed(const ScratchDir& dir, std::size_t count, int link_mode) {
    Files files = files_in(dir);
    // The block, layout state and page tables live outside the loop: a merge link goes on with a
    // half-filled page, which works only if what one file leaves reaches the next.
    SharedBlock b = fresh_block();
    LayoutState state;
    PageTables tables;
    print_test::RecordingHost host(b);
    BufferPrinterPort port;
    PrinterLineOutput footnote_out(b, port, [] {});
    PrintPageParts parts(b, files, footnote_out, host);
    RecordingOutput out(b);
    PageLayout engine(b, state, tables, out, host, parts);
    // Counting starts at 0, so the first page becomes 1. link_last is an index, so count must be
    // at least 1.
    b.page_counter = 0;
    b.link_mode = static_cast<int16_t>(link_mode);
    b.link_last = static_cast<int16_t>(count - 1);
    for (std::size_t k = 0; k < count; ++k) {
        b.link_index = static_cast<int16_t>(k);
        b.source_name = "A:D" + std::to_string(k) + ".DOC";
        load_document(b, files);
        remove_page_markers(b);
        b.job_kind = 0;
        engine.run_document();
    }
    return {out.placed, b.page_counter};
}

class Recorder : public ScanClient {
public:
    void page_start(int page) override { pages.push_back(page); }
    // Lines starting with a slash are left out, comment lines among them, because the list is held
    // against the printout's text lines. An empty line counts as text and is kept.
    void examine(const Text& line, int page) override {
        if (line.empty() || line[0] != '/') placed.emplace_back(page, line);
    }
    bool stop_key() override { return false; }
    Placed placed;
    std::vector<int> pages;
};

// Mirrors printed(): same file names, link fields and starting counter. One ScanPagination serves
// the whole list, because its state has to run on from file to file.
Job scanned(const ScratchDir& dir, std::size_t count, int link_mode) {
    Files files = files_in(dir);
    SharedBlock job = fresh_block();
    Recorder rec;
    ScanPagination pagination(files, rec);
    job.page_counter = 0;
    job.link_mode = static_cast<int16_t>(link_mode);
    job.link_last = static_cast<int16_t>(count - 1);
    for (std::size_t k = 0; k < count; ++k) {
        job.link_index = static_cast<int16_t>(k);
        job.source_name = "A:D" + std::to_string(k) + ".DOC";
        pagination.scan_document(job);
    }
    return {rec.placed, job.page_counter};
}

// words("p", 47, 4) puts character 20 after p4, p8 and so on to p44, and leaves p45 to p47 without
// a closing mark. A paragraph_every of 0 means no marks and is tested first, so the modulo never
// divides by zero.
std::vector<std::string> words(const std::string& prefix, int n, int paragraph_every = 0) {
    std::vector<std::string> out;
    for (int k = 1; k <= n; ++k)
        out.push_back(prefix + std::to_string(k) + (paragraph_every != 0 && k % paragraph_every == 0 ? "\x14" : ""));
    return out;
}
// Joins line lists in reading order. A braced list cannot be an operand of +, which is why the
// cases spell out the vector type.
std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// link_mode 1 starts each file on a new page, 2 lets it go on where the one before ended.
struct Case {
    const char* what;
    std::vector<Doc> docs;
    int link_mode = 1;
};

TEST(ScanPagination, PagesAgreeWithThePrintout) {
    const std::vector<std::string> brk = {"\xF7"};
    const Case cases[] = {
        {"plain paragraphs", {{words("p", 47, 4)}}},
        {"three-line paragraphs and widows", {{words("a", 7, 7) + words("b", 3, 3) + words("c", 2, 1) + words("d", 9, 3) + words("e", 13, 13)}}},
        {"widow control off", {{std::vector<std::string>{"/OFF"} + words("o", 35, 3) + std::vector<std::string>{"/ON"} + words("n", 20, 3)}}},
        {"page breaks", {{words("x", 3) + brk + words("y", 12) + brk + brk + words("z", 2)}}},
        {"blank lines at page tops", {{words("b", 10) + std::vector<std::string>{"", "\x14", ""} + words("c", 12)}}},
        {"keep together", {{words("k", 6) + std::vector<std::string>{"/HC"} + words("h", 5) + std::vector<std::string>{"/CH"} +
                            words("m", 4) + std::vector<std::string>{"/HC"} + words("l", 14) + std::vector<std::string>{"/CH"} + words("t", 3)}}},
        {"columns", {{words("a", 4) + std::vector<std::string>{"/CL 2"} + words("c", 25) + std::vector<std::string>{"/LC"} + words("e", 5)}}},
        {"fixed-length columns", {{words("a", 2) + std::vector<std::string>{"/CL 3 /CLL 3"} + words("c", 11) + words("e", 5)}}},
        {"line spacing", {{std::vector<std::string>{"/LS 2"} + words("s", 17, 2) + std::vector<std::string>{"/LS 1"} + words("t", 8)}}},
        {"comment lines", {{words("a", 5) + std::vector<std::string>{"/.heading\xED"} + words("b", 12)}}},
        {"regular link", {{words("f", 13, 3)}, {words("g", 4)}, {words("h", 22, 5), 8}}, 1},
        {"merge link", {{words("f", 13, 3)}, {words("g", 4)}, {words("h", 22, 5)}, {words("i", 6)}}, 2},
        {"merge link after a page break", {{words("f", 4) + brk}, {words("g", 4)}}, 2},
        {"footnotes", {{std::vector<std::string>{"/FOOTNOTE [A:NOTES.FN]"} + words("a", 6) + std::vector<std::string>{"ref \x15" "0", "ref \x15" "1"} +
                        words("b", 12, 4) + std::vector<std::string>{"ref \x15" "2"} + words("c", 3)}}},
        {"footnotes carried past the end", {{std::vector<std::string>{"/FOOTNOTE [A:NOTES.FN]"} + words("a", 8) +
                                            std::vector<std::string>{"ref \x15" "3"}}}},
        {"footnotes over merge-linked files", {{std::vector<std::string>{"/FOOTNOTE [A:NOTES.FN]"} + words("a", 5) +
                                               std::vector<std::string>{"\x15" "1 ref"}}, {words("g", 4) + std::vector<std::string>{"\x15" "0"}}}, 2},
        {"a missing footnote file", {{std::vector<std::string>{"/FOOTNOTE [A:NONE.FN]"} + words("a", 14)}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir dir;
        write_docs(dir, c.docs);
        // Written for each case, though only a /FOOTNOTE line brings it in. Note 3 has 13 lines of
        // text, more than a 10-line page holds. The literals are split after \x18 because the hex
        // escape would otherwise swallow the digit that follows.
        dir.write("NOTES.FN", "\xFF>12>\r\n\x18" "0 a note\r\nof two lines\r\n\x18" "1 one line\r\n\x18" "2 three\r\nmore\r\nmore\r\n"
                              "\x18" "3 long\r\n1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\n10\r\n11\r\n12\r\n");
        // A trial run, only to learn whether the print fails. printed() builds its state afresh,
        // so it can be called again below for the result.
        const auto p = trapped([&] { (void)printed(dir, c.docs.size(), c.link_mode); });
        if (p) {
            // The print fails (a footnote file it cannot read); the scan goes on without footnotes.
            EXPECT_EQ(std::string(c.what), "a missing footnote file");
            EXPECT_EQ(scanned(dir, c.docs.size(), c.link_mode).pages, 2);
            continue;
        }
        const Job job = printed(dir, c.docs.size(), c.link_mode), scan = scanned(dir, c.docs.size(), c.link_mode);
        // Two empty lists would compare equal and prove nothing.
        ASSERT_FALSE(job.placed.empty());
        EXPECT_EQ(scan.placed, job.placed);
        // The totals are compared as well, since a page holding only footnotes leaves no trace in
        // the placed lists.
        EXPECT_EQ(scan.pages, job.pages);
    }
}

TEST(ScanPagination, FirstPageKeepsItsBlankLinesLaterPagesSkipThem) {
    ScratchDir dir;
    // Two blank lines and w1 to w8 fill the ten lines of page 1. The next two blank lines fall at
    // the top of page 2, ahead of v.
    write_docs(dir, {{std::vector<std::string>{"", ""} + words("w", 8) + std::vector<std::string>{"", "", "v"}}});
    const Placed p = scanned(dir, 1, 0).placed;
    ASSERT_FALSE(p.empty());
    EXPECT_EQ(p.back(), (std::pair<int, std::string>{2, "v"}));
    EXPECT_EQ(p.front(), (std::pair<int, std::string>{1, ""}));
}

}  // namespace
}  // namespace tv

namespace tv {
namespace {

// Finds the first line equal to the whole text, paragraph mark included. A line that was not
// placed gives -1, which is no page number and so fails the caller's check.
int page_of(const Placed& p, const std::string& text) {
    for (const auto& [page, line] : p)
        if (line == text) return page;
    return -1;
}

TEST(ScanPagination, MergeLinkContinuesThePageRegularLinkDoesNot) {
    ScratchDir dir;
    // f1 to f10 fill page 1 and f11 to f13 open page 2. Merged, g1 follows as the fourth line of
    // page 2; with the regular link it starts page 3.
    write_docs(dir, {{words("f", 13)}, {words("g", 4)}});
    const Placed merged = scanned(dir, 2, 2).placed, linked = scanned(dir, 2, 1).placed;
    EXPECT_EQ(page_of(merged, "f13"), 2);
    EXPECT_EQ(page_of(merged, "g1"), 2);
    EXPECT_EQ(page_of(linked, "g1"), 3);
}

}  // namespace
}  // namespace tv

namespace tv {
namespace {

TEST(ScanPagination, FootnotesReserveRoom) {
    ScratchDir dir;
    // Footnote 1 takes 2 lines, footnote 2 (the last) 15; a page's first
    // reference adds the line above the footnotes.
    dir.write("NOTES.FN", "\xFF>15>\r\n\x18" "1 a note\r\n\x18" "2 long\r\n1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\n10\r\n11\r\n12\r\n");
    struct FootnoteCase {
        std::string ref;
        std::string line;
        int page, pages;
    };
    // Seven text lines come before the d lines. For footnote 0 they and the separator take 8 of 10
    // lines, so d1 and d2 stay on page 1 and d3 moves to page 2.
    const FootnoteCase cases[] = {
        {"0", "d2", 1, 2},  // no footnote 0: the separator line only
        {"1", "d1", 2, 2},  // 7 lines and 3 reserved fill the 10-line page
        {"2", "d1", 3, 3},  // 16 reserved: carried on, a page of footnotes only comes between
    };
    for (const FootnoteCase& c : cases) {
        SCOPED_TRACE(c.ref);
        // Each case overwrites D0.DOC. /OFF switches widow control off, so lines move to the next
        // page by count alone.
        write_docs(dir, {Doc{std::vector<std::string>{"/FOOTNOTE [A:NOTES.FN]", "/OFF"} + words("c", 6) +
                             std::vector<std::string>{"x \x15" + c.ref} + words("d", 3)}});
        const Job job = scanned(dir, 1, 0);
        EXPECT_EQ(page_of(job.placed, c.line), c.page);
        EXPECT_EQ(job.pages, c.pages);
        EXPECT_EQ(job, printed(dir, 1, 0));
    }
}

}  // namespace
}  // namespace tv
