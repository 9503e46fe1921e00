// The file window program's other jobs run whole: convert ("U"), driver
// installation (any other name) and the envelope (request 14).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "support/run_names.hpp"

namespace tv {
namespace {

// Runs the file window program in a scratch folder and checks what it leaves behind: exit status,
// trace, screen rows, block fields and files. Callers give only the options, as the two leading
// words are put in front here. Tests write their input files first, then pass the keys to type and
// the fields to read back. Status 3 means that the keys ran out while a screen was waiting for
// one, so a run meant to end normally from the convert menu has to type 4. The envelope tests come
// through here too, by way of envelope().
TorvaleRun job(const ScratchDir& dir, Args a, const testing::Env& env = {}) {
    a.insert(a.begin(), {"run", "filewindow"});
    return run_torvale(dir, a, env);
}

std::string lines(int n, const std::string& text = "x") {
    std::string s;
    for (int i = 0; i < n; ++i) s += text + "\r\n";
    return s;
}

int count_lines(const std::string& s) {
    // Counts line feeds, so a last line without an ending is not counted.
    int n = 0;
    for (char c : s) n += c == '\n';
    return n;
}

// A sample file of the build (the example drivers, ENV.QV) copied into `d`.
void copy_example(const ScratchDir& d, const char* name) {
    // Binary mode keeps the line ends and the control bytes of the sample as they are.
    std::ifstream in(testing::examples_dir() / name, std::ios::binary);
    d.write(name, std::string(std::istreambuf_iterator<char>(in), {}));
}

// ---- convert ----

TEST(Convert, MenuConvertsTypedNameIntoParts) {
    ScratchDir d;
    // The source has 2500 lines: one with a tab and a form feed, one of control characters alone,
    // and 2498 short ones. Their characters stay far below the limit for a part, so the line count
    // alone decides where parts end.
    d.write("SRC.TXT", "tab\there\x0c" "\r\n\x01\x02\x03\r\n" + lines(2498, "short") );
    const auto r = job(d, {"--file-name", "U", "--keys", "1src.txt<Enter>4", "--get", "request_code"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.trace, std::vector<std::string>{"TORVALE"});
    EXPECT_EQ(r.get("request_code"), "2");
    const std::string a = d.read("TEMPA.QV");
    // The first 17 bytes show that control characters vanish but their line does not: 9 bytes of
    // "tabhere" with its ending, 2 of the empty line, then "short" and a carriage return.
    EXPECT_EQ(a.substr(0, 17), "tabhere\r\n\r\nshort\r");
    EXPECT_EQ(count_lines(a), 1070);
    // The line that opens a part is not counted in it, so the second part holds 1070 lines and
    // that one.
    EXPECT_EQ(count_lines(d.read("TEMPB.QV")), 1071);
    EXPECT_EQ(count_lines(d.read("TEMPC.QV")), 2500 - 1070 - 1071);  // the last line of the source included
}

TEST(Convert, MenuScreen) {
    ScratchDir d;
    const auto r = job(d, {"--file-name", "U", "--keys", ""});
    EXPECT_EQ(r.status, 3);
    // The whole row is compared, with its padding to 80 columns.
    EXPECT_EQ(r.row(25), "CONVERT:  <1> CONVERT      <2> DIR A:       <3> DIR C:       <4> EXIT           ");
    EXPECT_EQ(r.attr(25, 1), 0x70);
    // Column 12 is the digit inside <1>, which has another colour than the heading at column 1.
    EXPECT_EQ(r.attr(25, 12), 0x06);
    const auto b = job(d, {"--file-name", "U", "--keys", "", "--set", "drive_flag=1"});
    EXPECT_NE(b.row(25).find("<3> DIR B:"), std::string::npos);
    // An empty name and unknown keys bring the menu back.
    const auto e = job(d, {"--file-name", "U", "--keys", "x1<Enter>"});
    EXPECT_EQ(e.status, 3);
    EXPECT_EQ(e.row(25).substr(0, 8), "CONVERT:");
}

TEST(Convert, ConvertingAgainOverwritesTheParts) {
    ScratchDir d;
    d.write("ONE.TXT", "first version\r\n");
    d.write("TWO.TXT", "second\r\n");
    // Both conversions happen in one run. The first text is the longer one, so bytes left over
    // from it would show in the comparison.
    job(d, {"--file-name", "U", "--keys", "1one.txt<Enter>1two.txt<Enter>4"});
    EXPECT_EQ(d.read("TEMPA.QV"), "second\r\n");
}

// Parts written over the parts of an earlier conversion (of more, shorter
// lines) are byte for byte the parts of a conversion into an empty folder;
// the earlier third part stays, and nothing else is left in the folder.
TEST(Convert, PartsOverEarlierPartsAreTheSameAsIntoAnEmptyFolder) {
    ScratchDir again, fresh;
    for (const ScratchDir* d : {&again, &fresh}) d->write("LONG.TXT", lines(1500, "a longer line\twith a tab"));
    // This source makes three parts, the other only two of 1070 and 430 lines, so the third part
    // on disk must still be the one from here.
    again.write("MANY.TXT", lines(2500, "short"));
    job(again, {"--file-name", "U", "--keys", "1many.txt<Enter>1long.txt<Enter>4"});
    job(fresh, {"--file-name", "U", "--keys", "1long.txt<Enter>4"});
    for (const char* part : {"TEMPA.QV", "TEMPB.QV"}) EXPECT_EQ(again.read(part), fresh.read(part)) << part;
    EXPECT_EQ(count_lines(again.read("TEMPC.QV")), 2500 - 1070 - 1071);
    std::vector<std::string> names;
    // Leaves out the sources and the run's own files, while a stray file with .QV anywhere in its
    // name would still be listed.
    for (const auto& e : std::filesystem::directory_iterator(again.path()))
        if (e.is_regular_file() && e.path().filename().string().find(".QV") != std::string::npos)
            names.push_back(e.path().filename().string());
    // A directory iterator gives names in no fixed order.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"TEMPA.QV", "TEMPB.QV", "TEMPC.QV"}));
}

TEST(Convert, BrowsingTheDataDriveConvertsThePickedFile) {
    ScratchDir d;
    std::filesystem::create_directory(d / "cdrive");
    d.write("cdrive/PICK.TXT", "picked\x07\r\n");
    // The variable makes drive C the subfolder. 3 lists it, Enter takes its single file, and the
    // part is expected beside that file, not in the scratch folder itself.
    const auto r = job(d, {"--file-name", "U", "--keys", "3<Enter>4"}, {"TORVALE_DRIVE_C=" + (d / "cdrive").string()});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(d.read("cdrive/TEMPA.QV"), "picked\r\n");
    // Home in the listing goes back to the menu.
    const auto home = job(d, {"--file-name", "U", "--keys", "2<Home>"});
    EXPECT_EQ(home.status, 3);
    EXPECT_EQ(home.row(25).substr(0, 8), "CONVERT:");
}

TEST(Convert, FailuresGoToTheErrorScreenNamingTheWholeParts) {
    struct Case {
        const char* keys;
        const char* error;
        const char* row24;
    };
    ScratchDir d;
    d.write("EMPTY.TXT", "");
    // 1500 lines need a second part, so this source fails only after the first one has been
    // written.
    d.write("BIG.TXT", lines(1500));
    std::filesystem::create_directory(d / "TEMPB.QV");  // the second part cannot be written
    std::filesystem::create_directory(d / "FOLDER");
    // The big source has to stay last: each pass deletes TEMPA.QV, and the checks after the loop
    // read the one it leaves.
    const Case cases[] = {
        {"1missing.txt<Enter>", "53", "NO PART WRITTEN"},
        {"1empty.txt<Enter>", "62", "NO PART WRITTEN"},
        {"1folder<Enter>", "64", "NO PART WRITTEN"},
        {"1a*b<Enter>", "64", "NO PART WRITTEN"},
        {"1big.txt<Enter>", "", "PART WRITTEN: C:TEMPA.QV"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        // Without this, a part from an earlier pass could be mistaken for one written by this
        // case.
        std::filesystem::remove(d / "TEMPA.QV");
        const auto r = job(d, {"--file-name", "U", "--keys", c.keys, "--get", "error_number"});
        EXPECT_EQ(r.status, 3);  // the error screen waits for a key
        EXPECT_EQ(r.trace, std::vector<std::string>{"TORVALEX"});
        // The number is compared only where the case names one.
        if (*c.error) {
            EXPECT_EQ(r.get("error_number"), c.error);
        }
        // Only the start of the row is compared, so whatever follows the expected text is left
        // open.
        EXPECT_EQ(r.row(24).substr(0, std::string(c.row24).size()), c.row24);
        EXPECT_EQ(r.row(25).substr(0, 11), "ERROR CODE:");
    }
    // The part written whole before the failure is complete; no stray temporaries.
    EXPECT_EQ(count_lines(d.read("TEMPA.QV")), 1070);
    // Folders are no regular files, so the two made above do not appear in the list.
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(d.path()))
        if (e.is_regular_file()) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{".attrs", ".screen", ".stderr", ".stdout", ".trace", "BIG.TXT", "EMPTY.TXT", "TEMPA.QV"}));
}

// ---- driver installation ----

std::string driver_text(const std::vector<std::string>& codes, const std::string& numbers) {
    std::string s;
    // An empty code is written as a pair of quotes, so it still takes up a line of its own.
    for (const auto& c : codes) s += (c.empty() ? "\"\"" : c) + "\r\n";
    // The numbers are added as given, which lets a case end the file too early or put text among
    // them.
    return s + numbers;
}

TEST(Driver, InstallsTheExampleDrivers) {
    ScratchDir d;
    for (const char* f : {"DRIVER1.QV", "DRIVER2.QV"}) copy_example(d, f);
    auto r = job(d, {"--file-name", "DRIVER1", "--get", "code_strings[0]", "--get", "code_chars[0]", "--get", "code_chars[12]",
                     "--get", "printer_type", "--get", "reverse_feed_code", "--get", "driver_name", "--get", "request_code"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.trace, std::vector<std::string>{"TORVALE"});
    // A used entry k holds the character 225 + k, so entry 0 holds 225. Entry 12 would hold 237,
    // and the 0 expected there shows that it was not filled. driver_name keeps just what follows
    // DRIVER.
    EXPECT_TRUE(fields_are(r, {{"request_code", "10"}, {"code_strings[0]", "<27>O"}, {"code_chars[0]", "225"},
                               {"code_chars[12]", "0"}, {"printer_type", "2"}, {"reverse_feed_code", "68"},
                               {"driver_name", "1.QV"}}));
    // substr counts from 0 and attr from 1, so offset 12 and column 13 are the same place, the
    // start of the message.
    EXPECT_EQ(r.row(25).substr(12, 20), "DRIVER1.QV INSTALLED");
    EXPECT_EQ(r.attr(25, 13), 0x70);

    r = job(d, {"--file-name", "DRIVER2", "--get", "printer_bytes[0]", "--get", "print_words[1]", "--get", "printer_type",
                "--get", "code_strings[8]"});
    EXPECT_TRUE(fields_are(r, {{"printer_bytes[0]", "77"}, {"print_words[1]", "233"}, {"printer_type", "0"},
                               {"code_strings[8]", "<15>"}}));
}

TEST(Driver, BadNamesAndFilesSayNotFoundAndChangeNothing) {
    ScratchDir d;
    // One good code for each of the 22 entries, so the cases built on them go wrong in the numbers
    // that follow, after all the strings have been read.
    const std::vector<std::string> codes(22, "27.69");
    struct Case {
        const char* name;
        std::string bytes;
    };
    std::string junk;
    // Ten megabytes that repeat eight bytes: letters, a digit, separators, a line end and a lone
    // quote.
    for (int i = 0; i < (10 << 20); ++i) junk += static_cast<char>("a,9.\r\n\"x"[i % 8]);
    const Case cases[] = {
        {"DRIVER3", ""},
        {"DRIVER1", "missing"},
        {"DRIVER1", driver_text(codes, "1,2,3\r\n")},                        // ends too early
        {"DRIVER1", driver_text(codes, "1,2,x,4,0,0,0,0,0\r\n")},            // text where a number belongs
        {"DRIVER1", driver_text(codes, "1,2,300,4,0,0,0,0,0\r\n")},          // not a byte
        {"DRIVER1", driver_text({"27.999"}, "")},                           // a code that is no character
        {"DRIVER1", junk},
    };
    for (const Case& c : cases) {
        // The name is cut to 60 bytes, or a failure would print the whole junk file.
        SCOPED_TRACE(std::string(c.name) + " " + c.bytes.substr(0, 60));
        std::filesystem::remove(d / "DRIVER1.QV");
        // "missing" and an empty text both mean that no file is written; the line above has
        // removed the one from the previous case.
        if (c.bytes != "missing" && !c.bytes.empty()) d.write("DRIVER1.QV", c.bytes);
        // printer_type starts at 7 so that an untouched field can be told from one reset to 0. The
        // bad files with 22 good codes also show that strings already read are not kept when a
        // later number fails.
        const auto r = job(d, {"--file-name", c.name, "--set", "printer_type=7", "--get", "request_code", "--get",
                               "code_strings[0]", "--get", "printer_bytes[0]", "--get", "printer_type", "--get", "code_chars[0]"});
        // An unknown name is no failure; a file that cannot be used ends the job on one.
        EXPECT_EQ(r.status, std::string(c.name) == "DRIVER3" ? 0 : 5);
        EXPECT_EQ(r.trace, std::vector<std::string>{"TORVALE"});
        // The request code is the same as after a successful installation, so the message and its
        // colour tell the two apart.
        EXPECT_EQ(r.get("request_code"), "10");
        EXPECT_EQ(r.row(25).substr(12, 9), "NOT FOUND");
        EXPECT_EQ(r.attr(25, 13), 0x04);
        EXPECT_TRUE(fields_are(r, {{"code_strings[0]", ""}, {"printer_bytes[0]", "0"}, {"printer_type", "7"},
                                   {"code_chars[0]", "0"}}));
    }
}

TEST(Driver, InstalledStringsArePrinted) {
    ScratchDir d;
    for (const char* f : {"DRIVER1.QV", "DRIVER2.QV"}) copy_example(d, f);
    struct Case {
        const char* driver;
        std::string bold_on, bold_off, underline_on;
    };
    // The three strings belong to characters 225, 232 and 242. A literal such as "\x1b" "E" is
    // split because E is a hex digit and would otherwise be read as part of the escape.
    const Case cases[] = {
        {"DRIVER1", "\x1b" "O", "\x1b&", "\x1b" "E"},
        {"DRIVER2", "\x1b" "E", "\x1b" "F", "\xf2"},  // the dot-matrix driver leaves 242 to the plain print passes
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.driver);
        // The block carries the installed strings into the print run, so each driver has to begin
        // without the last one's.
        std::filesystem::remove(d / "B.BLK");
        const auto install = job(d, {"--file-name", c.driver, "--block", "B.BLK"});
        ASSERT_EQ(install.status, 0);
        const auto print = run_torvale(
            d, {"run", "propprint", "--block", "B.BLK", "--request", "2", "--set", "doc_lines[1]=a<225>bold<232> <242>u",
                "--set", "line_attr[1][0]=10", "--set", "line_attr[1][1]=60", "--set", "last_line=1"});
        ASSERT_EQ(print.status, 0) << print.err;
        EXPECT_NE(print.printer.find(c.bold_on), std::string::npos);
        EXPECT_NE(print.printer.find(c.bold_off), std::string::npos);
        EXPECT_NE(print.printer.find(c.underline_on), std::string::npos);
        EXPECT_EQ(print.printer.find('\xe1'), std::string::npos);  // 225 itself is never sent
        EXPECT_EQ(print.printer.find('\xe8'), std::string::npos);  // nor 232
    }
}

// ---- envelope ----

// The envelope document after request 14 on a document of `doc` lines.
TorvaleRun envelope(const ScratchDir& d, const std::vector<std::string>& doc, Args more = {}) {
    // Document lines count from 1, so doc[0] is set as doc_lines[1], and last_line is the number
    // of lines given.
    Args a{"--request", "14", "--set", "last_line=" + std::to_string(doc.size())};
    for (std::size_t i = 0; i < doc.size(); ++i) a.insert(a.end(), {"--set", "doc_lines[" + std::to_string(i + 1) + "]=" + doc[i]});
    // Reads 13 lines back, one more than the 12 that the finished envelope is expected to have.
    for (int i = 1; i <= 13; ++i) a.insert(a.end(), {"--get", "doc_lines[" + std::to_string(i) + "]"});
    a = with(a, get_args({"last_line", "request_code", "doc_name", "line_attr[6][0]", "line_attr[6][1]", "merge_values[0]"}));
    return job(d, with(a, more));
}

// Each test gets a new folder with its own copy of the template, so one test may delete or
// overwrite it without touching the others.
struct EnvFixture : ::testing::Test {
    ScratchDir d;
    void SetUp() override { copy_example(d, "ENV.QV"); }
};

TEST_F(EnvFixture, TwoAddressLinesThenACommand) {
    // The address is what stands between /ENV and the next command: two lines here, while the text
    // before /ENV and from /PA on is not carried over.
    const auto r = envelope(d, {"Dear Sir", "/ENV", "Jane Doe", "1 Main St", "/PA", "Body"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.trace, std::vector<std::string>{"TORVALE.EXE"});
    EXPECT_TRUE(fields_are(r, {{"request_code", "2"}, {"doc_name", "ENV.QV"}, {"doc_lines[1]", "YOUR NAME"},
                               {"doc_lines[6]", "Jane Doe"}, {"doc_lines[7]", "1 Main St"}}));
    for (int i = 8; i <= 11; ++i) EXPECT_EQ(r.get("doc_lines[" + std::to_string(i) + "]"), "") << i;
    EXPECT_TRUE(fields_are(r, {{"line_attr[6][0]", "35"}, {"line_attr[6][1]", "45"}, {"doc_lines[12]", "<20>"},
                               {"last_line", "12"}, {"merge_values[0]", ""}}));
}

TEST_F(EnvFixture, LongLinesCutAndThePrintMark) {
    const std::string sixty(60, 'n');
    // The address line is cut from 60 to 45 characters. "more" stands after the mark and so must
    // not turn up as the second address line.
    const auto r = envelope(d, {"/ENV", sixty, "<20>", "more", "/PS"});
    EXPECT_EQ(r.get("doc_lines[6]"), std::string(45, 'n'));
    EXPECT_EQ(r.get("doc_lines[7]"), "");  // the paragraph mark ended the address
    EXPECT_EQ(r.get("doc_lines[12]"), "/PS");
}

TEST_F(EnvFixture, MergeValuesFillTheLinesNotCollected) {
    const auto r = envelope(d, {"/ENV", "Only line", "/X"}, {"--set", "merge_values[1]=From merge"});
    EXPECT_EQ(r.get("doc_lines[6]"), "Only line");
    EXPECT_EQ(r.get("doc_lines[7]"), "From merge");
}

TEST_F(EnvFixture, NoEnvOrNoTemplateLeavesTheDocument) {
    // Without /ENV the job still ends normally and asks for request 2, with the document as it
    // was.
    auto r = envelope(d, {"Dear Sir", "Body"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.get("request_code"), "2");
    EXPECT_EQ(r.get("doc_lines[1]"), "Dear Sir");
    EXPECT_EQ(r.get("last_line"), "2");
    std::filesystem::remove(d / "ENV.QV");
    // The template is missing although /ENV was found, so the document must not have been changed
    // before the template was read.
    r = envelope(d, {"/ENV", "Jane"});
    EXPECT_EQ(r.status, 5);  // the job ended on the missing template
    EXPECT_NE(r.err.find("53"), std::string::npos);
    EXPECT_TRUE(fields_are(r, {{"request_code", "2"}, {"doc_lines[1]", "/ENV"}, {"doc_lines[2]", "Jane"},
                               {"last_line", "2"}}));
}

TEST_F(EnvFixture, ShortTemplateStillGetsTheAddress) {
    d.write("ENV.QV", "top\r\n");
    const auto r = envelope(d, {"/ENV", "Jane"});
    EXPECT_TRUE(fields_are(r, {{"doc_lines[1]", "top"}, {"doc_lines[6]", "Jane"}, {"last_line", "12"},
                               {"doc_lines[12]", "<20>"}}));
}

}  // namespace
}  // namespace tv
