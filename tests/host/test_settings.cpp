// The settings from the environment: each documented variable, set on
// purpose, takes effect (and an option wins over it); a value that cannot be
// used is refused by every command with the variable's name and status 2.
#include <gtest/gtest.h>

#include <filesystem>

#include "host/settings.hpp"
#include "support/run_names.hpp"

namespace tv {
namespace {

namespace fs = std::filesystem;
using testing::Env;

// Runs whole commands with TORVALE_ variables in their environment and looks for the effect of
// each value in the status, the output, the screen or a file left behind. A second test gives
// unusable values to several commands and expects the same refusal from each. The last one calls
// read_settings directly, with a lambda in place of the environment. This helper puts the example
// document into the scratch folder, under another name or in a subfolder when asked, and the
// subfolder must already exist.
void sample(const ScratchDir& dir, const std::string& as = "SAMPLE.DOC") {
    fs::copy_file(testing::examples_dir() / "SAMPLE.DOC", dir / as);
}

TEST(Settings, EachVariableTakesEffect) {
    ScratchDir dir;
    sample(dir);
    fs::create_directories(dir / "a");
    fs::create_directories(dir / "b");
    fs::create_directories(dir / "c");
    fs::create_directories(dir / "data");
    // Each copy has a name found in no other folder, so a command can open it only if the variable
    // leads to the right one.
    sample(dir, "a/ON_A.DOC");
    sample(dir, "b/ON_B.DOC");
    sample(dir, "c/ON_C.DOC");
    sample(dir, "data/SHARED.DOC");
    struct Case {
        const char* what;
        Env env;
        Args args;
        int status;
        std::string out_has, err_has, file;  // on the screen or standard output / standard error; a file the run leaves
    };
    // The string space cases show the free bytes on the editor's screen: 50000 gives <43651> and
    // 60000 gives <53651>, so 6349 are in use both times and the difference is the setting alone.
    // Passing the printer limit ends run with status 5 but print with status 2, with the same
    // message. The cases share one folder, so each output file needs a name of its own.
    const std::vector<Case> cases = {
        {"block file", {"TORVALE_BLOCK=B.BLK"}, {"run", "TORVALEX", "--keys", "x"}, 0, "", "", "B.BLK"},
        {"--block wins", {"TORVALE_BLOCK=B2.BLK"}, {"run", "TORVALEX", "--keys", "x", "--block", "O.BLK"}, 0, "", "", "O.BLK"},
        {"printer", {"TORVALE_PRINTER=P.PRN"}, {"run", "propprint", "--doc", "SAMPLE.DOC", "--request", "2", "--keys", "<idle:5000>"}, 0, "", "",
         "P.PRN"},
        {"drive A", {"TORVALE_DRIVE_A=a"}, {"doc", "show", "A:ON_A.DOC"}, 0, "doc_name=A:ON_A.DOC", "", ""},
        {"drive B", {"TORVALE_DRIVE_B=b"}, {"doc", "show", "B:ON_B.DOC"}, 0, "doc_name=B:ON_B.DOC", "", ""},
        {"drive C", {"TORVALE_DRIVE_C=c"}, {"doc", "show", "C:ON_C.DOC"}, 0, "doc_name=C:ON_C.DOC", "", ""},
        {"data folder for a bare name", {"TORVALE_DATA=data"}, {"doc", "show", "SHARED.DOC"}, 0, "doc_name=SHARED.DOC", "", ""},
        {"data folder for print", {"TORVALE_DATA=data"}, {"print", "SHARED.DOC", "--text", "S.TXT"}, 0, "", "", "S.TXT"},
        {"string space", {"TORVALE_STRING_SPACE=50000"}, {"edit", "SAMPLE.DOC", "--keys", ""}, 3, "<43651>", "", ""},
        {"--string-space wins", {"TORVALE_STRING_SPACE=50000"}, {"edit", "SAMPLE.DOC", "--keys", "", "--string-space", "60000"},
         3, "<53651>", "", ""},
        {"date", {"TORVALE_DATE=12-25-1999"}, {"run", "docformat", "--request", "22", "--keys", ""}, 3, "DATE: 12-25-1999", "",
         ""},
        {"printer limit", {"TORVALE_PRINTER_LIMIT=100"}, {"run", "propprint", "--doc", "SAMPLE.DOC", "--request", "2", "--keys", "<idle:5000>x"},
         5, "", "the job passed the printer limit of 100 bytes", ""},
        {"printer limit of print", {"TORVALE_PRINTER_LIMIT=100"}, {"print", "SAMPLE.DOC", "--text", "L.TXT"}, 2, "",
         "the job passed the printer limit of 100 bytes", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TorvaleRun r = run_torvale(dir, c.args, c.env);
        EXPECT_EQ(r.status, c.status) << r.err;
        // Standard output and the screen rows are joined, so a case need not say where its text
        // appears.
        std::string shown = r.out;
        for (const auto& row : r.screen) shown += row + "\n";
        // An empty expectation is found at position 0 and so always matches, which lets a case
        // leave out the checks it does not need.
        EXPECT_NE(shown.find(c.out_has), std::string::npos) << shown;
        EXPECT_NE(r.err.find(c.err_has), std::string::npos) << r.err;
        if (!c.file.empty()) {
            EXPECT_TRUE(fs::exists(dir / c.file)) << c.file;
        }
    }
    // The variable's file must be absent as well: --block replaces TORVALE_BLOCK and does not
    // write a second block file.
    EXPECT_FALSE(fs::exists(dir / "B2.BLK"));
    // The print job that passed its limit leaves no text file behind.
    EXPECT_FALSE(fs::exists(dir / "L.TXT"));
}

TEST(Settings, AValueThatCannotBeUsedIsRefusedNamingTheVariable) {
    ScratchDir dir;
    sample(dir);
    // A plain file, so that the folder settings name something that exists but is not a folder.
    dir.write("FILE", "x");
    // The second text is searched for within standard error, so it may be just the beginning of
    // the message, as it is for -5.
    const std::vector<std::pair<std::string, std::string>> bad = {
        {"TORVALE_STRING_SPACE=abc", "TORVALE_STRING_SPACE=abc: expected a whole number of bytes from 0 to 100000000"},
        {"TORVALE_STRING_SPACE=-5", "TORVALE_STRING_SPACE=-5: expected a whole number"},
        {"TORVALE_PRINTER_LIMIT=0", "TORVALE_PRINTER_LIMIT=0: expected a whole number of bytes, at least 1"},
        {"TORVALE_DATE=13-01-2020", "TORVALE_DATE=13-01-2020: expected a date MM-DD-YYYY"},
        {"TORVALE_DRIVE_A=FILE", "TORVALE_DRIVE_A=FILE: not a folder"},
        {"TORVALE_DATA=FILE", "TORVALE_DATA=FILE: not a folder"},
        {"TORVALE_PRINTER=|", "TORVALE_PRINTER=|: expected a file, |command or a device"},
    };
    const std::vector<Args> commands = {
        {"run", "TORVALEX", "--keys", "x"},
        {"print", "SAMPLE.DOC", "--text", "X.TXT"},
        {"count", "SAMPLE.DOC"},
    };
    // Every setting is tried with every command except one pair. The prefix tested below ends in
    // "=", so TORVALE_PRINTER_LIMIT is not skipped along with TORVALE_PRINTER.
    for (const auto& [setting, message] : bad)
        for (const Args& command : commands) {
            // The printer is not a setting of print (it prints into memory).
            if (setting.rfind("TORVALE_PRINTER=", 0) == 0 && command[0] == "print") continue;
            SCOPED_TRACE(setting + " " + command[0]);
            const TorvaleRun r = run_torvale(dir, command, {setting});
            EXPECT_EQ(r.status, 2);
            EXPECT_NE(r.err.find("torvale: "), std::string::npos) << r.err;
            EXPECT_NE(r.err.find(message), std::string::npos) << r.err;
        }
    // The deliverable executables read them the same way.
    const TorvaleRun r = testing::run_command(dir, {TV_BIN_DIR "/TORVALEX", "--keys", "x"}, {"TORVALE_DATE=1999"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("TORVALE_DATE=1999: expected a date MM-DD-YYYY"), std::string::npos) << r.err;
    // An option that wins over a bad setting leaves it unread.
    EXPECT_EQ(run_torvale(dir, {"run", "TORVALEX", "--keys", "x", "--date", "01-02-2003"}, {"TORVALE_DATE=bad"}).status, 0);
}

// The reader itself, on an environment of its own: options win, the default
// printer and limit, empty variables count as unset.
TEST(Settings, ReaderDefaultsAndOptions) {
    // A null pointer stands for a variable that is not set, as with getenv, while TORVALE_DATE is
    // set but empty.
    const auto env = [](const char* name) -> const char* {
        const std::string n = name;
        if (n == "TORVALE_PRINTER") return "|lp";
        if (n == "TORVALE_DATE") return "";
        if (n == "TORVALE_STRING_SPACE") return "1234";
        return nullptr;
    };
    Settings s = read_settings({}, env);
    EXPECT_EQ(s.printer, "|lp");
    EXPECT_EQ(s.machine.string_space, 1234);
    EXPECT_EQ(s.machine.date, "");
    // The lambda has no TORVALE_PRINTER_LIMIT, so this is the default: 64 MiB, or 67108864 bytes.
    EXPECT_EQ(s.printer_limit, 64L * 1024 * 1024);
    EXPECT_TRUE(s.block_file.empty());
    SettingOptions o;
    o.printer = "OUT.PRN";
    o.string_space = "99";
    s = read_settings(o, env);
    EXPECT_EQ(s.printer, "OUT.PRN");
    // The option's 99 replaces the 1234 that the environment still offers.
    EXPECT_EQ(s.machine.string_space, 99);
    o.string_space = "1e3";
    // An unusable option is an error even though the variable holds a good 1234: the reader does
    // not fall back to it. "1e3" is refused whole, not read as 1 up to the letter.
    EXPECT_THROW(read_settings(o, env), SettingError);
}

}  // namespace
}  // namespace tv
