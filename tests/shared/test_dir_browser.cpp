// The directory listing in the layout the browser reads back, the short
// forms of long names, and the browser's bar, keys and callers.
#include <gtest/gtest.h>

#include <chrono>
#include <set>

#include "host/editor_defaults.hpp"
#include "shared/dir_browser.hpp"
#include "shared/dir_listing.hpp"
#include "shared/base/errors.hpp"
#include "shared/base/escapes.hpp"
#include "shared/console/scripted_backend.hpp"
#include "support/run_error.hpp"
#include "support/run_torvale.hpp"
#include "support/document_files.hpp"

namespace tv {
namespace {

namespace fs = std::filesystem;
using testing::ScratchDir;

// Drive A: is folder "a" of the scratch folder.
struct Disk {
    ScratchDir dir;
    DriveMap drives;
    explicit Disk(const std::vector<std::string>& names) {
        fs::create_directories(dir / "a");
        for (const auto& n : names) dir.write("a/" + n, "x");
        drives.drives = {dir / "a", dir / "missing", dir.path()};
    }
};

std::string row_text(const Console& c, int row, int col = 1, int n = 80) {
    std::string s;
    for (int k = col; k < col + n; ++k) s += static_cast<char>(c.cell_char(row, k));
    return s;
}

using testing::error_of;

TEST(DirectoryListing, LayoutTheBrowserReadsBack) {
    Disk disk({"LETTER.DOC", "memo.txt", "README", "A.B"});
    Console c(std::make_unique<ScriptedBackend>());
    write_directory_listing(c, list_directory(disk.drives, "A:"));
    EXPECT_EQ(row_text(c, 1, 1, 4), "A:\\ ");
    EXPECT_EQ(row_text(c, 2, 1, 66), "A       .B        LETTER  .DOC      memo    .txt      README      ");
    EXPECT_EQ(row_text(c, 3, 1, 12), std::string(12, ' '));
    EXPECT_NE(row_text(c, 3).find("4 File(s)"), std::string::npos);
    EXPECT_NE(row_text(c, 3).find(" Bytes free"), std::string::npos);

    const struct {
        const char* filespec;
        std::vector<std::string> cells;
    } cases[] = {
        {"A:*.DOC", {"LETTER  .DOC"}},
        {"a:*.TXT", {"memo    .txt"}},
        {"A:*.*", {"A       .B  ", "LETTER  .DOC", "memo    .txt", "README      "}},
        {"A:M*", {"memo    .txt"}},
        {"A:MEMO.TXT", {"memo    .txt"}},
        {"A:NOPE.TXT", {}},
    };
    for (const auto& k : cases) {
        std::vector<std::string> cells;
        for (const auto& f : list_directory(disk.drives, k.filespec).files) cells.push_back(f.cell);
        EXPECT_EQ(cells, k.cells) << k.filespec;
    }
}

TEST(DirectoryListing, FoldersDrivesAndFailures) {
    Disk disk({"TOP.TXT"});
    fs::create_directories(disk.dir / "a" / "Letters");
    disk.dir.write("a/Letters/MEMO.DOC", "x");
    for (const char* filespec : {"A:\\LETTERS", "A:\\letters\\", "A:LETTERS"}) {
        const DirectoryListing l = list_directory(disk.drives, filespec);
        ASSERT_EQ(l.files.size(), 1u) << filespec;
        EXPECT_EQ(l.files[0].name, "MEMO.DOC") << filespec;
        EXPECT_EQ(l.header.substr(0, 3), "A:\\") << filespec;
        EXPECT_NE(l.header.find("Letters)"), std::string::npos) << l.header;
    }
    EXPECT_EQ(list_directory(disk.drives, "A:\\").files.size(), 1u);  // folders are not listed
    EXPECT_EQ(error_of([&] { list_directory(disk.drives, "Q:"); }), err::device_unavailable);
    EXPECT_EQ(error_of([&] { list_directory(disk.drives, "B:"); }), err::drive_not_ready);
    EXPECT_EQ(error_of([&] { list_directory(disk.drives, "A:\\NOPE\\X*"); }), err::path_not_found);
}

TEST(DirectoryListing, ListingsLongerThanTheScreenStopAtRow23) {
    std::vector<std::string> names;
    for (int i = 0; i < 100; ++i) names.push_back("F" + std::to_string(1000 + i) + ".TXT");
    Disk disk(names);
    Console c(std::make_unique<ScriptedBackend>());
    c.locate(25, 1);
    c.write("status");
    c.locate(1, 1);
    write_directory_listing(c, list_directory(disk.drives, "A:"));
    EXPECT_EQ(row_text(c, 23, 55, 12), "F1087   .TXT");
    EXPECT_EQ(row_text(c, 24, 1, 12), std::string(12, ' '));
    EXPECT_NE(row_text(c, 24).find("100 File(s), 88 shown"), std::string::npos);
    EXPECT_EQ(row_text(c, 25, 1, 6), "status");
}

// Long names get a short form that fits the cell, reads back and opens the file.
TEST(DirectoryListing, ShortFormsOfLongNames) {
    std::vector<std::string> names = {"Quarterly report.text", "a b.txt", "archive.tar.gz", ".hidden", "LONGNAMEXX", "x.\x01"};
    for (int i = 0; i < 200; ++i) names.push_back("Long name " + std::to_string(i) + ".text");
    Disk disk(names);
    const std::vector<ListedFile> forms = listed_forms(disk.dir / "a");
    EXPECT_EQ(forms.size(), names.size() - 1);  // not ".hidden"
    std::set<std::string> cells;
    for (const auto& f : forms) {
        ASSERT_EQ(f.cell.size(), 12u);
        EXPECT_TRUE(cells.insert(f.cell).second) << f.cell;  // all different, even where the hashes meet
        const std::string built = built_file_name(f.cell, "A:", fresh_block());
        EXPECT_EQ(resolve_name(disk.drives, built), disk.dir / "a" / f.name) << f.cell;
    }
    const auto form_of = [&](const std::string& name) {
        for (const auto& f : forms)
            if (f.name == name) return f.cell;
        return std::string();
    };
    EXPECT_EQ(form_of("Quarterly report.text").substr(0, 5), "QUAR~");
    EXPECT_EQ(form_of("Quarterly report.text").substr(8), ".TEX");
    EXPECT_EQ(form_of("archive.tar.gz").substr(8), ".GZ ");
    EXPECT_EQ(form_of("LONGNAMEXX").substr(0, 5), "LONG~");
    EXPECT_EQ(form_of("LONGNAMEXX").substr(8), "    ");
    // The form depends on the name only: a new file does not change it.
    const std::string before = form_of("Quarterly report.text");
    disk.dir.write("a/Quarterly report.textile", "x");
    disk.dir.write("a/AAAA.TXT", "x");
    for (const auto& f : listed_forms(disk.dir / "a")) {
        if (f.name == "Quarterly report.text") {
            EXPECT_EQ(f.cell, before);
        }
    }
    // The short form is found ignoring case; a name that is neither real nor listed resolves as it is.
    std::string lowered = "a:" + std::string(before.begin(), before.begin() + 8) + ".tex";
    for (auto& ch : lowered) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    EXPECT_EQ(resolve_name(disk.drives, lowered), disk.dir / "a" / "Quarterly report.text");
    EXPECT_EQ(resolve_name(disk.drives, "A:NEW.DOC"), disk.dir / "a" / "NEW.DOC");
}

// A folder of more names sharing four letters and an extension than there
// are forms (lock files, numbered pictures): 4096 are listed, each form once,
// the rest not, and the listing takes no search of every form per name (it
// took minutes for 50,000 names and 5 s for these 20,000; the bound is some
// ten times a run under the sanitizers).
TEST(DirectoryListing, AGroupWithEveryFormTakenListsTheFirst4096) {
    ScratchDir dir;
    fs::create_directories(dir / "a");
    std::vector<std::string> names = {"TORV~123.LOC"};  // listed as it is, holding a form of the group
    for (int i = 0; i < 20000; ++i) names.push_back("torvale-" + std::to_string(1000000 + i) + ".lock");
    for (const auto& n : names) dir.write("a/" + n, "");
    const auto started = std::chrono::steady_clock::now();
    const std::vector<ListedFile> forms = listed_forms(dir / "a");
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(3));
    EXPECT_EQ(forms.size(), 4096u);
    std::set<std::string> cells;
    for (const auto& f : forms) EXPECT_TRUE(cells.insert(f.cell).second) << f.cell;
    EXPECT_TRUE(cells.count("TORV~123.LOC"));
}

// ---- The browser --------------------------------------------------------------

struct BrowseRun {
    BrowseResult result;
    std::vector<std::string> entered;  // file_name at each Enter
    std::vector<int> bar_attr;         // attribute of the bar cell at each Enter
    bool ran_out = false;
    std::string file_name;
};

BrowseRun browse(const Disk& disk, const BrowserCaller& caller, const std::string& filespec, const std::string& keys,
                 int enters_before_leaving = 1, Machine** keep = nullptr) {
    static std::unique_ptr<Machine> last;
    MachineSettings s;
    s.drives = disk.drives;
    last = std::make_unique<Machine>(fresh_block(), std::make_unique<ScriptedBackend>(parse_key_script(keys)),
                                     std::make_unique<Printer>(), s, nullptr);
    Machine& m = *last;
    if (keep) *keep = &m;
    m.block.file_name = filespec;
    BrowseRun r;
    int enters = 0;
    try {
        r.result = browse_directory(m, caller, [&](Machine& mm, const std::string& cell) {
            r.entered.push_back(mm.block.file_name);
            int row = 0, col = 0;  // the cell under the bar is the one with this text
            for (int rr = 1; rr <= 23 && !row; ++rr)
                for (int cc : {1, 19, 37, 55})
                    if (row_text(mm.console, rr, cc, 12) == cell && mm.console.cell_attr(rr, cc) != 0x02) {
                        row = rr;
                        col = cc;
                    }
            r.bar_attr.push_back(row ? mm.console.cell_attr(row, col) : 0x02);
            return ++enters >= enters_before_leaving ? AfterEnter::Leave : AfterEnter::KeepBrowsing;
        });
    } catch (const KeysExhausted&) {
        r.ran_out = true;
    }
    r.file_name = m.block.file_name;
    return r;
}

TEST(DirectoryBrowser, MovingTheBarAndBuildingTheName) {
    Disk disk({"A.TXT", "B.TXT", "C.TXT", "D.TXT", "E.TXT", "F"});
    const struct {
        const char* keys;
        const char* name;
    } cases[] = {
        {"<Enter>", "A:A.TXT"},
        {"<Up><Enter>", "A:A.TXT"},
        {"<Left><Enter>", "A:A.TXT"},                         // the first cell keeps the bar
        {"<Down><Enter>", "A:E.TXT"},
        {"<Down><Right><Enter>", "A:F"},                      // a cell without "." builds the name alone
        {"<Down><Left><Enter>", "A:D.TXT"},                   // to the fourth column of the row above
        {"<Down><Down><Enter>", "A:B.TXT"},                   // below the last name row: top of the next column
        {"<Down><Right><Right><Right><Right><Enter>", "A:B.TXT"},  // right from the fourth column of the last row
        {"<Right><Right><Right><Right><Enter>", "A:E.TXT"},   // past the fourth column to the next row
        {"<Down><Right><Right><Enter>", "A:"},                // an empty cell
        {"x<Esc><Enter>", "A:A.TXT"},
    };
    for (const auto& c : cases) {
        const BrowseRun r = browse(disk, browser_callers::filewindow(), "A:", c.keys);
        EXPECT_EQ(r.result.end, BrowseEnd::Entered) << c.keys;
        EXPECT_EQ(r.file_name, c.name) << c.keys;
    }
    EXPECT_EQ(browse(disk, browser_callers::filewindow(), "A:", "<Down><Right><Right><Enter>").result.cell, std::string(12, ' '));
    // Three names in one row: Down goes to the first row of the second column.
    Disk three({"LETTER.DOC", "MEMO.TXT", "X.Y"});
    EXPECT_EQ(browse(three, browser_callers::filewindow(), "A:", "<Down><Enter>").file_name, "A:MEMO.TXT");
    EXPECT_EQ(browse(three, browser_callers::filewindow(), "A:", "<Enter>").file_name, "A:LETTER.DOC");
}

TEST(DirectoryBrowser, BuildingTheFileNameFromACell) {
    SharedBlock b = fresh_block();
    const struct {
        const char* cell;
        const char* filespec;
        const char* blank;
        const char* name;
    } cases[] = {
        {"LETTER  .DOC", "A:", " ", "A:LETTER.DOC"},
        {"LETTER  .DOC", "C:*.DOC", " ", "C:LETTER.DOC"},
        {"LETTER  .DOC", "*.DOC", " ", "LETTER.DOC"},  // no drive in the filespec
        {"README      ", "A:", " ", "A:README"},
        {"A       .B  ", "A:", " ", "A:A.B  "},        // the extension is the last 4 characters
        {"AB__    .X  ", "A:", "_", "A:AB__    .X  "},  // only trailing copies of the blank_string character go
        {"AB__________", "A:", "_", "A:AB"},
        {"            ", "A:", " ", "A:"},
    };
    for (const auto& c : cases) {
        b.blank_string = c.blank;
        EXPECT_EQ(built_file_name(c.cell, c.filespec, b), c.name) << c.cell;
    }
}

TEST(DirectoryBrowser, ScreenRowsAndColours) {
    Disk disk({"LETTER.DOC", "MEMO.TXT"});
    Machine* m = nullptr;
    const BrowseRun r = browse(disk, browser_callers::filewindow(), "A:", "<Right>", 1, &m);
    EXPECT_TRUE(r.ran_out);
    const Console& c = m->console;
    EXPECT_EQ(row_text(c, 25, 1, 17), "<ENTER>= CONVERT ");
    EXPECT_EQ(row_text(c, 25, 18, 15), "A:MEMO.TXT     ");
    EXPECT_EQ(row_text(c, 25, 45, 12), "<HOME>= EXIT");
    EXPECT_EQ(c.cell_attr(25, 1), 0x70);    // 0 on back_color (7)
    EXPECT_EQ(c.cell_attr(2, 19), 0x70);    // the bar: 0 on 7
    EXPECT_EQ(c.cell_attr(2, 1), 0x02);     // the cell left behind: 2 on 0
    EXPECT_EQ(c.current_attr(), 0x02);

    const BrowseRun p = browse(disk, browser_callers::print_formatter(), "A:", "<Right>", 1, &m);
    EXPECT_EQ(row_text(m->console, 25, 1, 14), "<ENTER>= LINK ");
    EXPECT_EQ(row_text(m->console, 25, 15, 16), "A:MEMO.TXT      ");

    // Any other key writes the cell in 0 on back_color.
    MachineSettings s;
    s.drives = disk.drives;
    Machine o(fresh_block(), std::make_unique<ScriptedBackend>(parse_key_script("x")), std::make_unique<Printer>(), s, nullptr);
    o.block.back_color = 3;
    o.block.file_name = "A:";
    EXPECT_THROW(browse_directory(o, browser_callers::filewindow(), [](Machine&, const std::string&) { return AfterEnter::Leave; }),
                 KeysExhausted);
    EXPECT_EQ(o.console.cell_attr(2, 1), 0x30);
}

TEST(DirectoryBrowser, CallersEnterHomeAndPaths) {
    Disk disk({"A.TXT", "B.TXT"});
    // The print formatter acts while the bar is shown and goes on browsing.
    const BrowseRun link = browse(disk, browser_callers::print_formatter(), "A:", "<Enter><Right><Enter>", 2);
    EXPECT_EQ(link.entered, (std::vector<std::string>{"A:A.TXT", "A:B.TXT"}));
    EXPECT_EQ(link.bar_attr, (std::vector<int>{0x70, 0x70}));
    // The file window acts after the highlight is removed.
    const BrowseRun convert = browse(disk, browser_callers::filewindow(), "A:", "<Enter>");
    EXPECT_EQ(convert.bar_attr, (std::vector<int>{0x02}));

    const BrowseRun home = browse(disk, browser_callers::filewindow(), "A:", "<Right><Home>");
    EXPECT_EQ(home.result.end, BrowseEnd::Home);
    EXPECT_EQ(home.file_name, "A:");  // nothing was entered

    fs::create_directories(disk.dir / "a" / "SUB");
    disk.dir.write("a/SUB/INNER.DOC", "x");
    Machine* m = nullptr;
    const BrowseRun path = browse(disk, browser_callers::print_formatter(), "A:\\SUB", "", 1, &m);
    EXPECT_EQ(path.result.end, BrowseEnd::PathListed);
    EXPECT_EQ(row_text(m->console, 2, 1, 12), "INNER   .DOC");

    EXPECT_EQ(error_of([&] { browse(disk, browser_callers::filewindow(), "B:", "<Enter>"); }), err::drive_not_ready);
}

TEST(DirectoryBrowser, AnEmptyListingKeepsTheBarStill) {
    Disk disk({});
    const BrowseRun r = browse(disk, browser_callers::filewindow(), "A:", "<Down><Right><Left><Up><Enter>");
    EXPECT_EQ(r.result.end, BrowseEnd::Entered);
    EXPECT_EQ(r.result.cell, std::string(12, ' '));
}

}  // namespace
}  // namespace tv
