// The help menu, run whole through `torvale run helpmenu` over a help file
// whose every record names itself, so a screen shows which records it holds.
#include <gtest/gtest.h>

#include "support/run_names.hpp"

namespace tv {
namespace {

// Builds a help file of numbered 80-byte records in a scratch folder, runs the menu over it with a
// scripted string of keys, and compares the screen rows with the records expected there. A fresh
// run starts for each key string, so a test has to spell out the whole path from the menu to the
// screen it wants. Status 3 means the keys ran out while the program was still waiting, and the
// screen checked is the one it waited on.
std::string record(int n) {
    std::string r = "RECORD " + std::to_string(n);
    // Dots fill the record, so its row can't be mistaken for a blank one: "RECORD 7" is followed
    // by 72 dots.
    r.resize(80, '.');
    return r;
}

std::string help_file(int records) {
    std::string s;
    // Records are packed with no line ends, so record n starts at byte (n - 1) * 80.
    for (int n = 1; n <= records; ++n) s += record(n);
    return s;
}

constexpr const char* menu_title_row = "        ║              ║ H E L P   S C R E E N   M E N U ║            ║";

// A match at position 0 is a prefix test, so the blanks to the right of the box don't matter.
bool shows_menu(const TorvaleRun& r) { return r.row(2).rfind(menu_title_row, 0) == 0; }

// Rows 1.. hold records first..last, and the rows after them are blank.
void expect_page(const TorvaleRun& r, int first, int last, int last_row) {
    for (int n = first; n <= last; ++n) {
        // For the page that starts at 152 both branches agree: 176 - 152 + 1 = 25.
        const int row = (n == 176) ? 25 : n - first + 1;
        EXPECT_EQ(r.row(row), record(n)) << "row " << row;
    }
    // Blank rows prove that the menu or a longer page was cleared away first; with last_row 25
    // nothing is left to check.
    for (int row = last_row + 1; row <= 25; ++row) EXPECT_EQ(r.row(row), std::string(80, ' ')) << "row " << row;
}

struct Fixture {
    ScratchDir dir;
    explicit Fixture(int records = 176) { dir.write("HELP.QV", help_file(records)); }
    TorvaleRun run(const std::string& keys) const {
        return run_torvale(dir, {"run", "helpmenu", "--keys", keys, "--get", "help_menu_mode", "--get", "request_code"});
    }
};

TEST(HelpMenu, EachTopicKeyShowsItsPage) {
    struct Case {
        const char* keys;
        int first, last;
    };
    // Several topics share a page: 2, 3, E and B all open records 17 to 40, and letters work in
    // either case. No topic opens 152 to 176, which the scan test reaches.
    const Case cases[] = {
        {"1", 1, 16},    {"2", 17, 40},   {"3", 17, 40},   {"E", 17, 40},   {"e", 17, 40},  {"B", 17, 40},
        {"b", 17, 40},   {"4", 41, 60},   {"5", 41, 60},   {"6", 41, 60},   {"7", 41, 60},  {"8", 61, 80},
        {"9", 81, 103},  {"I", 104, 127}, {"i", 104, 127}, {"W", 104, 127}, {"w", 104, 127}, {"P", 128, 151},
        {"p", 128, 151},
    };
    Fixture f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        const auto r = f.run(c.keys);
        EXPECT_EQ(r.status, 3);  // waiting on the page
        expect_page(r, c.first, c.last, c.last - c.first + 1);
        EXPECT_NE(r.out.find("help_menu_mode=1"), std::string::npos);
    }
}

TEST(HelpMenu, MenuDrawnInItsColours) {
    Fixture f;
    const auto r = f.run("");
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.row(1), "        ╔══════════════╦═════════════════════════════════╦════════════╗         ");
    EXPECT_TRUE(shows_menu(r));
    EXPECT_EQ(r.row(10), "        ║  5 ▌ DELETE KEYS         ║  P ▌ IN-TEXT PRINTING COMMMANDS  ║         ");
    EXPECT_EQ(r.row(16), "        ╚═════════════════════════════════════════════════════════════╝         ");
    EXPECT_EQ(r.attr(2, 9), 6);    // box
    EXPECT_EQ(r.attr(2, 25), 2);   // title
    // Column 57 is the blank after the last title letter, already back in the box colour.
    EXPECT_EQ(r.attr(2, 57), 6);
    EXPECT_EQ(r.attr(20, 40), 6);  // cleared in 6 on 0
}

TEST(HelpMenu, KeysThatAreNotTopicsLeaveTheMenu) {
    Fixture f;
    for (const char* keys : {"X", "0", "<F1>", "<Enter>", "X0z"}) {
        const auto r = f.run(keys);
        EXPECT_EQ(r.status, 3) << keys;
        EXPECT_TRUE(shows_menu(r)) << keys;
    }
}

TEST(HelpMenu, TopicPageReturnsToTheMenu) {
    Fixture f;
    // Home on a topic page goes back to the menu like other keys; it leaves the program when
    // pressed on the menu itself.
    for (const char* keys : {"2x", "2<Home>", "8<Down>"}) EXPECT_TRUE(shows_menu(f.run(keys))) << keys;
    const auto again = f.run("2x9");
    expect_page(again, 81, 103, 23);
}

TEST(HelpMenu, ScanRunsThroughAllPagesAndEndsOnTheMenu) {
    Fixture f;
    auto r = f.run("S");
    expect_page(r, 1, 16, 16);
    EXPECT_NE(r.out.find("help_menu_mode=0"), std::string::npos);
    // The first key shows page 1 and each blank moves on by one, so three blanks give page 4,
    // seven give page 8 and an eighth returns to the menu.
    r = f.run("s   ");
    expect_page(r, 61, 80, 20);  // page 4 after three keys
    r = f.run("S       ");
    expect_page(r, 152, 176, 25);  // page 8 ends on the bottom row
    r = f.run("S        ");
    EXPECT_TRUE(shows_menu(r));
    // Home on a scanned page goes back to the menu; the next topic shows one page, then the menu.
    r = f.run("S   <Home>9");
    expect_page(r, 81, 103, 23);
    r = f.run("S   <Home>9x");
    EXPECT_TRUE(shows_menu(r));
}

TEST(HelpMenu, HomeLeavesWithTwentyTwo) {
    Fixture f;
    const auto r = f.run("2x<Home>");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "help_menu_mode=0\nrequest_code=22\n");
    EXPECT_EQ(r.trace, std::vector<std::string>{"TORVALE.EXE"});
}

TEST(HelpMenu, ShortHelpFileShowsTheMissingRowsBlank) {
    Fixture f(50);
    const auto r = f.run("4");
    // Topic 4 covers records 41 to 60, but the file stops at 50, so rows 1 to 10 are filled and
    // row 11 onwards stays blank.
    for (int n = 41; n <= 50; ++n) EXPECT_EQ(r.row(n - 40), record(n));
    for (int row = 11; row <= 25; ++row) EXPECT_EQ(r.row(row), std::string(80, ' '));
}

TEST(HelpMenu, NoHelpFileLeavesAtOnceWithoutAnErrorScreen) {
    // Fixture would write HELP.QV, so this test uses a bare folder. With no keys, a menu that
    // waited for one would end with status 3 instead of 5.
    ScratchDir dir;
    const auto r = run_torvale(dir, {"run", "helpmenu", "--keys", "", "--get", "request_code", "--get", "error_number"});
    // The editor gets control back at once; the run reports the failure.
    EXPECT_EQ(r.status, 5);
    EXPECT_EQ(r.err, "torvale: helpmenu: error 53 FILE NOT FOUND: HELP.QV: No such file or directory\n");
    EXPECT_EQ(r.out, "request_code=22\nerror_number=0\n");
    EXPECT_EQ(r.trace, std::vector<std::string>{"TORVALE.EXE"});
}

TEST(HelpMenu, LowerCaseFileNameIsFound) {
    ScratchDir dir;
    dir.write("help.qv", help_file(176));
    const auto r = run_torvale(dir, {"run", "helpmenu", "--keys", "1"});
    expect_page(r, 1, 16, 16);
}

}  // namespace
}  // namespace tv
