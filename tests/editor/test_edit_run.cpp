// The stand-in editor driven whole through `torvale edit --keys ...`: typing
// a paragraph that wraps, saving and reloading, printing compared with
// `torvale run propprint`, the calculator's insert, the block functions,
// tools that fail, saves that fail and leaving with unsaved changes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <sys/stat.h>
#include <unistd.h>

#include "support/run_names.hpp"

namespace tv {
namespace {

namespace fs = std::filesystem;

const std::string paragraph =
    "Dear reader, this paragraph is long enough to wrap over two lines of sixty columns.";

TEST(EditRun, TypingWrapsAtTheLineLengthAndASaveReloadsByteForByte) {
    ScratchDir dir;
    auto r = run_torvale(dir, {"edit", "NEW.DOC", "--keys", paragraph + "<Enter>Bye<F10><Ctrl-Q>", "--get", "doc_lines[1]",
                               "--get", "doc_lines[2]", "--get", "doc_lines[3]", "--get", "last_line"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fields_are(r, {{"doc_lines[1]", "Dear reader, this paragraph is long enough to wrap over two"},
                               {"doc_lines[2]", "lines of sixty columns.<20>"}, {"doc_lines[3]", "Bye"},
                               {"last_line", "3"}}));
    // Each line from its left margin (10): nine blanks first.
    EXPECT_EQ(r.row(1).substr(0, 21), "         Dear reader,");
    EXPECT_TRUE(has(r.row(25), "SAVED NEW.DOC")) << r.row(25);
    EXPECT_FALSE(fs::exists(dir / "NEW.BAK"));
    const std::string saved = dir.read("NEW.DOC");

    // Opened again and saved without a change: the same bytes, the old version as the .BAK.
    r = run_torvale(dir, {"edit", "NEW.DOC", "--keys", "<F10><Ctrl-Q>"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(dir.read("NEW.DOC"), saved);
    EXPECT_EQ(dir.read("NEW.BAK"), saved);
    EXPECT_TRUE(has(r.row(25), "THE OLD VERSION IS NEW.BAK")) << r.row(25);
    EXPECT_TRUE(has(r.row(1), "Dear reader"));
}

TEST(EditRun, PrintingFromTheEditorSendsTheBytesPropprintSendsForTheSavedDocument) {
    ScratchDir dir;
    auto r = run_torvale(dir, {"edit", "A.DOC", "--keys", paragraph + "<Enter>Yours<F10><F9>p<idle:50><Ctrl-Q>", "--printer", "ED.OUT"});
    // (The print formatter looks at the keyboard before each line: the idle reads give it no key.)
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(r.trace, (std::vector<std::string>{"TORVALE.EXE"}));
    const auto p = run_torvale(dir, {"run", "propprint", "--request", "2", "--doc", "A.DOC", "--printer", "RUN.OUT"});
    ASSERT_EQ(p.status, 0) << p.err;
    const std::string printed = dir.read("ED.OUT");
    EXPECT_FALSE(printed.empty());
    EXPECT_EQ(printed, dir.read("RUN.OUT"));
    EXPECT_TRUE(has(printed, "Y\x1b\x1f"));  // letter by letter, each with its width
}

TEST(EditRun, TheCalculatorsResultGoesIntoTheDocument) {
    ScratchDir dir;
    std::string up;
    for (int i = 0; i < 13; ++i) up += "<Up>";  // from the display row to row 1
    const auto r = run_torvale(dir, {"edit", "C.DOC", "--keys", "Total: <F4>12+30=" + up + "<Ins><Home><F10><Ctrl-Q>",
                                     "--get", "doc_lines[1]"});
    ASSERT_EQ(r.status, 0) << r.err;
    // The calculator's cursor stood at column 28 of row 14: the number goes
    // in at column 28 of row 1, text position 19 of line 1.
    EXPECT_EQ(r.get("doc_lines[1]"), "Total:             42 ");
    EXPECT_EQ(r.row(1).substr(0, 30), "         Total:             42");
    EXPECT_TRUE(has(r.row(25), "SAVED C.DOC"));
}

TEST(EditRun, AParagraphTypedMarkedAndJustifiedFillsItsLines) {
    ScratchDir dir;
    const auto r = run_torvale(dir, {"edit", "J.DOC", "--keys", paragraph + "<Up><F3><Down><F3><F8>j<Ctrl-Q>n", "--get",
                                     "doc_lines[1]", "--get", "block_last", "--get", "range_end", "--get",
                                     "request_code", "--get", "function_code"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.trace, (std::vector<std::string>{"TORVALE.EXE"}));
    EXPECT_EQ(r.get("request_code"), "20");
    EXPECT_EQ(r.get("range_end"), "2");
    EXPECT_EQ(r.get("function_code"), "0");
    // The first line widened to its full length of 60 by a doubled blank.
    EXPECT_EQ(r.get("doc_lines[1]"), "Dear reader, this paragraph  is long enough to wrap over two");
    EXPECT_TRUE(has(r.row(1), "paragraph  is long"));
}

TEST(EditRun, APrinterFaultComesBackWithTheDocumentAsItWas) {
    ScratchDir dir;
    const auto r = run_torvale(dir, {"edit", "F.DOC", "--keys", "kept text<F9>p<Enter><Ctrl-Q>n", "--printer-fault",
                                     "paper@5", "--get", "doc_lines[1]", "--get", "last_line"});
    EXPECT_EQ(r.status, 5) << r.err;  // a failure ended a job during the run
    EXPECT_EQ(r.trace, (std::vector<std::string>{"TORVALEX.EXE", "TORVALE.EXE"}));
    EXPECT_EQ(r.get("doc_lines[1]"), "kept text");
    EXPECT_EQ(r.get("last_line"), "1");
    EXPECT_TRUE(has(r.err, "error 27"));
    EXPECT_FALSE(fs::exists(dir / "F.DOC"));
}

TEST(EditRun, AFailedToolsMessageStaysOnRow25) {
    ScratchDir dir;
    const auto r = run_torvale(dir, {"edit", "F.DOC", "--keys", "kept text<F9>p<Enter>", "--printer-fault", "paper@5"});
    EXPECT_EQ(r.status, 3);
    EXPECT_TRUE(has(r.row(25), "PRINT ONCE FAILED: ERROR 27 OUT OF PAPER - THE DOCUMENT IS AS BEFORE")) << r.row(25);
    EXPECT_TRUE(has(r.row(1), "kept text"));
}

TEST(EditRun, ASaveThatCannotReplaceTheBackupLeavesBothFilesAsTheyWere) {
    ScratchDir dir;
    dir.write("K.DOC", "old text\r\n");
    fs::create_directory(dir / "K.BAK");  // a folder where the backup would go
    const auto r = run_torvale(dir, {"edit", "K.DOC", "--keys", "new <F10>"});
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(dir.read("K.DOC"), "old text\r\n");
    EXPECT_TRUE(fs::is_directory(dir / "K.BAK"));
    EXPECT_TRUE(has(r.row(25), "NOT SAVED: K.DOC")) << r.row(25);
    EXPECT_TRUE(has(r.row(25), "OLD FILES ARE AS THEY WERE")) << r.row(25);
    for (const auto& e : fs::directory_iterator(dir.path()))
        EXPECT_FALSE(e.path().filename().string().starts_with(".K.DOC")) << "a temporary was left: " << e.path();
}

TEST(EditRun, ASaveIntoAReadOnlyFolderLeavesTheFileAndTheBackup) {
    ScratchDir dir;
    fs::create_directory(dir / "ro");
    dir.write("ro/R.DOC", "old text\r\n");
    dir.write("ro/R.BAK", "older text\r\n");
    ::chmod(dir.path().c_str(), 0777);
    ::chmod((dir / "ro").c_str(), 0555);
    std::vector<std::string> argv;
    if (::geteuid() == 0) {
        // Root writes everywhere: the editor runs as an ordinary user.
        if (::access("/usr/bin/setpriv", X_OK) != 0) GTEST_SKIP() << "root without setpriv";
        argv = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
    }
    for (const char* a : {"edit", "ro/R.DOC", "--keys", "new <F10>", "--screen", "SCREEN.TXT"}) argv.emplace_back(a);
    argv.insert(argv.begin() + (argv[0] == "edit" ? 0 : 4), testing::torvale_binary());
    const auto r = testing::run_command(dir, argv);
    ::chmod((dir / "ro").c_str(), 0755);
    EXPECT_EQ(r.status, 3) << r.err;
    EXPECT_EQ(dir.read("ro/R.DOC"), "old text\r\n");
    EXPECT_EQ(dir.read("ro/R.BAK"), "older text\r\n");
    const std::string screen = dir.read("SCREEN.TXT");
    EXPECT_TRUE(has(screen, "NOT SAVED: ro/R.DOC - ERROR 70")) << screen;
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "ro"), fs::directory_iterator()), 2);
}

TEST(EditRun, LeavingWithUnsavedChangesAsksFirst) {
    ScratchDir dir;
    // Esc stays in the editor.
    auto r = run_torvale(dir, {"edit", "Q.DOC", "--keys", "text<Ctrl-Q>"});
    EXPECT_EQ(r.status, 3);
    EXPECT_TRUE(has(r.row(25), "SAVE THE CHANGES TO Q.DOC?")) << r.row(25);
    r = run_torvale(dir, {"edit", "Q.DOC", "--keys", "text<Ctrl-Q><Esc>more"});
    EXPECT_EQ(r.status, 3);
    EXPECT_TRUE(has(r.row(1), "textmore"));
    // N leaves without saving; Y saves, then leaves.
    r = run_torvale(dir, {"edit", "Q.DOC", "--keys", "text<Ctrl-Q>n"});
    EXPECT_EQ(r.status, 0);
    EXPECT_FALSE(fs::exists(dir / "Q.DOC"));
    r = run_torvale(dir, {"edit", "Q.DOC", "--keys", "text<Ctrl-Q>y"});
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(has(dir.read("Q.DOC"), "text"));
    // Nothing changed: leaves at once.
    r = run_torvale(dir, {"edit", "Q.DOC", "--keys", "<Down><Ctrl-Q>"});
    EXPECT_EQ(r.status, 0);
}

TEST(EditRun, AnEnvelopeIsShownUnderItsNewNameAndSavedOnlyWhenAsked) {
    ScratchDir dir;
    fs::copy_file(testing::examples_dir() / "ENV.QV", dir / "ENV.QV");
    dir.write("L.DOC", "/ENV\x14\r\nMr A. Reader\x14\r\n1 Main Street\x14\r\n");
    const std::string template_bytes = dir.read("ENV.QV");
    const auto r = run_torvale(dir, {"edit", "L.DOC", "--keys", "<F9>e<Ctrl-Q>n", "--get", "doc_name"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.get("doc_name"), "ENV.QV");
    EXPECT_EQ(dir.read("ENV.QV"), template_bytes);
    const auto shown = run_torvale(dir, {"edit", "L.DOC", "--keys", "<F9>e"});
    EXPECT_TRUE(has(shown.row(25), "NOW NAMED ENV.QV - F10 SAVES IT")) << shown.row(25);
    bool address = false;
    for (const auto& row : shown.screen) address = address || has(row, "Mr A. Reader");
    EXPECT_TRUE(address);
}

// Each field of the status row keeps its own columns at 80 columns: a long
// name is shortened with "..." in front and never meets the next field.
TEST(EditRun, TheStatusRowShowsModeNameMarginsSpaceLineAndColumn) {
    ScratchDir dir;
    const auto r = run_torvale(dir, {"edit", "S.DOC", "--keys", "a<Enter>bc<Ins>"});
    EXPECT_EQ(r.status, 3);
    const std::string row = r.row(25);
    EXPECT_EQ(row.substr(0, 5), "EDIT ");
    EXPECT_EQ(row.substr(11, 6), "S.DOC*");
    EXPECT_EQ(row.substr(34, 7), "F1=KEYS");
    EXPECT_EQ(row.substr(42, 9), "[ 10  60]");
    EXPECT_TRUE(row.ends_with("Ln 2 Col 3")) << row;
    const std::string long_name = "a-folder/with-a-long-name/CORRESPONDENCE.DOC";
    fs::create_directories(dir / "a-folder/with-a-long-name");
    const auto i = run_torvale(dir, {"edit", long_name, "--keys", "a"});
    const std::string irow = i.row(25);
    EXPECT_EQ(irow.substr(0, 7), "INSERT ");
    EXPECT_EQ(irow.substr(11, 23), "...CORRESPONDENCE.DOC* ") << irow;
    EXPECT_EQ(irow.substr(34, 7), "F1=KEYS") << irow;
}

TEST(EditRun, AFileThatCannotBeReadIsRefused) {
    ScratchDir dir;
    dir.write("BAD.DOC", "text\xFE" "1\xFE\r\n");
    const auto r = run_torvale(dir, {"edit", "BAD.DOC", "--keys", "<Ctrl-Q>"});
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(has(r.err, "BAD.DOC"));
}

TEST(EditRun, ThePreviewDrawsTheLastPrintJobAsAPdf) {
    testing::ScratchDir dir;
    auto r = testing::run_torvale(dir, {"edit", "P.DOC", "--keys", "Hello there<F9>v"});
    EXPECT_NE(r.row(25).find("NOTHING HAS BEEN PRINTED YET"), std::string::npos) << r.row(25);
    r = testing::run_torvale(dir, {"edit", "P.DOC", "--keys", "Hello there<F9>p<idle:20><F9>v"});
    EXPECT_NE(r.row(25).find("PREVIEW OF THE LAST PRINT JOB: PRINTOUT.PDF (1 PAGE)"), std::string::npos) << r.row(25);
    EXPECT_EQ(dir.read("PRINTOUT.PDF").substr(0, 5), "%PDF-");
}

// The letters of a printer stream in order, without the width codes between them.
std::string letters_of(const std::string& stream) {
    std::string out;
    for (char c : stream)
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) out += c;
    return out;
}

TEST(EditRun, TheMailMergePrintsOneLetterARecordFromTheDataFileChosenOnRow25) {
    testing::ScratchDir dir;
    dir.write("DATA.TXT", ",Alice,\r\n,Bob,\r\n");
    // Saved first (the merge reads the document from disk); data file, field
    // names, no condition, no pause, all pages.
    const auto r = testing::run_torvale(dir, {"edit", "FORM.DOC", "--keys",
                                              "Dear [name],<F10><F9>mDATA.TXT<Enter>name<Enter><Enter>NA<idle:300><Ctrl-Q>",
                                              "--get", "merge_names[0]", "--get", "doc_lines[1]"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.get("merge_names[0]"), "[name]");
    EXPECT_EQ(r.get("doc_lines[1]"), "Dear [name],");
    EXPECT_EQ(letters_of(r.printer), "DearAliceDearBob");
}

TEST(EditRun, AnIndexJobHandsBackTheEntriesUnderTheirOwnNameAndTheFormatterSetsThem) {
    testing::ScratchDir dir;
    dir.write("B.DOC", "/FJ\r\nbeta line\r\n\xF7\r\n");  // page 1, ends by a page break
    dir.write("C.DOC", "/FJ\r\ngamma line\r\n");         // page 2
    dir.write("INDEX.QV", "beta\r\ngamma\r\n");
    // The file list, a regular link from page 1, proceed; then the formatter:
    // FIXIT, no sort-only, fixed pitch, line length 40, dots, no headings.
    const std::string index = "<F9>x21B.DOC<Enter>1C.DOC<Enter>311<Enter>1<idle:50>";
    const std::string format = "<F9>fYNNY<Enter><Del><Del><Del>40<Enter>N1N";
    auto r = testing::run_torvale(dir, {"edit", "MY.DOC", "--keys", "mine<F10>" + index, "--get", "doc_name", "--get",
                                        "doc_lines[1]", "--get", "doc_lines[2]"});
    EXPECT_EQ(r.status, 3) << r.err;
    EXPECT_EQ(r.trace, (std::vector<std::string>{"TORVALEI.EXE", "TORVALE.EXE"}));
    EXPECT_EQ(r.get("doc_name"), "NINDEX.QV");
    EXPECT_EQ(r.get("doc_lines[1]"), "beta]]1,|");
    EXPECT_EQ(r.get("doc_lines[2]"), "gamma]]2,|");
    EXPECT_NE(r.row(25).find("NOW NAMED NINDEX.QV - F10 SAVES IT"), std::string::npos) << r.row(25);
    EXPECT_TRUE(r.row(1).starts_with("beta]]1,|"));
    EXPECT_FALSE(std::filesystem::exists(dir / "NINDEX.QV"));
    EXPECT_NE(dir.read("MY.DOC").find("mine"), std::string::npos);

    r = testing::run_torvale(dir, {"edit", "MY.DOC", "--keys", index + format + "<F10><Ctrl-Q>", "--get", "doc_name"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.get("doc_name"), "FINDEX.QV");
    const std::string saved = dir.read("FINDEX.QV");
    EXPECT_NE(saved.find("Beta ....."), std::string::npos);
    EXPECT_NE(saved.find("....."), std::string::npos);
}

}  // namespace
}  // namespace tv
