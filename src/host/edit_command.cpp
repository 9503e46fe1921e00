#include "host/edit_command.hpp"

#include <filesystem>

#include <sys/stat.h>

#include "editor/editor.hpp"
#include "host/doc_command.hpp"
#include "host/preview_dispatch.hpp"
#include "shared/io/files.hpp"

namespace tv {
namespace {

// What the editor asks of the host: programs from the registry, each run
// through the hand-off loop until control is back at the editor.
class HostForEditor : public editor::EditorHost {
public:
    HostForEditor(const Registry& registry, std::ostream* trace) : registry_(registry), trace_(trace) {}

    bool has_program(std::string_view name) const override { return registry_.can_start(name); }

    editor::ToolRun run_program(Machine& m, std::string_view name) override {
        const RunResult r = follow_hand_offs(m, registry_, name, trace_);
        m.running = "TORVALE";
        // The job's printout is complete once control is back: a file holds
        // the last job, a command gets its input closed.
        std::string printer_problem;
        try {
            m.printer->finish();
        } catch (const RunError& e) {
            printer_problem = e.what();
        }
        if (!printer_problem.empty() && r.outcome == RunOutcome::Editor)
            return {editor::ToolOutcome::Failed, "the printer: " + printer_problem};
        switch (r.outcome) {
        case RunOutcome::Editor: return {editor::ToolOutcome::Returned, {}};
        case RunOutcome::KeysExhausted: return {editor::ToolOutcome::KeysExhausted, {}};
        case RunOutcome::Ended:
        case RunOutcome::Fault: break;
        }
        return {editor::ToolOutcome::Failed, r.message.empty() ? r.last_program + " stopped" : r.message};
    }

    // Draws the printer file (the last print job) as PRINTOUT.PDF beside it.
    std::string preview_last_print(Machine& m) override {
        namespace fs = std::filesystem;
        const std::string target = m.printer->target();
        struct stat st {};
        const bool exists = !target.empty() && target[0] != '|' && ::stat(target.c_str(), &st) == 0;
        if (target.empty() || target[0] == '|' || (exists && !S_ISREG(st.st_mode)))
            return "PREVIEW: THE PRINTER IS NOT A FILE, SO THERE IS NOTHING TO DRAW";
        if (!exists || st.st_size == 0) return "PREVIEW: NOTHING HAS BEEN PRINTED YET";
        const fs::path folder = fs::path(target).has_parent_path() ? fs::path(target).parent_path() : fs::path(".");
        const fs::path pdf = folder / "PRINTOUT.PDF";
        try {
            const int sheets = draw_stream_pdf(target, m.block, pdf.string());
            return "PREVIEW OF THE LAST PRINT JOB: " + pdf.lexically_normal().string() + " (" + std::to_string(sheets) +
                   (sheets == 1 ? " PAGE)" : " PAGES)");
        } catch (const std::exception& e) {
            return std::string("PREVIEW FAILED: ") + e.what();
        }
    }

private:
    const Registry& registry_;
    std::ostream* trace_;
};

}  // namespace

void open_for_editing(SharedBlock& b, const DriveMap& drives, const std::string& name, std::ostream& warnings) {
    std::filesystem::path path;
    try {
        path = resolve_name(drives, name);
    } catch (const RunError& e) {
        throw DocumentFileError(name + ": cannot be opened: " + e.what());
    }
    std::error_code ec;
    if (std::filesystem::exists(path, ec)) {
        load_document_option(b, drives, name, warnings);
        return;
    }
    b.doc_name = name;
    b.source_name = name;
}

RunResult run_edit_session(Machine& m, const Registry& registry, std::ostream* trace) {
    HostForEditor host(registry, trace);
    editor::Session session;
    RunResult r;
    r.last_program = "TORVALE";
    m.running = "TORVALE";
    try {
        editor::run_editor(m, host, session);
        r.outcome = RunOutcome::Editor;
    } catch (const KeysExhausted&) {
        r.outcome = RunOutcome::KeysExhausted;
    } catch (const std::exception& e) {
        r.outcome = RunOutcome::Fault;
        r.message = e.what();
    }
    return r;
}

}  // namespace tv
