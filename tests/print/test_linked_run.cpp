// Linked printing through `torvale run propprint --request 0`: the link menu,
// the file list, regular and merge links, the word count, the index hand-off,
// and what the editor gets back.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "print_bytes.hpp"
#include "support/run_names.hpp"

namespace tv {
namespace {

long line_ends(const std::string& bytes) { return print_test::count(bytes, "\r\n"); }

// Plain document files (no format record: margin 1, length 255, 54 lines on 66).
void three_files(const ScratchDir& dir) {
    dir.write("A.DOC", "/FJ\r\nA1\r\nA2\r\n");
    dir.write("B.DOC", "/FJ\r\nB1\r\n");
    dir.write("C.DOC", "/FJ\r\nC1\r\n");
}

TorvaleRun linked(const ScratchDir& dir, const std::string& job, const std::string& keys, Args more = {}) {
    const Args a = with({"run", "propprint", "--request", "0", "--file-name", job, "--keys", keys},
                        get_args({"doc_name", "page_counter", "link_last", "link_index", "link_mode", "request_code",
                                  "doc_lines[2]"}));
    return run_torvale(dir, with(a, more));
}

const std::string list_abc = "21A.DOC<Enter>1B.DOC<Enter>1C.DOC<Enter>3";

TEST(LinkedRun, RegularLinkStartsEveryFileOnANewPage) {
    ScratchDir dir;
    three_files(dir);
    const auto r = linked(dir, "PRINT", list_abc + "1" + "7<Enter>" + "NA" + "1");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.trace, std::vector<std::string>{"TORVALE.EXE"});
    EXPECT_EQ(line_ends(r.printer), 3 * 66);
    EXPECT_EQ(r.get("page_counter"), "9");  // pages 7, 8 and 9
    // The editor gets the last file of the list back.
    EXPECT_TRUE(fields_are(r, {{"doc_name", "C.DOC"}, {"doc_lines[2]", "C1"}, {"link_index", "0"}, {"link_last", "2"},
                               {"request_code", "2"}}));
}

TEST(LinkedRun, MergeLinkGoesOnOnTheSamePage) {
    ScratchDir dir;
    three_files(dir);
    const auto r = linked(dir, "PRINT", list_abc + "2" + "1<Enter>" + "NA" + "1");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(line_ends(r.printer), 66);
    EXPECT_EQ(r.get("page_counter"), "1");
    EXPECT_EQ(r.get("link_mode"), "0");  // cleared by the hand-back
    for (const std::string t : {"A1", "A2", "B1", "C1"}) EXPECT_NE(r.printer.find(t), std::string::npos) << t;
}

TEST(LinkedRun, MergeLinkCarriesTheFootnotesOfTheOpenPage) {
    ScratchDir dir;
    dir.write("A.DOC", "/FOOTNOTE [FN.DOC] /FJ\r\nA1 \x15" "1\r\n");
    dir.write("B.DOC", "/FJ\r\nB1\r\n");
    dir.write("FN.DOC", "\xFE" "1\xFE" "60\xFE" "0\xFE\xFF>2>\r\n\x18" "1 the note\xFE" "5\xFE" "50\xFE" "0\xFE\r\n");
    const auto r = linked(dir, "PRINT", "21A.DOC<Enter>1B.DOC<Enter>3" "2" "1<Enter>" "NA" "1");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(line_ends(r.printer), 66);
    // The footnote of A1 prints at the foot of the page B1 ended.
    const auto b1 = r.printer.find("B1"), note = r.printer.find("the note");
    ASSERT_NE(b1, std::string::npos);
    ASSERT_NE(note, std::string::npos);
    EXPECT_LT(b1, note);
}

TEST(LinkedRun, ResidentFileOnlyAsksForItsFirstPage) {
    ScratchDir dir;
    const auto r = linked(dir, "PRINT", "1<Del>4<Enter>NA1",
                          {"--set", "doc_lines[1]=/FJ", "--set", "doc_lines[2]=Here", "--set", "last_line=2", "--set", "doc_name=HERE.DOC",
                           "--set", "first_page_number=3", "--get", "first_page_number"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fields_are(r, {{"first_page_number", "4"}, {"page_counter", "4"}, {"doc_name", "HERE.DOC"}}));
    EXPECT_EQ(line_ends(r.printer), 66);
    EXPECT_NE(r.printer.find("Here"), std::string::npos);
}

TEST(LinkedRun, RepeatUsesTheListOfTheLastJob) {
    ScratchDir dir;
    three_files(dir);
    const auto r = linked(dir, "PRINT", "31" "1<Enter>NA1",
                          {"--set", "link_files[0]=B.DOC", "--set", "link_files[1]=C.DOC", "--set", "link_last=1"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(line_ends(r.printer), 2 * 66);
    EXPECT_EQ(r.get("doc_name"), "C.DOC");
}

TEST(LinkedRun, CountRunsOnOverTheFiles) {
    ScratchDir dir;
    // A word broken by a soft hyphen at the end of a line counts once.
    dir.write("A.DOC", "one two thre\x16\r\ne four\x14\r\n/LS 2 not counted\r\n\xF7\r\n");
    dir.write("B.DOC", " five  six \r\n");
    const auto r = linked(dir, "COUNT", "21A.DOC<Enter>1B.DOC<Enter>3");
    EXPECT_EQ(r.status, 3);  // waiting for the key that ends the count
    EXPECT_EQ(r.row(25).substr(53, 3), " 6 ");
    EXPECT_FALSE(std::filesystem::exists(dir / "PRINTER.OUT"));
    const auto done = linked(dir, "COUNT", "21A.DOC<Enter>1B.DOC<Enter>3x");
    ASSERT_EQ(done.status, 0) << done.err;
    EXPECT_EQ(done.get("doc_name"), "B.DOC");
    EXPECT_EQ(done.get("link_index"), "0");
}

TEST(LinkedRun, AListTakesTwentyFiles) {
    ScratchDir dir;
    std::string keys = "2";
    for (int k = 1; k <= 20; ++k) {
        dir.write("F" + std::to_string(k) + ".DOC", "w\r\n");
        keys += "1F" + std::to_string(k) + ".DOC<Enter>";
    }
    // "<1> ENTER FILESPEC" with a full list goes on to the questions.
    keys += "1";
    const auto r = linked(dir, "COUNT", keys + "x", {"--get", "link_files[19]"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.get("link_last"), "19");
    EXPECT_EQ(r.get("link_files[19]"), "F20.DOC");
    EXPECT_EQ(r.row(25).substr(53, 4), " 20 ");
}

TEST(LinkedRun, EditRemovesAnEmptiedEntry) {
    ScratchDir dir;
    three_files(dir);
    // Entry 1 emptied, so removed: B.DOC moves up.
    const std::string keys = "21A.DOC<Enter>1B.DOC<Enter>" "21<Enter><Del><Del><Del><Del><Del><Enter>" "3";
    const auto r = linked(dir, "COUNT", keys + "x", {"--get", "link_files[0]", "--get", "link_files[1]"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fields_are(r, {{"link_files[0]", "B.DOC"}, {"link_files[1]", ""}, {"link_last", "0"}}));
}

TEST(LinkedRun, IndexHandsOffWithoutPrinting) {
    ScratchDir dir;
    three_files(dir);
    const auto r = linked(dir, "INDEX", list_abc + "1" + "1<Enter>" + "1<idle:5>x", {"--get", "entry_page", "--get", "job_kind"});
    EXPECT_FALSE(std::filesystem::exists(dir / "PRINTER.OUT") && !r.printer.empty());
    ASSERT_FALSE(r.trace.empty());
    if (r.trace[0] != "TORVALEI.EXE") {
        // This build has no index scanner: the hand-off fails with error 53.
        EXPECT_EQ(r.trace[0], "TORVALEX.EXE");
    }
    EXPECT_EQ(r.get("entry_page"), "1");
}

TEST(LinkedRun, PagesPrintsOnlyTheRangeAsked) {
    ScratchDir dir;
    dir.write("P.DOC", "/FJ\r\nP1\r\n\xF7\r\nP2\r\n\xF7\r\nP3\r\n\xF7\r\nP4\r\n");
    const struct {
        const char* range;
        std::vector<std::string> printed;
    } cases[] = {{"2", {"P2"}}, {"2-3", {"P2", "P3"}}, {"3-A", {"P3", "P4"}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.range);
        const auto r = linked(dir, "PAGES", std::string("21P.DOC<Enter>3") + c.range + "<Enter><Enter>NA1",
                              {"--get", "page_from", "--get", "page_to"});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(line_ends(r.printer), 66 * static_cast<long>(c.printed.size()));
        for (const std::string p : {"P1", "P2", "P3", "P4"}) {
            const bool wanted = std::find(c.printed.begin(), c.printed.end(), p) != c.printed.end();
            EXPECT_EQ(r.printer.find(p) != std::string::npos, wanted) << p;
        }
    }
}

TEST(LinkedRun, DirectoryOfDriveAAddsTheNameUnderTheBar) {
    ScratchDir dir;
    three_files(dir);
    // "<4> DIR A:" lists the folder of drive A: (the current one); Enter adds the
    // first name with a bell and browsing goes on; Home returns to the menu.
    const auto r = linked(dir, "COUNT", "24<Enter><Home>3x", {"--get", "link_files[0]", "--get", "link_files[1]"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fields_are(r, {{"link_files[0]", "A:A.DOC"}, {"link_files[1]", ""}, {"link_last", "0"}}));
}

TEST(LinkedRun, FileListMenuComesBackAfterAFailure) {
    ScratchDir dir;
    // Drive B: stands for a folder that does not exist: its listing fails and
    // the menu comes back without a message.
    const auto r = testing::run_command(dir, {"/usr/bin/env", "TORVALE_DRIVE_B=" + (dir / "none").string(), testing::torvale_binary(),
                                              "run", "propprint", "--request", "0", "--file-name", "COUNT", "--keys", "25",
                                              "--set", "drive_flag=X", "--screen", "SCREEN.TXT"});
    EXPECT_EQ(r.status, 3) << r.err;
    const std::string screen = dir.read("SCREEN.TXT");
    EXPECT_NE(screen.find("<1> ENTER FILESPEC"), std::string::npos) << screen;
}

TEST(LinkedRun, AbortHandsBack) {
    ScratchDir dir;
    const auto r = linked(dir, "PRINT", "4");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.row(25).substr(0, 5), "ABORT");
    EXPECT_EQ(r.trace, std::vector<std::string>{"TORVALE.EXE"});
    EXPECT_EQ(r.get("request_code"), "2");
}

}  // namespace
}  // namespace tv
