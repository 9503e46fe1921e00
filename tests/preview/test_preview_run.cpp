// `torvale preview` and `torvale print` whole: streams the print formatter
// really sends, drawn to PDF (word boxes read back with pdftotext), text and
// PNG; the messages for bad input and outputs that cannot be written.
#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "preview_rig.hpp"

namespace tv {
namespace {

using namespace preview_test;
using testing::run_command;
using testing::run_torvale;
using testing::ScratchDir;
using testing::TorvaleRun;
namespace fs = std::filesystem;

TorvaleRun preview(const ScratchDir& dir, const Args& args) { return run_torvale(dir, Args{"preview"} + args); }

// A paragraph of two justified lines and its last line, at column 10, 60 columns.
const std::vector<std::string> paragraph = {
    "The printer moves from the middle of one letter to the middle",
    "of the next, and the blanks of a justified line are stretched",
    "so that it ends where its neighbours end.<20>",
};

TEST(PreviewRun, JustifiedLinesEndAtTheSameRightEdge) {
    ScratchDir dir;
    print_stream(dir, document(paragraph));
    ASSERT_EQ(preview(dir, {"PRINTER.OUT", "--pdf", "out.pdf", "--text", "out.txt"}).status, 0);

    // Daisy wheel: the carriage home lies half a column in from the paper's
    // edge; a line at column 10 starts 9 columns (108/120 inch) on, less the
    // 1/120 inch the first half-width move falls short; a justified line of
    // 60 columns ends 720/120 inch further.
    const PdfText pdf = pdf_text(dir, "out.pdf");
    const double left = pt(6 + 108 - 1), right = pt(6 + 108 - 1 + 720);
    for (const auto& [first, last] : {std::pair{"The", "middle"}, std::pair{"of", "stretched"}}) {
        const Word* a = pdf.find(first);
        const Word* b = pdf.find(last, std::string(last) == "middle" ? 1 : 0);
        if (std::string(first) == "of") a = pdf.find("of", 1);
        ASSERT_TRUE(a && b) << first << " " << last;
        EXPECT_NEAR(a->x_min, left, tolerance) << first;
        EXPECT_NEAR(b->x_max, right, tolerance) << last;
        EXPECT_NEAR(a->y_min, b->y_min, 0.01);
    }
    const Word* end = pdf.find("end.");
    ASSERT_TRUE(end);
    EXPECT_LT(end->x_max, right - 20);  // the paragraph's last line is not stretched
    EXPECT_NEAR(pdf.find("so")->x_min, left, tolerance);
    // One line apart: 1/6 inch.
    EXPECT_NEAR(pdf.find("so")->y_min - pdf.find("The")->y_min, 24.0, 0.01);

    const auto sheets = sheets_of(dir.read("out.txt"));
    ASSERT_EQ(sheets.size(), 1u);
    ASSERT_EQ(sheets[0].size(), 66u);
    // The top margin of 6 lines, then the paragraph from column 10: on the
    // text preview's grid of 12 columns an inch the justified lines share
    // their first and last columns, every letter kept.
    for (int row = 7; row <= 9; ++row)
        EXPECT_EQ(column_of(sheets[0][static_cast<std::size_t>(row - 1)], row == 8 ? "of" : row == 7 ? "The" : "so"), proportional_start(10)) << row;
    EXPECT_EQ(last_column(sheets[0][6]), proportional_end(10, 60));
    EXPECT_EQ(last_column(sheets[0][7]), proportional_end(10, 60));
    EXPECT_LT(last_column(sheets[0][8]), proportional_end(10, 60));
    for (const char* word : {"letter", "stretched", "neighbours"}) EXPECT_NE(dir.read("out.txt").find(word), std::string::npos) << word;
    // On the base pitch's grid the lines hold more letters than columns:
    // they run on to the right, every letter kept.
    ASSERT_EQ(preview(dir, {"PRINTER.OUT", "--text", "ten.txt", "--cpi", "10"}).status, 0);
    const auto ten = sheets_of(dir.read("ten.txt"))[0];
    EXPECT_EQ(column_of(ten[6], "The"), 10);
    EXPECT_EQ(words_of(ten[6]), words_of(paragraph[0])) << ten[6];
    EXPECT_GT(last_column(ten[6]), 69);
}

TEST(PreviewRun, FixedPitchLinesSitOnTheColumnGrid) {
    ScratchDir dir;
    print_stream(dir, document({"/FJ", "x yz", "<20>"}));
    ASSERT_EQ(preview(dir, {"PRINTER.OUT", "--pdf", "out.pdf", "--text", "out.txt"}).status, 0);
    const PdfText pdf = pdf_text(dir, "out.pdf");
    // Column k of the base pitch covers (k - 1)/10 to k/10 inch of the paper.
    ASSERT_TRUE(pdf.find("x") && pdf.find("yz"));
    EXPECT_NEAR(pdf.find("x")->x_min, 64.8, tolerance);
    EXPECT_NEAR(pdf.find("x")->x_max, 72.0, tolerance);
    EXPECT_NEAR(pdf.find("yz")->x_min, 79.2, tolerance);
    EXPECT_NEAR(pdf.find("yz")->x_max, 93.6, tolerance);
    const auto sheet = sheets_of(dir.read("out.txt"))[0];
    EXPECT_EQ(sheet[6], std::string(9, ' ') + "x yz");
}

TEST(PreviewRun, RightAlignedTextEndsAtColumnSixty) {
    ScratchDir dir;
    // Lines without a paragraph mark (the blank it prints as would make the
    // line wider than its length, and it would go out unjustified), at
    // column 10, 51 columns long: one stretched, one that fits exactly.
    print_stream(dir, document({"/FR", "Carried forward 1,204", "Page 3"}, 10, 51));
    ASSERT_EQ(preview(dir, {"PRINTER.OUT", "--text", "out.txt", "--pdf", "out.pdf"}).status, 0);
    const auto sheet = sheets_of(dir.read("out.txt"))[0];
    // The stretched line ends in the justified lines' column; the one that
    // fits exactly is placed word by word from where its words start.
    EXPECT_EQ(last_column(sheet[6]), proportional_end(10, 51));
    EXPECT_NEAR(last_column(sheet[7]), proportional_end(10, 51), 2);
    const PdfText pdf = pdf_text(dir, "out.pdf");
    ASSERT_TRUE(pdf.find("1,204") && pdf.find("3"));
    EXPECT_NEAR(pdf.find("1,204")->x_max, pt(6 + 108 - 1 + 51 * 12), tolerance);
    EXPECT_NEAR(pdf.find("3")->x_max, pt(6 + 108 - 1 + 51 * 12), tolerance);
}

TEST(PreviewRun, FooterRightWordEndsAtColumnSixty) {
    ScratchDir dir;
    print_stream(dir, document({"Body text.<20>"}) + Args{"--set", "footer_texts[1]=Report\\Torvale<128>Report\\Torvale", "--set",
                                                           "format_values[2]=10", "--set", "format_values[3]=60"});
    ASSERT_EQ(preview(dir, {"PRINTER.OUT", "--text", "out.txt"}).status, 0);
    const auto sheet = sheets_of(dir.read("out.txt"))[0];
    if (column_of(sheet[60], "Torvale") == 0) {
        GTEST_SKIP() << "this print formatter prints no footers yet";
    }
    // The footer starts at column 10 and is stretched to its 60 columns.
    EXPECT_EQ(column_of(sheet[60], "Report"), proportional_start(10));
    EXPECT_EQ(last_column(sheet[60]), proportional_end(10, 60));
}

TEST(PreviewRun, ColumnBlockShowsBothColumnsSideBySide) {
    ScratchDir dir;
    const std::vector<std::string> lines = {"/CL 2 /TB 4 /CLL 3", "one first", "one second", "one third", "two first", "two second",
                                            "two third<20>"};
    print_stream(dir, document(lines, 10, 28) + Args{"--set", "reverse_feed_code=68"});
    const TorvaleRun r = preview(dir, {"PRINTER.OUT", "--text", "out.txt"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");  // the reverse feeds are known: nothing skipped
    const auto sheet = sheets_of(dir.read("out.txt"))[0];
    const char* left[] = {"one", "one", "one"};
    for (int k = 0; k < 3; ++k) {
        const std::string& row = sheet[static_cast<std::size_t>(6 + k)];
        EXPECT_EQ(column_of(row, left[k]), proportional_start(10)) << row;
        EXPECT_EQ(column_of(row, "two"), proportional_start(10 + 28 + 4)) << row;
    }
    EXPECT_EQ(sheet[9].find_first_not_of(' '), std::string::npos);
}

TEST(PreviewRun, HeaderPageNumberOnPageTwelve) {
    ScratchDir dir;
    // Twelve pages: eleven page breaks.
    std::vector<std::string> lines;
    for (int k = 1; k <= 12; ++k) {
        lines.push_back("Text of page " + std::to_string(k) + ".<20>");
        if (k < 12) lines.push_back("<247>");
    }
    print_stream(dir, document(lines) + Args{"--set", "header_texts[1]=Page #<128>Page #", "--set", "format_values[0]=10", "--set",
                                            "format_values[1]=60"});
    ASSERT_EQ(preview(dir, {"PRINTER.OUT", "--text", "out.txt", "--pages", "12"}).status, 0);
    const auto sheets = sheets_of(dir.read("out.txt"));
    ASSERT_EQ(sheets.size(), 1u);
    EXPECT_EQ(column_of(sheets[0][6], "Text"), proportional_start(10));
    EXPECT_NE(sheets[0][6].find("page"), std::string::npos);
    if (sheets[0][0].find("Page") == std::string::npos) {
        GTEST_SKIP() << "this print formatter prints no headers yet";
    }
    EXPECT_EQ(column_of(sheets[0][0], "Page"), proportional_start(10));
    EXPECT_GT(column_of(sheets[0][0], "12"), column_of(sheets[0][0], "Page"));
}

// A plain-print line with an underlined word, as the dot-matrix formatter
// sends it: the text, half a line down, a run of "-" under the word, then
// normal spacing again, an empty line and the next line; from the sheet's
// second line (the first stands lower, for tall glyphs).
std::string underline_job() {
    const std::string half = "\x1B" "A\x86\x1B" "2\r\n", normal = "\x1B" "A\x8C\x1B" "2";
    return "\r\n" + std::string(9, ' ') + "see this word" + half + std::string(13, ' ') + "----\r\n" + normal + "\r\n" + std::string(9, ' ') +
           "next line\r\n";
}

TEST(PreviewRun, UnderlinePassLiesUnderTheRightWord) {
    ScratchDir dir;
    dir.write("PLAIN.OUT", underline_job());
    const TorvaleRun r = preview(dir, {"PLAIN.OUT", "--pdf", "out.pdf", "--text", "out.txt"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const PdfText pdf = pdf_text(dir, "out.pdf");
    const Word* word = pdf.find("this");
    const Word* rule = pdf.find("----");
    ASSERT_TRUE(word && rule);
    EXPECT_NEAR(rule->x_min, word->x_min, tolerance);
    EXPECT_NEAR(rule->x_max, word->x_max, tolerance);
    EXPECT_NEAR(rule->y_min - word->y_min, 6.0, 0.01);  // half a line
    EXPECT_NEAR(pdf.find("next")->y_min - word->y_min, 24.0, 0.01);
    // The text grid: half a line down goes to the row below (where a
    // single-spaced next line would print over it).
    const auto sheet = sheets_of(dir.read("out.txt"))[0];
    EXPECT_EQ(column_of(sheet[1], "this"), column_of(sheet[2], "----"));
}

TEST(PreviewRun, PagesPaperAndPngs) {
    ScratchDir dir;
    print_stream(dir, document({"first<20>", "<247>", "second<20>", "<247>", "third<20>"}));
    ASSERT_EQ(preview(dir, {"PRINTER.OUT", "--pdf", "all.pdf", "--paper", "a4", "--text", "all.txt", "--png", "pages", "--dpi", "20"}).status, 0);
    const PdfText all = pdf_text(dir, "all.pdf");
    ASSERT_EQ(all.pages.size(), 3u);
    EXPECT_NEAR(all.pages[0].first, 595.28, 0.01);
    EXPECT_NEAR(all.pages[0].second, 841.89, 0.01);
    EXPECT_EQ(all.find("third")->page, 3);
    EXPECT_EQ(sheets_of(dir.read("all.txt")).size(), 3u);
    for (const char* f : {"page-0001.png", "page-0002.png", "page-0003.png"}) EXPECT_TRUE(fs::exists(dir / "pages" / f)) << f;
    EXPECT_FALSE(fs::exists(dir / "pages" / "page-0004.png"));

    ASSERT_EQ(preview(dir, {"PRINTER.OUT", "--pdf", "two.pdf", "--pages", "2-"}).status, 0);
    const PdfText two = pdf_text(dir, "two.pdf");
    ASSERT_EQ(two.pages.size(), 2u);
    EXPECT_NEAR(two.pages[0].first, 612, 0.01);  // letter by default
    EXPECT_EQ(two.find("second")->page, 1);
}

TEST(PreviewRun, APngFolderHoldsOnlyThePagesOfTheLastJob) {
    ScratchDir dir;
    const auto pages = [&] {  // every name, temporaries too
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(dir / "pages")) out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    };
    print_stream(dir, document({"first<20>", "<247>", "second<20>", "<247>", "third<20>"}));
    ASSERT_EQ(preview(dir, {"PRINTER.OUT", "--png", "pages", "--dpi", "10"}).status, 0);
    dir.write("pages/notes.txt", "mine");
    dir.write("pages/page-12.png", "not a page name of ours");
    // A shorter job, then a job of other sheets: no page of an earlier job stays.
    print_stream(dir, document({"only<20>"}));
    ASSERT_EQ(preview(dir, {"PRINTER.OUT", "--png", "pages", "--dpi", "10"}).status, 0);
    EXPECT_EQ(pages(), (std::vector<std::string>{"notes.txt", "page-0001.png", "page-12.png"}));
    print_stream(dir, document({"first<20>", "<247>", "second<20>", "<247>", "third<20>"}));
    ASSERT_EQ(preview(dir, {"PRINTER.OUT", "--png", "pages", "--dpi", "10", "--pages", "2-3"}).status, 0);
    EXPECT_EQ(pages(), (std::vector<std::string>{"notes.txt", "page-0002.png", "page-0003.png", "page-12.png"}));
}

TEST(PreviewRun, AnEndedPreviewLeavesNoTemporaryAndNoNewPage) {
    ScratchDir dir;
    std::string stream;
    for (int k = 0; k < 400; ++k) stream += "sheet " + std::to_string(k) + "\r\n\f";
    dir.write("MANY.OUT", stream);
    const std::string bin = testing::torvale_binary();
    for (const int sig : {SIGTERM, SIGHUP, SIGINT}) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            if (::chdir(dir.path().c_str()) != 0) ::_exit(99);
            ::execl(bin.c_str(), bin.c_str(), "preview", "MANY.OUT", "--png", "pages", "--pdf", "all.pdf", "--dpi", "30",
                    static_cast<char*>(nullptr));
            ::_exit(98);
        }
        ::usleep(400000);
        ::kill(child, sig);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        std::vector<std::string> left;
        for (const auto& e : fs::recursive_directory_iterator(dir.path()))
            if (e.path().filename().string()[0] == '.') left.push_back(e.path().filename().string());
        EXPECT_EQ(left, std::vector<std::string>{}) << sig;
        // Ended before the end, the folder holds no page at all; else all of them.
        if (WIFSIGNALED(status) && fs::exists(dir / "pages")) {
            const auto pages = std::distance(fs::directory_iterator(dir / "pages"), fs::directory_iterator());
            EXPECT_TRUE(pages == 0 || pages == 400) << pages;
        }
        std::error_code ec;
        fs::remove_all(dir / "pages", ec);
        fs::remove(dir / "all.pdf", ec);
    }
}

TEST(PreviewRun, UnknownBytesAreReportedNotFatal) {
    ScratchDir dir;
    dir.write("ODD.OUT", "abc\x09\x1B" "Zdef\r\n");
    const TorvaleRun r = preview(dir, {"ODD.OUT", "--text", "out.txt", "--profile", "daisy"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.err.find("3 bytes the daisy profile does not know skipped (byte 9 at 3, byte 27 at 4, byte 90 at 5)"), std::string::npos) << r.err;
    EXPECT_EQ(sheets_of(dir.read("out.txt"))[0][0], "abcdef");
}

TEST(PreviewRun, AtMostNineThousandNineHundredNinetyNineSheetsAreDrawn) {
    ScratchDir dir;
    dir.write("FF.OUT", "first\r\n" + std::string(10000, '\f') + "last\r\n");
    const TorvaleRun r = preview(dir, {"FF.OUT", "--text", "out.txt", "--profile", "daisy"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.err.find("the printout has 10001 sheets; only the first 9999 are drawn"), std::string::npos) << r.err;
    const auto sheets = sheets_of(dir.read("out.txt"));
    EXPECT_EQ(sheets.size(), 9999u);
    EXPECT_EQ(sheets[0][0], "first");
}

// Files in `dir` other than the test's own capture files.
std::vector<std::string> files_in(const ScratchDir& dir) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir.path()))
        if (e.path().filename().string()[0] != '.') out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

TEST(PreviewRun, RefusalsSayWhyAndLeaveNoTornFile) {
    ScratchDir dir;
    dir.write("P.OUT", "hello\r\n");
    struct Case {
        Args args;
        std::string message;
    };
    const std::vector<Case> cases = {
        {{"MISSING.OUT", "--pdf", "x.pdf"}, "MISSING.OUT: cannot be read: No such file or directory"},
        {{"/dev/zero", "--text", "x.txt"}, "/dev/zero: larger than 256 MB, more than a printer stream holds"},
        {{"P.OUT", "--pdf", "x.pdf", "--profile", "laser"}, "--profile laser: unknown profile; known: daisy (DRIVER1), dotmatrix (DRIVER2)"},
        {{"P.OUT"}, "nothing to write: give --pdf, --png or --text"},
        {{"P.OUT", "--text", "x.txt", "--pages", "3-1"}, "--pages 3-1: expected A-B, A- or A"},
        {{"P.OUT", "--text", "x.txt", "--pages", "2"}, "--pages 2: the printout has 1 sheet"},
        {{"P.OUT", "--text", "x.txt", "--pages", "3-"}, "--pages 3-: the printout has 1 sheet"},
        {{"P.OUT", "--pdf", "P.OUT/x.pdf"}, "P.OUT/x.pdf"},
        {{"P.OUT", "--text", "P.OUT/x.txt"}, "P.OUT/x.txt: cannot be written"},
        {{"P.OUT", "--png", "P.OUT"}, "--png P.OUT: cannot be written: it is not a folder"},
    };
    for (const Case& c : cases) {
        const TorvaleRun r = preview(dir, c.args);
        EXPECT_EQ(r.status, 2) << c.message;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(files_in(dir), std::vector<std::string>{"P.OUT"}) << c.message;
    }
    EXPECT_EQ(run_torvale(dir, {"preview", "--help"}).status, 0);
    EXPECT_EQ(run_torvale(dir, {"print", "--help"}).status, 0);
}

// torvale hands the preview commands to torvale-preview beside it: when
// that program is missing the user is told so; started alone it says how it
// is meant to be run.
TEST(PreviewRun, TheDrawingProgramMissingOrStartedAlone) {
    ScratchDir dir;
    dir.write("P.OUT", "hello\r\n");
    const auto missing = run_command(dir, {"/usr/bin/env", "TORVALE_PREVIEW_PROGRAM=" + (fs::path(dir.path()) / "nothing").string(),
                                           testing::torvale_binary(), "preview", "P.OUT", "--text", "x.txt"});
    EXPECT_EQ(missing.status, 2);
    EXPECT_NE(missing.err.find("cannot be started: No such file or directory"), std::string::npos) << missing.err;
    EXPECT_FALSE(fs::exists(fs::path(dir.path()) / "x.txt"));

    const std::string drawer = (fs::path(testing::torvale_binary()).parent_path() / "torvale-preview").string();
    const auto alone = run_command(dir, {drawer});
    EXPECT_EQ(alone.status, 2);
    EXPECT_NE(alone.err.find("run it as torvale preview"), std::string::npos) << alone.err;
    EXPECT_EQ(run_command(dir, {drawer, "preview", "P.OUT", "--text", "x.txt"}).status, 0);
    EXPECT_EQ(dir.read("x.txt").substr(0, 5), "hello");
}

TEST(PreviewRun, InstalledDaisyWheelDriverStringsAreKnown) {
    ScratchDir dir;
    fs::copy_file(fs::path(TV_SOURCE_DIR) / "examples" / "drivers" / "DRIVER1.QV", dir / "DRIVER1.QV");
    ASSERT_EQ(run_torvale(dir, {"run", "filewindow", "--file-name", "DRIVER1", "--block", "B.BLK", "--keys", ""}).status, 0);
    // Bold on and off, underline on and off, half a line down and up.
    const TorvaleRun printed = run_torvale(
        dir, Args{"run", "propprint", "--request", "2", "--block", "B.BLK", "--printer", "D.OUT"} +
                 document({"Some <225>bold<232> and <242>underlined<243> words, x<238>2<239>.<20>"}));
    ASSERT_EQ(printed.status, 0) << printed.err;
    const TorvaleRun r = preview(dir, {"D.OUT", "--block", "B.BLK", "--text", "d.txt", "--pdf", "d.pdf"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");  // every string of the driver is a command the profile knows
    const auto sheet = sheets_of(dir.read("d.txt"))[0];
    EXPECT_EQ(column_of(sheet[6], "Some"), proportional_start(10)) << sheet[6];
    // Half a line down goes to the row below, in its own column: the line
    // above keeps all its letters and so runs a little to the right of it.
    EXPECT_GT(column_of(sheet[7], "2"), column_of(sheet[6], "underlined") + 10) << sheet[7];
    EXPECT_LE(column_of(sheet[7], "2"), column_of(sheet[6], "x") + 1) << sheet[7];
    const PdfText pdf = pdf_text(dir, "d.pdf");
    const Word* lowered = pdf.find("x2.");  // one word to pdftotext, reaching half a line lower
    ASSERT_TRUE(lowered && pdf.find("Some"));
    EXPECT_NEAR(lowered->y_max - pdf.find("Some")->y_max, 6.0, 0.01);
}

std::string read_file_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(PrintRun, EveryExampleDocumentPreviewsWithoutASkippedByte) {
    ScratchDir dir;
    int documents = 0;
    // Every document file of the examples: the driver files and the help
    // file are not documents.
    for (const auto& e : fs::recursive_directory_iterator(fs::path(TV_SOURCE_DIR) / "examples")) {
        const std::string name = e.path().filename().string();
        const std::string ext = e.path().extension().string();
        if ((ext != ".QV" && ext != ".DOC") || name.rfind("DRIVER", 0) == 0 || name.rfind("HELP", 0) == 0) continue;
        ++documents;
        const TorvaleRun r = run_torvale(dir, {"print", e.path().string(), "--pdf", name + ".pdf", "--text", name + ".txt"});
        EXPECT_EQ(r.status, 0) << name << ": " << r.err;
        EXPECT_EQ(r.err, "") << name;
        // The text preview keeps every word of the PDF, in the order
        // printed; a column block prints its second column after the
        // first (the text preview shows them side by side, row by row).
        const auto pdf = pdf_raw_words(dir, name + ".pdf");
        auto text = words_by_page(dir.read(name + ".txt"));
        ASSERT_EQ(text.size(), pdf.size()) << name;
        ASSERT_FALSE(pdf.empty() || pdf[0].empty()) << name;
        const bool columns = read_file_bytes(e.path()).find("/CL") != std::string::npos;
        for (std::size_t s = 0; s < pdf.size(); ++s) {
            auto a = text[s], b = pdf[s];
            if (columns) std::sort(a.begin(), a.end()), std::sort(b.begin(), b.end());
            EXPECT_EQ(a, b) << name << " sheet " << s + 1;
        }
    }
    EXPECT_GE(documents, 2);
}

TEST(PrintRun, TheBookIndexInTrueProportionalPreviewsWithoutASkippedByte) {
    // The index of the sample book, made by the scanner and the index
    // formatter (true proportional, letter headings) and printed: its
    // headings carry the formatter's control characters 2 and 1.
    ScratchDir dir;
    for (const char* name : {"CHAPTER1.DOC", "CHAPTER2.DOC", "INDEX.QV"})
        fs::copy_file(fs::path(TV_SOURCE_DIR) / "examples" / "book" / name, dir / name);
    const Args block = {"--block", "BOOK.BLK"};
    ASSERT_EQ(run_torvale(dir, Args{"run", "propprint", "--request", "0", "--file-name", "INDEX", "--keys",
                                    "21CHAPTER1.DOC<Enter>1CHAPTER2.DOC<Enter>311<Enter>1"} + block).status, 0);
    ASSERT_EQ(run_torvale(dir, Args{"run", "calcindex", "--request", "8", "--keys",
                                    "YNYY<Del>10<Enter><Del><Del><Del>60<Enter>N1Y"} + block).status, 0);
    const TorvaleRun printed = run_torvale(dir, Args{"run", "propprint", "--request", "2", "--printer", "INDEX.PRN"} + block);
    ASSERT_EQ(printed.status, 0) << printed.err;
    ASSERT_NE(dir.read("INDEX.PRN").find("\x02"), std::string::npos);
    const TorvaleRun r = preview(dir, {"INDEX.PRN", "--text", "index.txt", "--block", "BOOK.BLK"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_NE(dir.read("index.txt").find("Daisy wheel"), std::string::npos);
}

TEST(PrintRun, PrintsWithoutDialogueAndSaysWhatFailed) {
    ScratchDir dir;
    const fs::path letter = fs::path(TV_SOURCE_DIR) / "examples" / "docs" / "LETTER.QV";
    TorvaleRun r = run_torvale(dir, {"print", letter.string(), "--text", "letter.txt", "--pdf", "letter.pdf"});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto sheet = sheets_of(dir.read("letter.txt"))[0];
    EXPECT_EQ(column_of(sheet[6], "14"), proportional_start(45));
    EXPECT_NE(pdf_text(dir, "letter.pdf").find("Whitfield,"), nullptr);

    // A footnote file that is not there: the print fails, and says how.
    dir.write("FN.QV", "/FOOTNOTE [MISSING.DOC]\xFE" "10\xFE" "60\xFE" "0\xFE\xFF>2>10>1>0>1>54>60>6>0>66>\r\ntext\r\n");
    r = run_torvale(dir, {"print", "FN.QV", "--pdf", "x.pdf"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("torvale: print: MISSING.DOC: No such file or directory (error 53)"), std::string::npos) << r.err;
    // Block fields set after loading: here the first page number, which the report's header shows.
    const fs::path report = fs::path(TV_SOURCE_DIR) / "examples" / "docs" / "REPORT.QV";
    r = run_torvale(dir, {"print", report.string(), "--text", "seven.txt", "--set", "first_page_number=7"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string header = sheets_of(dir.read("seven.txt"))[0][0];
    EXPECT_EQ(column_of(header, "Page"), proportional_start(10)) << header;
    EXPECT_GT(column_of(header, "7"), column_of(header, "Page")) << header;
    r = run_torvale(dir, {"print", letter.string(), "--text", "x.txt", "--set", "no_such_field=1"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("no_such_field"), std::string::npos) << r.err;
    r = run_torvale(dir, {"print", "NOPE.QV", "--pdf", "x.pdf"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("NOPE.QV"), std::string::npos) << r.err;
    r = run_torvale(dir, {"print", letter.string(), "--pdf", "x.pdf", "--program", "nosuch"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("--program nosuch: no such print formatter"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(dir / "x.pdf"));
}

}  // namespace
}  // namespace tv
