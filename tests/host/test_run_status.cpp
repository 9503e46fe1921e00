// `torvale run` as a command-line tool: the status and line of a run whose
// job ended on a failure, options in any order, outputs checked before the
// run, standard output as an output, the version and the program list.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <sstream>
#include <stdexcept>

#include "editor/edit_tools.hpp"
#include "host/doc_command.hpp"
#include "host/editor_defaults.hpp"
#include "host/messages.hpp"
#include "host/registry.hpp"
#include "host/run_command.hpp"
#include "shared/base/escapes.hpp"
#include "shared/base/keys.hpp"
#include "shared/block/block_file.hpp"
#include "shared/block/field_access.hpp"
#include "shared/console/scripted_backend.hpp"
#include "support/run_torvale.hpp"

namespace tv {
namespace {

using testing::run_command;
using testing::run_torvale;
using testing::ScratchDir;

// Runs the tool in scratch folders and compares its exit status, standard output, standard error
// and the files it leaves. In these runs status 0 is a run that ended well, 2 is input refused
// before any program starts, and 5 is a job that ended on a failure. Three tests call the host
// code in process instead: one follows a program's hand-offs on a machine whose keyboard fails,
// one compares the editor's tool jobs with the registry's help texts, and one throws exceptions
// through guarded. Each test that writes files makes its own ScratchDir, but the runs inside one
// test share that folder, so their order can matter.
TEST(RunStatus, AFailureThatEndsAJobIsStatusFiveWithOneLine) {
    ScratchDir dir;
    const struct {
        std::vector<std::string> args;
        std::string line;
    } cases[] = {
        // The standard trap: through the error-recovery screen.
        {{"run", "propprint", "--request", "2", "--set", "doc_lines[1]=x", "--printer", "/nonexist/x", "--keys", "x"},
         "torvale: propprint: error 68 DEVICE UNAVAILABLE: printer /nonexist/x: No such file or directory\n"},
        {{"run", "propprint", "--request", "2", "--set", "doc_lines[1]=x", "--printer-fault", "paper@0", "--keys", "x"},
         "torvale: propprint: error 27 OUT OF PAPER: printer\n"},
        // A quiet trap that hands back to the editor.
        {{"run", "helpmenu", "--keys", ""}, "torvale: helpmenu: error 53 FILE NOT FOUND: HELP.QV: No such file or directory\n"},
        // The document format program's quiet trap: column arithmetic dividing by zero.
        {{"run", "docformat", "--function", "14", "--set", "block_first=1", "--set", "block_last=3", "--set", "last_line=3", "--set",
          "doc_lines[1]= 6  0  ###", "--set", "doc_lines[3]= /  / ###", "--set", "line_attr[1][1]=20", "--set", "line_attr[3][1]=20"},
         "torvale: docformat: error 11: division by zero in column arithmetic\n"},
    };
    for (const auto& c : cases) {
        const auto r = run_torvale(dir, c.args);
        EXPECT_EQ(r.status, 5) << c.line;
        // The whole of standard error is compared, so a second line or a warning printed before
        // this one fails the case as surely as wrong wording.
        EXPECT_EQ(r.err, c.line);
    }
}

// A keyboard that fails when it is read: the failure happens inside the
// program, under whatever trap it has in force.
struct FailingKeyboard : ScriptedBackend {
    // The code becomes "error 72 DISK MEDIA ERROR" in the failure line expected below, and the two
    // texts follow it, joined by a colon. A program meets the error at its first poll for a key,
    // so it must be one that waits for input.
    std::string poll_key() override { throw RunError(err::media_error, "keyboard", "Input/output error"); }
};

TEST(RunStatus, TheDocumentFormatProgramsQuietTrapCountsAsAFailure) {
    const Registry reg;
    // The machine takes over the keyboard and the printer, but gets only the address of the
    // registry. The registry is declared first so that it is destroyed after the machine.
    Machine m(fresh_block(), std::make_unique<FailingKeyboard>(), std::make_unique<Printer>(), {}, &reg);
    m.block.request_code = 22;  // the settings screen waits for keys
    const RunResult r = follow_hand_offs(m, reg, "docformat", nullptr);
    // The outcome is a return to the editor, which by itself does not say that anything went
    // wrong. The failure shows in m.failures, checked below.
    EXPECT_EQ(r.outcome, RunOutcome::Editor);
    // The request went in as 22, so finding 20 shows that the code was rewritten on the way back
    // to the editor.
    EXPECT_EQ(m.block.request_code, 20);
    EXPECT_EQ(m.block.error_number, 0);  // no error screen
    // An ASSERT, because the next line indexes the list. Exactly one entry also means the failure
    // was not recorded a second time during the hand-off.
    ASSERT_EQ(m.failures.size(), 1u);
    EXPECT_EQ(failure_line(m.failures[0]), "torvale: docformat: error 72 DISK MEDIA ERROR: keyboard: Input/output error");
}

TEST(RunStatus, TrapsThatLetTheUserGoOnAndTheRecoveryScreenAloneAreNoFailure) {
    ScratchDir dir;
    // The calculator's "Error* " (square root of a negative number), then Home.
    auto r = run_torvale(dir, {"run", "calcindex", "--keys", "-5<Enter>S<Home>"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // The error-recovery screen started directly shows the number it is given.
    r = run_torvale(dir, {"run", "TORVALEX", "--set", "error_number=53", "--keys", "x"});
    // Error 53 ended the helpmenu job above with status 5. Here the same number is only a value
    // for the screen to show, so the run counts as a success.
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
}

TEST(RunStatus, OptionsBeforeAndAfterTheProgram) {
    ScratchDir dir;
    const std::vector<std::vector<std::string>> orders = {
        {"run", "TORVALEX", "--set", "error_number=53", "--set", "file_name=A:X", "--keys", "x", "--get", "request_code", "--get", "doc_name"},
        {"run", "--set", "error_number=53", "--set", "file_name=A:X", "--get", "request_code", "--get", "doc_name", "TORVALEX", "--keys", "x"},
        {"run", "--get", "request_code", "--keys", "x", "--set", "error_number=53", "TORVALEX", "--get", "doc_name", "--set", "file_name=A:X"},
    };
    // All the orders carry the same options and must give the same result. In each of them --get
    // request_code stands before --get doc_name, so the output order is the same too.
    for (const auto& args : orders) {
        const auto r = run_torvale(dir, args);
        EXPECT_EQ(r.status, 0) << r.err;
        // A field that holds nothing is still printed, as its name and an equals sign.
        EXPECT_EQ(r.out, "request_code=2\ndoc_name=\n");
        // Both --set values must have arrived for this row to match: 53 gives FILE NOT FOUND and
        // file_name gives A:X.
        EXPECT_NE(r.row(25).find("FILE NOT FOUND: A:X"), std::string::npos) << r.row(25);
    }
}

TEST(RunStatus, UnwritableOutputsAreRefusedBeforeTheRun) {
    ScratchDir dir;
    // An existing directory cannot be written as a file, so this name tests a different failure
    // from the path whose parent folder is absent.
    std::filesystem::create_directory(dir / "folder");
    const std::string bin = testing::torvale_binary();
    for (const char* option : {"--screen", "--attrs", "--trace", "--save"}) {
        for (const char* path : {"/nonexist/dir/out", "folder"}) {
            const auto r = run_command(dir, {bin, "run", "TORVALEX", "--keys", "x", "--block", "B.BLK", "--printer", "P.OUT",
                                             option, path});
            EXPECT_EQ(r.status, 2) << option << " " << path;
            // The text looked for stops after "cannot be written: ", which leaves the system's own
            // reason free to differ between the two paths.
            EXPECT_NE(r.err.find(std::string(option) + " " + path + ": cannot be written: "), std::string::npos) << r.err;
            // Nothing ran: no block file was written.
            EXPECT_FALSE(std::filesystem::exists(dir / "B.BLK")) << option;
        }
    }
}

TEST(RunStatus, DashWritesAnOutputToStandardOutput) {
    ScratchDir dir;
    const std::string bin = testing::torvale_binary();
    auto r = run_command(dir, {bin, "run", "TORVALEX", "--set", "error_number=61", "--keys", "x", "--screen", "-"});
    ASSERT_EQ(r.status, 0) << r.err;
    // One newline for each of the 25 screen rows, so nothing else may be mixed into standard
    // output when the screen goes there.
    ASSERT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 25);
    EXPECT_NE(r.out.find("ERROR CODE: 61  -  DISK FULL"), std::string::npos);
    r = run_command(dir, {bin, "run", "TORVALEX", "--keys", "x", "--trace", "-", "--get", "request_code"});
    // The trace comes first and the --get lines after it, on the same stream. No error_number is
    // set in this run, and request_code ends as 100, not as the 2 seen with error 53.
    EXPECT_EQ(r.out, "TORVALE.EXE\nrequest_code=100\n");
    r = run_command(dir, {bin, "run", "TORVALEX", "--keys", "x", "--set", "doc_lines[1]=Hello", "--save", "-"});
    // Only the start is compared, as the saved document goes on after the text of its first line.
    EXPECT_EQ(r.out.substr(0, 5), "Hello");
}

TEST(RunStatus, VersionAndTheProgramListFromTheRegistry) {
    ScratchDir dir;
    auto r = run_torvale(dir, {"--version"});
    EXPECT_EQ(r.status, 0);
    // rfind with position 0 can match only at the very start, so this is a prefix test.
    EXPECT_EQ(r.out.rfind("torvale ", 0), 0u) << r.out;
    r = run_torvale(dir, {"run", "--help"});
    EXPECT_EQ(r.status, 0);
    for (const auto& p : Registry().programs()) {
        EXPECT_NE(r.out.find("  " + std::string(p.name) + " - " + std::string(p.summary)), std::string::npos) << p.name;
        // Jobs are separated by "; " and only the first is looked for. With a single job, find
        // gives npos and substr then takes the whole text.
        const std::string_view jobs = p.jobs;
        EXPECT_NE(r.out.find(std::string(jobs.substr(0, jobs.find("; ")))), std::string::npos) << p.name;
    }
    EXPECT_NE(r.out.find("5 control reached the editor after a run-time failure"), std::string::npos);
}

// Every code the editor's tool keys start a job with is one the program's
// help names for that job (both are made from the same named codes).
TEST(RunStatus, TheToolKeysStartJobsTheProgramHelpNames) {
    const Registry registry;
    std::vector<editor::ToolJob> jobs;
    for (const int f : {2, 4, 5, 6, 7}) {
        // The function keys have consecutive scan codes from F1, so F2 is f1_scan + 1 and F7 is
        // f1_scan + 6.
        const editor::ToolJob* job = editor::direct_job(key::extended(key::f1_scan + f - 1));
        ASSERT_NE(job, nullptr) << "F" << f;
        jobs.push_back(*job);
    }
    for (const auto& j : editor::format_menu_jobs()) jobs.push_back(j);
    for (const auto& j : editor::tool_menu_jobs()) jobs.push_back(j);
    for (const auto& job : jobs) {
        // A menu entry without a program has no registry entry to compare with.
        if (job.program.empty()) continue;
        const ProgramEntry* p = registry.entry(job.program);
        ASSERT_NE(p, nullptr) << job.program;
        std::string jobs_text(p->jobs);
        // This help text only refers to another program's list, so the codes are looked up in
        // propprint's own text instead.
        if (jobs_text == "the same requests as propprint") jobs_text = registry.entry("propprint")->jobs;
        // "--request 3 with ...", "--function 5: ...": the code as a whole number.
        auto names = [&](const std::string& option, int code) {
            const std::string text = option + " " + std::to_string(code);
            // A hit followed by a digit is part of a longer number: looking for "--request 2"
            // passes over "--request 22" and goes on one character later. Without this, a code
            // missing from the help could seem to be there.
            for (auto at = jobs_text.find(text); at != std::string::npos; at = jobs_text.find(text, at + 1)) {
                const std::size_t end = at + text.size();
                if (end == jobs_text.size() || jobs_text[end] < '0' || jobs_text[end] > '9') return true;
            }
            return false;
        };
        // A code of 0 means there is nothing to look up, and the same holds for the function
        // below.
        if (job.request != 0) {
            EXPECT_TRUE(names("--request", job.request)) << job.label;
        }
        if (job.function != 0) {
            EXPECT_TRUE(names("--function", job.function)) << job.label;
        }
        // A file name that the job passes must also appear in the help, except for propprint,
        // where it is not looked for.
        if (!job.file_name.empty() && job.program != "propprint") {
            EXPECT_NE(jobs_text.find(std::string(job.file_name)), std::string::npos) << job.label;
        }
    }
}

TEST(RunStatus, EachDeliverableSaysWhatItDoes) {
    ScratchDir dir;
    for (const auto& p : Registry().programs()) {
        // Every registry entry must have an executable of the same name in TV_BIN_DIR, so a
        // program added to the registry but not built fails here.
        const auto r = run_command(dir, {std::string(TV_BIN_DIR) + "/" + std::string(p.name), "--help"});
        EXPECT_EQ(r.status, 0) << p.name;
        EXPECT_NE(r.out.find(std::string(p.name) + ": " + std::string(p.summary)), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("--keys"), std::string::npos) << p.name;
    }
}

TEST(RunStatus, FreshBlockHasTheEditorsViewOnLineOneColumnOne) {
    ScratchDir dir;
    auto r = run_torvale(dir, {"run", "TORVALEX", "--keys", "x", "--get", "first_column", "--get", "cursor_column", "--get",
                               "current_line", "--get", "cursor_row", "--get", "return_line", "--get", "return_row"});
    // current_line is the only one of the six that starts at 0; the others start at 1.
    EXPECT_EQ(r.out, "first_column=1\ncursor_column=1\ncurrent_line=0\ncursor_row=1\nreturn_line=1\nreturn_row=1\n");
    // So the calculator's Ins writes into line 1 (row 1, text column 1 at the margin's column 10).
    std::string keys = "120+";
    // The numbers of steps depend on where the calculator's cursor stands once "120+" is typed, so
    // a change to its layout may call for new counts.
    for (int i = 0; i < 13; ++i) keys += "<Up>";
    for (int i = 0; i < 19; ++i) keys += "<Left>";
    r = run_torvale(dir, {"run", "calcindex", "--keys", keys + "<Ins><Home>", "--get", "doc_lines[1]"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.get("doc_lines[1]").substr(0, 3), "120");
}

TEST(RunStatus, OpenRefusesAFileThatCannotBeOpened) {
    ScratchDir dir;
    // In turn: a file that is not in the folder, the number 16, a number that is not one, and an
    // empty name.
    for (const char* bad : {"1=MISSING.TXT", "16=X", "x=Y", "1="}) {
        const auto r = run_torvale(dir, {"run", "TORVALEX", "--keys", "x", "--open", bad});
        EXPECT_EQ(r.status, 2) << bad;
        EXPECT_NE(r.err.find("--open"), std::string::npos) << r.err;
    }
    dir.write("DATA.TXT", "a,b\r\n");
    // The same form as the refused 1=MISSING.TXT, so what makes the difference is that the file
    // now exists.
    EXPECT_EQ(run_torvale(dir, {"run", "TORVALEX", "--keys", "x", "--open", "1=DATA.TXT"}).status, 0);
}

}  // namespace
}  // namespace tv

// Every refusal kind ends a command with its own status and its message; a
// kind added later needs no list to be told from an internal fault.
namespace refusals {
// Derives directly from UserError and has a status that no other case uses. The expected 7 can
// therefore only come from the exception itself, not from a list of known kinds in guarded.
struct LaterRefusal : tv::UserError {
    LaterRefusal() : tv::UserError("LATER.DOC: refused for a reason added later", 7) {}
};
}  // namespace refusals

TEST(RunStatus, ARefusalEndsACommandWithItsStatusAnythingElseIsAnInternalFault) {
    struct Case {
        std::function<void()> fail;
        int status;
        std::string line;
    };
    // The last two are not refusals: they get status 1 and the words "internal fault". That
    // includes a RunError that gets as far as guarded, although a program's own trap would have
    // handled it inside a run.
    const Case cases[] = {
        {[] { throw refusals::LaterRefusal(); }, 7, "cmd: LATER.DOC: refused for a reason added later\n"},
        {[] { throw tv::BlockFileError("X.BLK: wrong magic"); }, 2, "cmd: X.BLK: wrong magic\n"},
        {[] { throw tv::FieldAccessError("no field nope"); }, 2, "cmd: no field nope\n"},
        {[] { throw tv::EscapeError("bad escape"); }, 2, "cmd: bad escape\n"},
        {[] { throw tv::DocumentFileError("A.DOC: cannot be read"); }, 2, "cmd: A.DOC: cannot be read\n"},
        {[] { throw std::runtime_error("broken"); }, 1, "cmd: internal fault: broken\n"},
        {[] { throw tv::RunError(53, "x"); }, 1, "cmd: internal fault: run-time error 53: x\n"},
    };
    for (const auto& c : cases) {
        std::ostringstream err;
        // The 0 is returned only if fail does not throw, and no case expects 0, so a case that
        // forgets to throw is noticed.
        EXPECT_EQ(tv::guarded("cmd", [&] { c.fail(); return 0; }, err), c.status) << c.line;
        EXPECT_EQ(err.str(), c.line);
    }
    std::ostringstream quiet;
    // Without an exception the callable's own result passes through unchanged and nothing is
    // written to the error stream.
    EXPECT_EQ(tv::guarded("cmd", [] { return 4; }, quiet), 4);
    EXPECT_EQ(quiet.str(), "");
}
