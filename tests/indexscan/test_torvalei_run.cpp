// The index scanner run whole through `torvale run TORVALEI`, started with
// the block fields the print formatter's file list sets.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "indexscan/entry_scan.hpp"
#include "shared/base/errors.hpp"
#include "support/run_names.hpp"

namespace tv {
namespace {

// A plain document file whose pages are the given texts, one line each,
// separated by page-break lines.
std::string pages_file(const std::vector<std::string>& pages) {
    // Breaks go between pages only, so the texts "a" and "b" become a, a 0xF7 line and b, each
    // ended by CR LF, with no empty page at the end.
    std::string out;
    for (std::size_t k = 0; k < pages.size(); ++k) {
        if (k != 0) out += "\xF7\r\n";
        out += pages[k] + "\r\n";
    }
    return out;
}

std::string lines_file(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& l : lines) out += l + "\r\n";
    return out;
}

// The scanner on the listed files with extra arguments; gets the entries.
TorvaleRun scan(const ScratchDir& dir, const std::vector<std::string>& files, const Args& extra = {}, int entries = 8) {
    // link_last is the index of the last file, so the list must not be empty: size() - 1 would
    // wrap round to a huge number.
    Args args = {"run", "TORVALEI", "--set", "operation_label=INDEX", "--set", "link_last=" + std::to_string(files.size() - 1)};
    for (std::size_t k = 0; k < files.size(); ++k) args.insert(args.end(), {"--set", "link_files[" + std::to_string(k) + "]=" + files[k]});
    std::vector<std::string> names = {"request_code", "source_name", "doc_name", "last_line", "entry_count", "job_kind",
                                      "link_mode", "link_index", "page_counter", "error_number", "lines_per_page"};
    for (int k = 0; k <= entries; ++k) names.push_back("doc_lines[" + std::to_string(k) + "]");
    return run_torvale(dir, with(with(args, extra), get_args(names)));
}

std::string entry(const TorvaleRun& r, int k) { return r.get("doc_lines[" + std::to_string(k) + "]"); }

TEST(TorvaleiRun, IndexEntriesWithPageRanges) {
    ScratchDir dir;
    dir.write("INDEX.QV", lines_file({"key", "cat", "Cat", "  lead", "/*carried", "never", "", "trail "}));
    dir.write("BOOK.DOC", pages_file({"one lead", "two", "key three concatenate", "key four", "key five trail ",
                                      "six", "/.comment lead", "eight", "key nine", "key ten Cat"}));
    const auto r = scan(dir, {"BOOK.DOC"}, {"--set", "job_kind=3"});
    ASSERT_EQ(r.status, 0) << r.err;
    // Pages 3, 4 and 5 close up into 3-5, and the gap before page 9 starts a new range.
    EXPECT_EQ(entry(r, 1), "key]]3-5,|9-10,|");
    // Keys match inside words, here in concatenate, and by case, so page 10 goes to Cat alone.
    EXPECT_EQ(entry(r, 2), "cat]]3,|");
    EXPECT_EQ(entry(r, 3), "Cat]]10,|");
    EXPECT_EQ(entry(r, 4), "  lead]]1,|7,|");  // a comment line is examined too
    EXPECT_EQ(entry(r, 5), "/*carried]]");
    EXPECT_EQ(entry(r, 6), "never]]");
    EXPECT_EQ(entry(r, 7), "]]1-10,|");
    EXPECT_EQ(entry(r, 8), "trail ]]5,|");
    EXPECT_TRUE(fields_are(r, {{"last_line", "8"}, {"entry_count", "8"}, {"source_name", "NINDEX.QV"},
                               {"doc_name", "NINDEX.QV"}, {"request_code", "2"}, {"job_kind", "0"},
                               {"lines_per_page", "54"}}));
    // TORVALE.EXE alone in the trace means that control went straight back, without the error
    // program.
    EXPECT_EQ(r.trace, std::vector<std::string>{"TORVALE.EXE"});
    // The status line of the last page.
    EXPECT_EQ(r.row(25).rfind("INDEX:BOOK.DOC                  █ Page:  10 █ Pause: OFF ", 0), 0u) << r.row(25);
}

TEST(TorvaleiRun, KeysNotLookedForInCommandLinesPageBreaksOrFootnoteText) {
    ScratchDir dir;
    dir.write("INDEX.QV", lines_file({"key"}));
    dir.write("NOTES.FN", "\xFF" ">2>\r\n\x18key in a footnote\r\n");
    // Each key stands where it must not count: behind a command, after the page-break character,
    // and in the footnote file named by /FOOTNOTE. The entry must end without pages.
    dir.write("DOC.TXT", lines_file({"/LS 1 key", "\xF7key", "/FOOTNOTE [NOTES.FN]", "plain", "/HC key", "/CH"}));
    const auto r = scan(dir, {"DOC.TXT"}, {"--set", "job_kind=3"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(entry(r, 1), "key]]");
}

TEST(TorvaleiRun, PagesRunOnThroughTheListFromPageCounter) {
    ScratchDir dir;
    dir.write("INDEX.QV", lines_file({"alpha", "beta"}));
    dir.write("A.DOC", pages_file({"alpha", "x"}));
    dir.write("B.DOC", pages_file({"beta", "alpha"}));
    // A page_counter of 4 makes the first page 5: A.DOC takes 5 and 6, and B.DOC, started on a new
    // page by the regular link, takes 7 and 8. So alpha gets 5 and 8, beta gets 7.
    const auto r = scan(dir, {"A.DOC", "B.DOC"}, {"--set", "job_kind=3", "--set", "page_counter=4", "--set",
                                                  "entry_page=5", "--set", "link_mode=1"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(entry(r, 1), "alpha]]5,|8,|");
    EXPECT_EQ(entry(r, 2), "beta]]7,|");
    EXPECT_EQ(r.get("page_counter"), "8");
    EXPECT_EQ(r.get("link_index"), "0");
    EXPECT_EQ(r.get("link_mode"), "0");
}

TEST(TorvaleiRun, CtrlNStopsWithThePagesFoundSoFar) {
    ScratchDir dir;
    dir.write("INDEX.QV", lines_file({"key"}));
    dir.write("A.DOC", pages_file({"key", "key", "key", "key", "key", "key"}));
    dir.write("B.DOC", pages_file({"key"}));
    // One look at the keyboard a page: other keys are dropped, Ctrl+N stops
    // before the fifth page's line is placed.
    const auto r = scan(dir, {"A.DOC", "B.DOC"}, {"--set", "job_kind=3", "--keys", "ab<idle:2><Ctrl-N>"});
    ASSERT_EQ(r.status, 0) << r.err;
    // Pages 1 and 2 use up a and b, pages 3 and 4 find no key, page 5 finds Ctrl+N. The counter
    // already stands at 5, but the open run is closed at 4, and B.DOC is not reached.
    EXPECT_EQ(entry(r, 1), "key]]1-4,|");
    EXPECT_EQ(r.get("page_counter"), "5");
    EXPECT_EQ(r.get("request_code"), "2");
}

// A job that ends early (Ctrl+N before a page, or error 14 where a page
// would take an entry past the longest text) leaves in the block the entries
// the page rule gives, page by page and key by key in the order of the line,
// for every record made before the end: runs still open, single pages, lists
// brought from the key file, an empty key and carried lines alike.
TEST(TorvaleiRun, AnEarlyEndLeavesTheEntriesOfThePageRule) {
    // "k" and its list from the key file fill an entry to 12 bytes short of
    // the longest text: its fifth separate page does not fit.
    std::string full = "k][";
    // The 12 bytes left hold four single-digit pages such as 1,| at 3 bytes each. The remainder of
    // the division goes in as padding digits, so the entry comes to exactly max_text_length - 12
    // whatever that limit is.
    const std::size_t room = max_text_length - 12 - full.size();
    full += std::string(room % 3, '1');
    for (std::size_t i = 0; i < room / 3; ++i) full += "7,|";
    struct Case {
        const char* what;
        std::vector<std::string> keys;   // the key list
        std::vector<std::string> pages;  // one line a page, keys separated by blanks
        std::string typed;               // the keys typed meanwhile
        int stop_page;                   // Ctrl+N before this page (0: none)
        int error;                       // the error the job ends with
    };
    // In the first case five idle looks let pages 1 to 5 through and the sixth finds Ctrl+N. In
    // the second, k stands on pages 1, 3, 5, 7 and 9, so page 9 fails: beta and delta come before
    // k on that line and are still recorded, gamma and alpha come after it and are not.
    const Case cases[] = {
        {"Ctrl+N",
         {"alpha", "beta", "delta][2,|", "/*carried", "", "gamma][1-3,|x"},
         {"alpha", "alpha beta", "alpha delta gamma", "beta", "alpha beta delta gamma", "alpha", "alpha beta", "alpha"},
         "<idle:5><Ctrl-N>", 6, 0},
        {"error 14",
         {"alpha", "beta", full, "gamma", "delta][8,|"},
         {"alpha k", "alpha beta", "beta k delta", "alpha", "alpha k gamma", "beta", "alpha k", "", "beta delta k gamma alpha", "alpha k"},
         "<idle:50>x", 0, 14},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir dir;
        std::string list;
        for (const auto& k : c.keys) list += k + "\r\n";
        dir.write("INDEX.QV", list);
        dir.write("A.DOC", pages_file(c.pages));
        const auto r = scan(dir, {"A.DOC"}, {"--set", "job_kind=3", "--keys", c.typed}, static_cast<int>(c.keys.size()));
        EXPECT_EQ(r.status, c.error == 0 ? 0 : 5) << r.err;
        EXPECT_EQ(r.get("error_number"), std::to_string(c.error));
        if (c.stop_page != 0) {
            EXPECT_EQ(r.get("page_counter"), std::to_string(c.stop_page));
        }

        // The rule, record by record, up to the end.
        std::vector<Text> expected;
        std::vector<std::string> words;
        // An expected entry starts as the key plus ][, unless the key already brings a page list.
        // The word to look for is the part before that mark; without one, find gives npos and
        // substr takes the whole key.
        for (const auto& k : c.keys) {
            expected.push_back(k.find("][") == std::string::npos ? k + "][" : k);
            words.push_back(k.substr(0, k.find("][")));
        }
        int error = 0;
        for (std::size_t p = 1; p <= c.pages.size() && error == 0; ++p) {
            if (c.stop_page != 0 && static_cast<int>(p) >= c.stop_page) break;
            // A key is recorded once a page, at its first place in the line; that place decides
            // whether it comes before or after an error.
            std::set<std::size_t> found;
            std::vector<std::size_t> order;
            for (std::size_t k = 0; k < words.size(); ++k)
                if (words[k].empty()) order.push_back(k);  // the empty key is in every line
            std::istringstream line(c.pages[p - 1]);
            // Comparing whole words is enough because no key that is not empty lies inside another
            // word of these lines. The scanner also matches inside words, so new cases must keep
            // to this.
            for (std::string w; line >> w;)
                for (std::size_t k = 0; k < words.size(); ++k)
                    if (words[k] == w && !words[k].starts_with("/*")) order.push_back(k);
            for (const std::size_t k : order) {
                if (!found.insert(k).second) continue;
                try {
                    // A throw ends the model here: break leaves the line and the outer loop stops
                    // on the error, so later keys and pages change nothing.
                    record_page(expected[k], static_cast<int>(p));
                } catch (const RunError& e) {
                    error = error_number_of(e);
                    break;
                }
            }
        }
        EXPECT_EQ(error, c.error);
        for (std::size_t k = 0; k < expected.size(); ++k) {
            // Finished entries carry ]] where the working ones have ][, so each mark is changed
            // before the comparison; the search resumes after the two characters just written.
            for (auto at = expected[k].find("]["); at != std::string::npos; at = expected[k].find("][", at + 2)) expected[k].replace(at, 2, "]]");
            EXPECT_EQ(entry(r, static_cast<int>(k) + 1), expected[k]) << "key " << k + 1;
        }
    }
}

TEST(TorvaleiRun, TableOfContentsEntriesAndTableFile) {
    ScratchDir dir;
    // Only a line that starts with /. and holds character 0xED makes an entry, cut at that
    // character. The second page lacks the start and the fourth the mark, so four pages give two
    // entries.
    dir.write("A.DOC", pages_file({"/.1. Start\xED\x14", "text \xED", "/.2. Printing\x02" "bold\x01\xED more",
                                   "/.no mark"}));
    const auto r = scan(dir, {"A.DOC"}, {"--set", "job_kind=4", "--get", "line_attr[2][2]", "--get", "line_attr[2][1]"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(entry(r, 0), "");
    EXPECT_EQ(entry(r, 1), "/.1. Start]]1,");
    EXPECT_EQ(entry(r, 2), "/.2. Printing<2>bold<1>]]3,");
    EXPECT_EQ(entry(r, 3), "");
    EXPECT_TRUE(fields_are(r, {{"line_attr[2][2]", "2"}, {"line_attr[2][1]", "255"}, {"last_line", "2"},
                               {"source_name", "TABLE.QV"}}));
    // The file holds the raw bytes 2 and 1, which the block readout above shows as numbers in
    // angle brackets. Table entries end in a comma, without the bar of index entries.
    EXPECT_EQ(dir.read("TABLE.QV"), "/.1. Start]]1,\r\n/.2. Printing\x02" "bold\x01]]3,\r\n");
}

TEST(TorvaleiRun, TableWithoutMarksGivesAnEmptyTableFile) {
    ScratchDir dir;
    dir.write("A.DOC", pages_file({"nothing here"}));
    const auto r = scan(dir, {"A.DOC"}, {"--set", "job_kind=4"});
    ASSERT_EQ(r.status, 0) << r.err;
    // The table file is written even with nothing in it, while the block comes back with one blank
    // line.
    EXPECT_EQ(dir.read("TABLE.QV"), "");
    EXPECT_EQ(r.get("last_line"), "1");
    EXPECT_EQ(r.get("entry_count"), "1");
    EXPECT_EQ(entry(r, 1), "");
    EXPECT_EQ(r.get("doc_name"), "TABLE.QV");
}

TEST(TorvaleiRun, EmptyKeyListHandsBackAtOnce) {
    ScratchDir dir;
    // A.DOC is not created, so status 0 shows that the run returned before it needed that file.
    // request_code stays at the 0 passed in, where a finished index gives 2.
    dir.write("INDEX.QV", "");
    const auto r = scan(dir, {"A.DOC"}, {"--set", "job_kind=3", "--request", "0", "--set", "link_mode=1"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.get("request_code"), "0");
    EXPECT_EQ(r.get("job_kind"), "0");
    EXPECT_EQ(r.get("link_mode"), "0");
    EXPECT_EQ(r.trace, std::vector<std::string>{"TORVALE.EXE"});
}

TEST(TorvaleiRun, RecoveryRequestOnlyFinishes) {
    ScratchDir dir;  // no files at all: nothing is read
    // Request 75 takes the entries from the block as they stand, turns ][ into ]] and sets the
    // names and request code for the return.
    const auto r = scan(dir, {"A.DOC"}, {"--request", "75", "--set", "entry_file_name=INDEX.QV", "--set",
                                         "entry_count=2", "--set", "doc_lines[1]=key][3,|", "--set",
                                         "doc_lines[2]=other]["});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(entry(r, 1), "key]]3,|");
    EXPECT_EQ(entry(r, 2), "other]]");
    EXPECT_EQ(r.get("request_code"), "2");
    EXPECT_EQ(r.get("source_name"), "NINDEX.QV");
    EXPECT_EQ(r.trace, std::vector<std::string>{"TORVALE.EXE"});
}

// Failures: the error screen, the round trip through 75 and what was collected.
TEST(TorvaleiRun, AMissingListedFileEndsWithTheEntriesSoFar) {
    ScratchDir dir;
    dir.write("INDEX.QV", lines_file({"key"}));
    dir.write("A.DOC", pages_file({"key", "x"}));
    dir.write("C.DOC", pages_file({"key"}));
    // The idle looks come first because the scan drops a typed key at each page; this way the x is
    // left for the error screen.
    const auto r = scan(dir, {"A.DOC", "MISSING.DOC", "C.DOC"},
                        {"--set", "job_kind=3", "--set", "link_mode=1", "--keys", "<idle:50>x"});
    EXPECT_EQ(r.status, 5) << r.err;
    // The error program runs first, then the scanner again to finish the entries, and only then
    // does control go back. C.DOC comes after the missing file, so its key adds no page.
    EXPECT_EQ(r.trace, (std::vector<std::string>{"TORVALEX.EXE", "TORVALEI.EXE", "TORVALE.EXE"}));
    EXPECT_EQ(entry(r, 1), "key]]1,|");
    EXPECT_EQ(r.get("error_number"), "53");
    EXPECT_EQ(r.get("request_code"), "2");
    EXPECT_EQ(r.row(25).substr(0, 42), "ERROR CODE: 53  -  FILE NOT FOUND: MISSING");
}

TEST(TorvaleiRun, TableModeFailureHandsBackTheEntriesAndTheirFile) {
    ScratchDir dir;
    dir.write("A.DOC", pages_file({"/.One\xED", "/.Two\xED"}));
    const auto r = scan(dir, {"A.DOC", "MISSING.DOC"}, {"--set", "job_kind=4", "--set", "link_mode=1", "--keys", "<idle:50>x"});
    EXPECT_EQ(r.status, 5) << r.err;
    EXPECT_EQ(r.trace, (std::vector<std::string>{"TORVALEX.EXE", "TORVALEI.EXE", "TORVALE.EXE"}));
    EXPECT_EQ(entry(r, 1), "/.One]]1,");
    EXPECT_EQ(entry(r, 2), "/.Two]]2,");
    EXPECT_EQ(r.get("last_line"), "2");
    EXPECT_EQ(r.get("source_name"), "TABLE.QV");
    // The file is written although the scan failed, with the entries found before the missing
    // file.
    EXPECT_EQ(dir.read("TABLE.QV"), "/.One]]1,\r\n/.Two]]2,\r\n");
}

TEST(TorvaleiRun, AMissingKeyListGivesAnEmptyIndex) {
    ScratchDir dir;
    dir.write("A.DOC", pages_file({"key"}));
    // No page is scanned, so nothing drops the x before the error screen. The entry_count of 7 set
    // beforehand must not become the length: one blank entry comes back.
    const auto r = scan(dir, {"A.DOC"}, {"--set", "job_kind=3", "--set", "entry_count=7", "--keys", "x"});
    EXPECT_EQ(r.status, 5) << r.err;
    EXPECT_EQ(r.row(25).substr(0, 43), "ERROR CODE: 53  -  FILE NOT FOUND: INDEX.QV");
    EXPECT_EQ(r.get("last_line"), "1");
    EXPECT_EQ(entry(r, 1), "");
    EXPECT_EQ(r.get("source_name"), "NINDEX.QV");
}

TEST(TorvaleiRun, AKeyListOf2000LinesKeepsTheFirst1080) {
    ScratchDir dir;
    std::vector<std::string> keys;
    // The closing x keeps one key from lying inside another: k1 would be found in k1080x, k1x is
    // not.
    for (int k = 1; k <= 2000; ++k) keys.push_back("k" + std::to_string(k) + "x");
    dir.write("INDEX.QV", lines_file(keys));
    dir.write("A.DOC", pages_file({"k1x k1080x", "k1081x k2x"}));
    const auto r = scan(dir, {"A.DOC"}, {"--set", "job_kind=3", "--get", "doc_lines[1080]", "--get", "doc_lines[1081]"}, 2);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.get("last_line"), "1080");
    EXPECT_EQ(entry(r, 1), "k1x]]1,|");
    EXPECT_EQ(entry(r, 2), "k2x]]2,|");
    EXPECT_EQ(r.get("doc_lines[1080]"), "k1080x]]1,|");
    EXPECT_EQ(r.get("doc_lines[1081]"), "");
}

TEST(TorvaleiRun, BinaryFilesEndInAClearState) {
    ScratchDir dir;
    dir.write("INDEX.QV", lines_file({"key"}));
    std::string junk;
    // The bytes come from a formula, so each run reads the same junk. B.DOC is listed first so
    // that its page is recorded before the junk can end the scan.
    for (int k = 0; k < 4000; ++k) junk += static_cast<char>((k * 37 + k / 7) & 0xFF);
    dir.write("JUNK.BIN", junk);
    dir.write("B.DOC", pages_file({"key"}));
    const auto r = scan(dir, {"B.DOC", "JUNK.BIN"}, {"--set", "job_kind=3", "--set", "link_mode=1", "--keys", "<idle:200>x"});
    EXPECT_TRUE(r.status == 0 || r.status == 5) << r.err;
    EXPECT_EQ(r.get("request_code"), "2");
    EXPECT_EQ(r.trace.back(), "TORVALE.EXE");
    EXPECT_EQ(entry(r, 1).substr(0, 9), "key]]1,|");
}

TEST(TorvaleiRun, ATableFileThatCannotBeWrittenIsReportedOnce) {
    ScratchDir dir;
    dir.write("A.DOC", pages_file({"/.Head\xED"}));
    std::filesystem::create_directory(dir / "TABLE.QV");  // a folder where the file should go
    // The scan's one page drops x, which leaves y for a single error screen. A second report would
    // show as another TORVALEX.EXE in the trace.
    const auto r = scan(dir, {"A.DOC"}, {"--set", "job_kind=4", "--keys", "xy"});
    EXPECT_EQ(r.status, 5) << r.err;
    EXPECT_EQ(r.trace, (std::vector<std::string>{"TORVALEX.EXE", "TORVALEI.EXE", "TORVALE.EXE"}));
    EXPECT_EQ(entry(r, 1), "/.Head]]1,");
    EXPECT_EQ(r.get("last_line"), "1");
    EXPECT_EQ(r.get("request_code"), "2");
}

}  // namespace
}  // namespace tv
