// What the user is told when something fails: one table of commands, each
// with its exit status and the line on standard error. Every line starts with
// "torvale:", names the file or the word typed and the reason.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "support/run_names.hpp"

namespace tv {
namespace {

namespace fs = std::filesystem;

// Each case runs the real program in one shared folder and checks the exit status, a piece of the
// message and the form of the message. The cases can share the folder because each is expected to
// be refused. EXPECT is used throughout, so one wrong message does not hide the others.
TEST(Messages, EveryFailureNamesWhatAndWhy) {
    ScratchDir dir;
    // FOOTNOTE.DOC is left out on purpose. LETTER.DOC needs it, and the case that prints the
    // letter expects the message to name the absent file and not the letter.
    for (const char* f : {"SAMPLE.DOC", "LETTER.DOC", "REPORT.QV"}) fs::copy_file(testing::examples_dir() / f, dir / f);
    // The first bytes are those of a PDF file, which lets the message say what the file is and not
    // just that it is no document.
    dir.write("FAKE.DOC", "%PDF-1.5\n%\xe2\xe3\xcf\xd3\n1 0 obj\n<< /Type /Catalog >>\nendobj\n");
    // This serves twice in one case, as the stream to preview and as the --png target, where a
    // plain file stands in the place of a folder.
    dir.write("P.OUT", "hello\r\n");
    struct Case {
        Args args;
        testing::Env env;
        int status;
        std::string says;
    };
    // The start of the line depends on the command: print puts its own name before FAKE.DOC, while
    // doc show and run go straight from "torvale:" to the file. An expected text that begins with
    // "torvale:" has to follow that. /dev/full is refused for being a character device, so those
    // cases do not depend on a failing write.
    const std::vector<Case> cases = {
        {{"nosuch"}, {}, 2, "torvale: unknown subcommand 'nosuch' (torvale --help lists run, edit, preview, print, batch, doc"},
        {{"prnt", "SAMPLE.DOC"}, {}, 2, "torvale: unknown subcommand 'prnt'; did you mean 'print'?"},
        {{"doc", "shwo", "SAMPLE.DOC"}, {}, 2, "torvale: doc: unknown subcommand 'shwo'; did you mean 'show'?"},
        {{"doc"}, {}, 2, "torvale: doc: a subcommand is required: show, export"},
        // The first unknown word, in the order typed.
        {{"run", "TORVALEX", "--reqest", "2", "--bogus"}, {}, 2, "torvale: run: unknown option '--reqest'; did you mean '--request'?"},
        {{"run", "TORVALEX", "--request"}, {}, 2, "torvale: run: --request: 1 required INT missing"},
        {{"run", "TORVALEX", "extra1", "extra2"}, {}, 2, "torvale: run: unexpected argument 'extra1'"},
        {{"print", "SAMPLE.DOC", "--pdff", "x.pdf"}, {}, 2, "torvale: print: unknown option '--pdff'; did you mean '--pdf'?"},
        {{"merge", "X.DOC", "D.TXT", "--nmes", "a"}, {}, 2, "torvale: merge: unknown option '--nmes'; did you mean '--names'?"},
        {{"print", "LETTER.DOC", "--pdf", "x.pdf"}, {}, 2, "torvale: print: FOOTNOTE.DOC: No such file or directory (error 53)"},
        {{"print", "SAMPLE.DOC", "--pdf", "no/x.pdf"}, {}, 2, "torvale: print: --pdf no/x.pdf: cannot be written: folder no does not exist"},
        {{"print", "SAMPLE.DOC", "--pdf", "-", "--text", "-"}, {}, 2, "only one output can go to standard output"},
        {{"print", "FAKE.DOC", "--pdf", "x.pdf"}, {}, 2, "torvale: print: FAKE.DOC: not a document file (it is a PDF file)"},
        {{"doc", "show", "FAKE.DOC"}, {}, 2, "torvale: FAKE.DOC: not a document file (it is a PDF file)"},
        {{"run", "TORVALEX", "--keys", "x", "--doc", "FAKE.DOC"}, {}, 2, "torvale: FAKE.DOC: not a document file"},
        {{"print", "NOSUCH.DOC", "--pdf", "x.pdf"}, {}, 2, "NOSUCH.DOC: FILE NOT FOUND (error 53): No such file or directory"},
        {{"preview", "NOSUCH.OUT", "--text", "x.txt"}, {}, 2, "torvale: preview: NOSUCH.OUT: cannot be read: No such file or directory"},
        {{"preview", "P.OUT", "--png", "P.OUT"}, {}, 2, "torvale: preview: --png P.OUT: cannot be written: it is not a folder"},
        {{"print", "SAMPLE.DOC", "--text", "x.txt"}, {"TORVALE_STRING_SPACE=abc"}, 2,
         "torvale: print: TORVALE_STRING_SPACE=abc: expected a whole number of bytes from 0 to 100000000"},
        {{"run", "TORVALEX", "--keys", "x"}, {"TORVALE_STRING_SPACE=abc"}, 2, "torvale: TORVALE_STRING_SPACE=abc: expected a whole number"},
        {{"edit", "SAMPLE.DOC", "--keys", "x"}, {"TORVALE_PRINT_TO=cups"}, 2, "torvale: TORVALE_PRINT_TO=cups: expected file, lp, lp:DEST or raw-lp:DEST"},
        {{"doc", "export", "SAMPLE.DOC", "--text", "/dev/full"}, {}, 2, "torvale: doc export: --text /dev/full: cannot be written: it is a character device, not a regular file"},
        {{"run", "TORVALEX", "--keys", "x", "--screen", "/dev/full"}, {}, 2, "torvale: --screen /dev/full: cannot be written: it is a character device"},
        {{"run", "TORVALEX", "--keys", "x", "--screen", "no/s.txt"}, {}, 2, "torvale: --screen no/s.txt: cannot be written: folder no does not exist"},
    };
    // run_command is used because it takes the environment settings of the case, which are empty
    // for most of them.
    for (const Case& c : cases) {
        const TorvaleRun r = testing::run_command(dir, with({testing::torvale_binary()}, c.args), c.env);
        EXPECT_EQ(r.status, c.status) << c.says << "\n" << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        // One line, and it is ours.
        EXPECT_EQ(r.err.rfind("torvale: ", 0), 0u) << r.err;
        // Counting line ends also catches a second message, or a usage text printed after the
        // first line.
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
    // One check after the loop is enough, since all the print cases that name x.pdf write to the
    // same folder.
    EXPECT_FALSE(fs::exists(dir / "x.pdf"));
}

// "-" for the streams: a PDF to standard output, a printer stream from standard input.
TEST(Messages, DashIsStandardOutputAndInput) {
    ScratchDir dir;
    fs::copy_file(testing::examples_dir() / "SAMPLE.DOC", dir / "SAMPLE.DOC");
    const TorvaleRun pdf = run_torvale(dir, {"print", "SAMPLE.DOC", "--pdf", "-"});
    ASSERT_EQ(pdf.status, 0) << pdf.err;
    // rfind with position 0 can match only at the very start, so any text printed before the PDF
    // data would fail here.
    EXPECT_EQ(pdf.out.rfind("%PDF-", 0), 0u);
    EXPECT_FALSE(fs::exists(dir / "-"));
    // This run must come before the previews: it leaves PRINTER.OUT in the folder for the first
    // one, and its captured printer bytes are the standard input of the second.
    const TorvaleRun printed = run_torvale(dir, {"run", "propprint", "--doc", "SAMPLE.DOC", "--request", "2", "--keys", "<idle:5000>"});
    ASSERT_EQ(printed.status, 0) << printed.err;
    const TorvaleRun from_file = run_torvale(dir, {"preview", "PRINTER.OUT", "--text", "-"});
    const TorvaleRun from_stdin = testing::run_command(dir, {testing::torvale_binary(), "preview", "-", "--text", "-"}, {}, printed.printer);
    ASSERT_EQ(from_stdin.status, 0) << from_stdin.err;
    EXPECT_EQ(from_stdin.out, from_file.out);
    // Two blank previews would be equal, so more than 100 visible characters are asked for. Where
    // char is signed, bytes from 128 up are negative and are not counted.
    EXPECT_GT(std::count_if(from_file.out.begin(), from_file.out.end(), [](char c) { return c > ' '; }), 100) << from_file.out;
}

}  // namespace
}  // namespace tv
