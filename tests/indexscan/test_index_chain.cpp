// The whole chain of an index: the print formatter's INDEX job hands the
// file list to the scanner, the formatter sets the entries, and the result
// prints. The pages the index gives are those on which the print of the
// same files (a PRINT job on the same list) shows the keys.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "print/layout_rig.hpp"
#include "support/run_names.hpp"

namespace tv {
namespace {

// Two plain documents in fixed pitch (54 lines on a 66-line sheet) with
// paragraphs, a page break, a keep-together block and widow control off.
// (Columns print with reverse feeds, which the sheet count below cannot
// follow; the in-process comparison covers them.)
void book(const ScratchDir& dir) {
    std::string a = "/FJ\r\n";
    for (int k = 1; k <= 70; ++k)
        a += (k % 9 == 0 ? "the printer line " : "plain line ") + std::to_string(k) + (k % 4 == 0 ? "\x14" : "") + "\r\n";
    a += "\xF7\r\nafter the break, paper\r\n/HC\r\n";
    for (int k = 1; k <= 30; ++k) a += "kept line " + std::to_string(k) + "\r\n";
    a += "/CH\r\nribbon after the block\r\n";
    std::string b = "/FJ\r\n/OFF\r\n";
    for (int k = 1; k <= 120; ++k) b += (k % 50 == 0 ? "more printer " : "more line ") + std::to_string(k) + "\r\n";
    b += "last paper line\r\n";
    dir.write("A.DOC", a);
    dir.write("B.DOC", b);
    dir.write("INDEX.QV", "printer\r\npaper\r\nribbon\r\nplotter\r\n");
}

const std::string file_list = "21A.DOC<Enter>1B.DOC<Enter>3";

// The sheets (1-based) on which the printout shows `word`.
std::set<int> printed_pages(const std::string& bytes, const std::string& word) {
    std::set<int> pages;
    const auto sheets = print_test::sheets(bytes, 66);
    for (std::size_t s = 0; s < sheets.size(); ++s)
        for (const auto& l : sheets[s])
            if (l.find(word) != std::string::npos) pages.insert(static_cast<int>(s) + 1);
    return pages;
}

// "3,|7-9,|" as the set of its pages.
std::set<int> listed_pages(const std::string& entry) {
    std::set<int> pages;
    std::string list = entry.substr(entry.find("]]") + 2);
    for (std::size_t at = 0; at < list.size();) {
        const auto end = list.find(",|", at);
        const std::string item = list.substr(at, end - at);
        const auto dash = item.find('-');
        const int first = std::stoi(item.substr(0, dash));
        const int last = dash == std::string::npos ? first : std::stoi(item.substr(dash + 1));
        for (int p = first; p <= last; ++p) pages.insert(p);
        at = end + 2;
    }
    return pages;
}

TEST(IndexChain, PrintFormatterJobToScannerToFormatterToPrint) {
    ScratchDir dir;
    book(dir);
    // The printout of the same list, for the pages.
    const auto print = run_torvale(dir, {"run", "propprint", "--request", "0", "--file-name", "PRINT", "--keys",
                                         file_list + "1" + "1<Enter>" + "NA" + "1"});
    ASSERT_EQ(print.status, 0) << print.err;

    // The INDEX job: file list, regular link, first page 1, proceed.
    const auto scan = run_torvale(dir, {"run", "propprint", "--request", "0", "--file-name", "INDEX", "--block", "B.BLK",
                                        "--keys", file_list + "1" + "1<Enter>" + "1", "--get", "doc_lines[1]", "--get",
                                        "doc_lines[2]", "--get", "doc_lines[3]", "--get", "doc_lines[4]", "--get",
                                        "source_name", "--get", "request_code"});
    ASSERT_EQ(scan.status, 0) << scan.err;
    EXPECT_EQ(scan.trace, (std::vector<std::string>{"TORVALEI.EXE", "TORVALE.EXE"}));
    EXPECT_EQ(scan.get("source_name"), "NINDEX.QV");
    EXPECT_EQ(scan.get("doc_lines[4]"), "plotter]]");
    const char* words[] = {"printer", "paper", "ribbon"};
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(words[k]);
        const std::string entry = scan.get("doc_lines[" + std::to_string(k + 1) + "]");
        ASSERT_EQ(entry.rfind(std::string(words[k]) + "]]", 0), 0u) << entry;
        EXPECT_EQ(listed_pages(entry), printed_pages(print.printer, words[k]));
    }

    // The formatter: FIXIT, no sort-only, fixed pitch, line length 40, dots, no headings.
    const auto format = run_torvale(dir, {"run", "calcindex", "--block", "B.BLK", "--request", "8", "--keys",
                                          "YNNY<Enter><Del><Del><Del>40<Enter>N1N", "--get", "source_name", "--get",
                                          "doc_lines[1]", "--get", "last_line"});
    ASSERT_EQ(format.status, 0) << format.err;
    EXPECT_EQ(format.get("source_name"), "FINDEX.QV");
    EXPECT_EQ(format.get("last_line"), "4");
    EXPECT_EQ(format.get("doc_lines[1]").size(), 40u + 4u);  // 40 columns and the mark written as <20>

    // And the index prints.
    const auto out = run_torvale(dir, {"run", "propprint", "--block", "B.BLK", "--request", "2"});
    ASSERT_EQ(out.status, 0) << out.err;
    // Proportional print: each character follows its width command (ESC, US, n).
    std::string text;
    for (std::size_t i = 0; i < out.printer.size(); ++i) {
        if (out.printer.compare(i, 2, "\x1b\x1f") == 0) {
            i += 2;
            continue;
        }
        text += out.printer[i];
    }
    EXPECT_NE(text.find("Plotter"), std::string::npos);
    EXPECT_NE(text.find("Printer ....."), std::string::npos);
}

// Merge link: a file that ends its page (full, or by a page break) is
// followed by a new page; otherwise the next file goes on on the same page.
TEST(IndexChain, MergeLinkPagesAsPrinted) {
    ScratchDir dir;
    std::string full = "/FJ\r\n";
    for (int k = 1; k <= 54; ++k) full += "full line " + std::to_string(k) + "\r\n";
    dir.write("A.DOC", full);                               // fills page 1
    dir.write("B.DOC", "/FJ\r\nbeta line\r\n\xF7\r\n");     // page 2, ends by a page break
    dir.write("C.DOC", "/FJ\r\ngamma line\r\n");            // page 3
    dir.write("D.DOC", "/FJ\r\ndelta line\r\n");            // still page 3
    dir.write("INDEX.QV", "beta\r\ngamma\r\ndelta\r\nline 54\r\n");
    const std::string list = "21A.DOC<Enter>1B.DOC<Enter>1C.DOC<Enter>1D.DOC<Enter>3";
    const auto print = run_torvale(dir, {"run", "propprint", "--request", "0", "--file-name", "PRINT", "--keys",
                                         list + "2" + "1<Enter>" + "NA" + "1", "--get", "page_counter"});
    ASSERT_EQ(print.status, 0) << print.err;
    EXPECT_EQ(print.get("page_counter"), "3");
    const auto scan = run_torvale(dir, {"run", "propprint", "--request", "0", "--file-name", "INDEX", "--keys",
                                        list + "2" + "1<Enter>" + "1", "--get", "doc_lines[1]", "--get", "doc_lines[2]",
                                        "--get", "doc_lines[3]", "--get", "doc_lines[4]"});
    ASSERT_EQ(scan.status, 0) << scan.err;
    const char* words[] = {"beta", "gamma", "delta", "line 54"};
    const char* expected[] = {"beta]]2,|", "gamma]]3,|", "delta]]3,|", "line 54]]1,|"};
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(words[k]);
        const std::string entry = scan.get("doc_lines[" + std::to_string(k + 1) + "]");
        EXPECT_EQ(entry, expected[k]);
        EXPECT_EQ(listed_pages(entry), printed_pages(print.printer, words[k]));
    }
}

}  // namespace
}  // namespace tv
