// An edit cut off by a signal or a hang-up: the unsaved text goes to the
// recovery file beside the document, and the next `torvale edit` of it
// offers to restore it.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <sstream>

#include "editor/editor.hpp"
#include "host/editor_defaults.hpp"
#include "host/edit_command.hpp"
#include "host/registry.hpp"
#include "shared/console/scripted_backend.hpp"
#include "support/run_names.hpp"

namespace tv {
namespace {

namespace fs = std::filesystem;

// Keys from a script; once they are used up, the terminal is gone the way
// `end` says (a signal, or -1 for a hang-up), as a real terminal reports it.
class EndingBackend : public ScriptedBackend {
public:
    EndingBackend(std::string_view keys, int end) : ScriptedBackend(parse_key_script(keys)), end_(end) {}
    int end_request() const override { return keys_exhausted() ? end_ : 0; }

private:
    int end_;
};

struct Cut {
    int status_signal;
    std::string warnings;
    std::string recovery;  // the recovery file's bytes ("" : none)
};

Cut cut_off(const ScratchDir& dir, const std::string& keys, int end, const std::string& name = "H.DOC") {
    SharedBlock b = fresh_block();
    std::ostringstream warnings;
    const std::string path = (dir / name).string();
    const editor::OpenedFile file = open_for_editing(b, DriveMap{}, path, warnings);
    Machine m(std::move(b), std::make_unique<EndingBackend>(keys, end), std::make_unique<Printer>(), MachineSettings{},
              nullptr);
    const Registry registry;
    const RunResult r = run_edit_session(m, registry, nullptr, file, warnings);
    Cut c{r.end_signal, warnings.str(), {}};
    if (fs::exists(path + ".SAV")) c.recovery = dir.read(name + ".SAV");
    if (fs::exists(path + ".sav")) c.recovery = dir.read(name + ".sav");
    return c;
}

TEST(EditRecovery, ASignalOrAHangUpKeepsTheUnsavedTextBesideTheDocument) {
    for (const int end : {SIGHUP, SIGTERM, SIGINT, -1}) {
        ScratchDir dir;
        dir.write("H.DOC", "saved\xFE" "10\xFE" "60\xFE" "0\xFE\r\n");
        const Cut c = cut_off(dir, "<End> and unsaved", end);
        EXPECT_EQ(c.status_signal, end);
        EXPECT_TRUE(has(c.recovery, "saved and unsaved")) << end;
        EXPECT_TRUE(has(c.warnings, "the unsaved text is in")) << c.warnings;
        EXPECT_TRUE(has(c.warnings, "H.DOC.SAV")) << c.warnings;
        EXPECT_EQ(dir.read("H.DOC"), "saved\xFE" "10\xFE" "60\xFE" "0\xFE\r\n") << "the document itself is untouched";
    }
}

TEST(EditRecovery, NothingUnsavedLeavesNoRecoveryFile) {
    ScratchDir dir;
    dir.write("H.DOC", "saved\xFE" "10\xFE" "60\xFE" "0\xFE\r\n");
    const Cut c = cut_off(dir, "<End> more<F10>", SIGHUP);
    EXPECT_EQ(c.recovery, "");
    EXPECT_EQ(c.warnings, "");
}

// A tool running when the signal comes: the text as it was before the tool is kept.
TEST(EditRecovery, ASignalDuringAToolKeepsTheTextFromBeforeIt) {
    ScratchDir dir;
    const Cut c = cut_off(dir, "before the tool<F6>", SIGTERM, "T.DOC");
    EXPECT_TRUE(has(c.recovery, "before the tool")) << c.recovery;
}

TEST(EditRecovery, TheNextEditOffersToRestoreDeleteOrKeepIt) {
    ScratchDir dir;
    dir.write("H.DOC", "saved\xFE" "10\xFE" "60\xFE" "0\xFE\r\n");
    const Cut c = cut_off(dir, "<End> and unsaved", SIGHUP);
    ASSERT_FALSE(c.recovery.empty());

    auto r = run_torvale(dir, {"edit", "H.DOC", "--keys", ""});
    EXPECT_TRUE(has(r.row(25), "UNSAVED TEXT OF A CUT-OFF EDIT: R=RESTORE D=DELETE Esc=KEEP - H.DOC.SAV")) << r.row(25);
    r = run_torvale(dir, {"edit", "H.DOC", "--keys", "<Esc>", "--get", "doc_lines[1]"});
    EXPECT_TRUE(has(r.out, "doc_lines[1]=saved\n")) << r.out;
    EXPECT_TRUE(fs::exists(dir / "H.DOC.SAV"));
    r = run_torvale(dir, {"edit", "H.DOC", "--keys", "r", "--get", "doc_lines[1]"});
    EXPECT_TRUE(has(r.out, "doc_lines[1]=saved and unsaved")) << r.out;
    EXPECT_TRUE(has(r.row(25), "RESTORED FROM H.DOC.SAV - F10 SAVES IT")) << r.row(25);
    r = run_torvale(dir, {"edit", "H.DOC", "--keys", "r<Right>"});
    EXPECT_TRUE(has(r.row(25), "H.DOC*")) << "restored text is unsaved: " << r.row(25);
    // Undo gives the file as saved; a save ends the recovery file.
    r = run_torvale(dir, {"edit", "H.DOC", "--keys", "r<Alt-U>", "--get", "doc_lines[1]"});
    EXPECT_TRUE(has(r.out, "doc_lines[1]=saved\n")) << r.out;
    r = run_torvale(dir, {"edit", "H.DOC", "--keys", "r<F10><Ctrl-Q>"});
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(has(dir.read("H.DOC"), "saved and unsaved"));
    EXPECT_FALSE(fs::exists(dir / "H.DOC.SAV"));

    ASSERT_FALSE(cut_off(dir, "<End> again", SIGHUP).recovery.empty());
    r = run_torvale(dir, {"edit", "H.DOC", "--keys", "d<Ctrl-Q>"});
    EXPECT_EQ(r.status, 0);
    EXPECT_FALSE(fs::exists(dir / "H.DOC.SAV"));
}

// A document without a name is kept as UNNAMED.SAV, offered to the next
// `torvale edit` without a name, and done with once saved under a name.
TEST(EditRecovery, AnUnnamedDocumentIsKeptAndOfferedToo) {
    ScratchDir dir;
    auto r = run_torvale(dir, {"edit", "--keys", "words of no file", "--save", "UNNAMED.SAV"});
    ASSERT_TRUE(fs::exists(dir / "UNNAMED.SAV"));
    r = run_torvale(dir, {"edit", "--keys", "r<F10>NAMED.DOC<Enter><Ctrl-Q>", "--get", "doc_lines[1]"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(has(r.out, "doc_lines[1]=words of no file")) << r.out;
    EXPECT_TRUE(has(dir.read("NAMED.DOC"), "words of no file"));
    EXPECT_FALSE(fs::exists(dir / "UNNAMED.SAV"));
}

}  // namespace
}  // namespace tv
