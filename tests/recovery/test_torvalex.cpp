// The error-recovery screen, run whole through `torvale run TORVALEX`.
#include <gtest/gtest.h>

#include "support/run_torvale.hpp"

namespace tv {
namespace {

using testing::run_torvale;
using testing::ScratchDir;

// Screen rows are compared at their full 80 columns, so leftovers after a message would fail the
// test.
std::string padded(std::string s) {
    s.resize(80, ' ');
    return s;
}

// doc_takes_source tells which name survives. The two names end up equal: true copies source_name
// into doc_name, false copies doc_name into source_name.
struct Case {
    int error;
    std::string message;
    bool doc_takes_source;
};

TEST(Torvalex, EveryMessageReturnCodeAndDocumentName) {
    // Codes 5, 0, 23 and 62 have no message of their own and get the general one.
    const Case cases[] = {
        {7, "OUT OF MEMORY ", true},
        {14, "OUT OF STRING SPACE ", true},
        {24, "DEVICE TIMEOUT - CHECK PRINTER ", false},
        {25, "DEVICE FAULT ", false},
        {27, "OUT OF PAPER ", false},
        {53, "FILE NOT FOUND: B:MEMO.DOC ", false},
        {61, "DISK FULL ", false},
        {64, "BAD FILE NAME: B:MEMO.DOC ", false},
        {67, "DIRECTORY ENTRIES FULL ", false},
        {68, "DEVICE UNAVAILABLE ", false},
        {70, "DISK WRITE PROTECTED ", false},
        {71, "DISK NOT READY - CHECK DRIVE DOOR ", false},
        {72, "DISK MEDIA ERROR ", false},
        {5, "PRESS ENTER TO RECOVER ", true},
        {0, "PRESS ENTER TO RECOVER ", true},
        {23, "PRESS ENTER TO RECOVER ", true},
        {62, "PRESS ENTER TO RECOVER ", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("error " + std::to_string(c.error));
        ScratchDir dir;
        // The document and source names differ, so that the direction of the copy shows
        // afterwards.
        const auto r = run_torvale(dir, {"run", "TORVALEX", "--set", "error_number=" + std::to_string(c.error),
                                         "--file-name", "B:MEMO.DOC", "--set", "doc_name=LETTER.DOC", "--set",
                                         "source_name=LOADING.DOC", "--request", "1", "--keys", "<Enter>", "--get",
                                         "request_code", "--get", "doc_name", "--get", "source_name"});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.row(25), padded("ERROR CODE: " + std::to_string(c.error) + "  -  " + c.message));
        // The boundary lies between 23 and 24: 23 hands back 100, 24 hands back 2. It is
        // independent of the name rule, as 62 returns 2 and still takes the source name.
        EXPECT_EQ(r.get("request_code"), c.error < 24 ? "100" : "2");
        const std::string kept = c.doc_takes_source ? "LOADING.DOC" : "LETTER.DOC";
        EXPECT_EQ(r.get("doc_name"), kept);
        EXPECT_EQ(r.get("source_name"), kept);
        EXPECT_EQ(r.trace, std::vector<std::string>{"TORVALE.EXE"});
    }
}

TEST(Torvalex, ColoursAndBlankedRows) {
    ScratchDir dir;
    std::vector<std::string> args{"run", "TORVALEX", "--set", "error_number=61", "--set", "back_color=3", "--keys", "<Down>"};
    // Something on the rows above, as the failing program left them.
    for (int i = 0; i < 4; ++i) args.insert(args.end(), {"--set", "doc_lines[1]=x"});
    const auto r = run_torvale(dir, args);
    ASSERT_EQ(r.status, 0) << r.err;
    // "ERROR CODE:" is 11 characters long, so the editor's colours end at column 11 and the red
    // begins with the blank in column 12. 0x30 is background 3 with foreground 0.
    EXPECT_EQ(r.attr(25, 1), 0x30);   // "ERROR CODE:" black on the editor's background
    EXPECT_EQ(r.attr(25, 11), 0x30);
    EXPECT_EQ(r.attr(25, 12), 0x04);  // number and message red on black
    EXPECT_EQ(r.attr(25, 26), 0x04);
    // The message for 61 ends at column 29, so column 80 shows the colour the row was cleared
    // with.
    EXPECT_EQ(r.attr(25, 80), 0x30);  // the rest of the cleared row
    EXPECT_EQ(r.row(23), padded(""));
    EXPECT_EQ(r.row(24), padded(""));
    // Rows 23 and 24 are blanked in green on black, whatever back_color is.
    EXPECT_EQ(r.attr(23, 1), 0x02);
    EXPECT_EQ(r.attr(24, 80), 0x02);
}

TEST(Torvalex, EmptyAndOverlongFileNames) {
    ScratchDir dir;
    // No file name is given, so nothing but blanks follows the colon.
    auto r = run_torvale(dir, {"run", "TORVALEX", "--set", "error_number=53", "--keys", "x"});
    EXPECT_EQ(r.row(25), padded("ERROR CODE: 53  -  FILE NOT FOUND:  "));
    // A message running past column 80 of the last row is cut there; nothing scrolls.
    const std::string name(100, 'N');
    r = run_torvale(dir, {"run", "TORVALEX", "--set", "error_number=64", "--file-name", name, "--keys", "x"});
    ASSERT_EQ(r.status, 0);
    // The text before the name takes 34 columns, which leaves room for 46 of the 100 letters.
    EXPECT_EQ(r.row(25), ("ERROR CODE: 64  -  BAD FILE NAME: " + name).substr(0, 80));
    // A wrap or scroll in the last column would have pushed part of row 25 up into this row.
    EXPECT_EQ(r.row(24), padded(""));
}

TEST(Torvalex, IndexScannerFailureGoesBackToTheScanner) {
    // The index scanner finishes what it had collected and hands back.
    ScratchDir dir;
    // Request 75 marks the index scanner as the program that failed. The trace then names
    // TORVALEI.EXE before TORVALE.EXE, where the other requests tested go straight to TORVALE.EXE.
    const auto r = run_torvale(dir, {"run", "TORVALEX", "--request", "75", "--set", "error_number=53", "--keys", "<Enter>",
                                     "--get", "request_code"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.get("request_code"), "2");
    EXPECT_EQ(r.trace, (std::vector<std::string>{"TORVALEI.EXE", "TORVALE.EXE"}));
}

TEST(Torvalex, WaitsForAnyKey) {
    ScratchDir dir;
    // A fresh run for each key, so no earlier key can have dismissed the screen.
    for (const char* k : {"<Up>", "<F10>", "<Esc>", " ", "<Home>"}) {
        const auto r = run_torvale(dir, {"run", "TORVALEX", "--keys", k});
        EXPECT_EQ(r.status, 0) << k;
    }
    // An empty key list leaves the program waiting; that ends with status 3 instead of 0, and the
    // message must still be on row 25.
    const auto waiting = run_torvale(dir, {"run", "TORVALEX", "--set", "error_number=25", "--keys", ""});
    EXPECT_EQ(waiting.status, 3);  // still showing the error when the keys ran out
    EXPECT_EQ(waiting.row(25), padded("ERROR CODE: 25  -  DEVICE FAULT "));
}

TEST(Torvalex, TheDeliverableRunsOnItsBlockFile) {
    ScratchDir dir;
    // Run first to leave TORVALE.BLK in the scratch directory; the second command uses the same
    // directory.
    ASSERT_EQ(run_torvale(dir, {"run", "TORVALEX", "--block", "TORVALE.BLK", "--set", "error_number=27", "--keys", "x"}).status, 0);
    // The new error number replaces the 27 of the first run, which would hand back 2. The 100
    // shows that 7 was the one acted on.
    const auto r = testing::run_command(dir, {std::string(TV_BIN_DIR) + "/TORVALEX", "--keys", "x", "--get", "request_code",
                                              "--set", "error_number=7"});
    EXPECT_EQ(r.status, 0) << r.err;
    // The whole output is compared, so the screen must not be mixed into what --get prints.
    EXPECT_EQ(r.out, "request_code=100\n");
}

}  // namespace
}  // namespace tv
