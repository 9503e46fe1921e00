/*
 * Opens a document for the editor and runs the editing session, starting tools on the editor's
 * behalf and looking after the printer file around them. open_for_editing fills the block from a
 * document file, a plain text or nothing; run_edit_session then lends the editor a HostForEditor.
 * For a tool the editor calls back into run_program, which lets run_tool follow the hand-offs
 * while LastPrintout guards the earlier printout, and then compares two file stamps to decide
 * whether a job goes to CUPS. Block, printer and failure list are shared through the Machine.
 */
#include "host/edit_command.hpp"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>

#include "editor/editor.hpp"
#include "host/cups_print.hpp"
#include "host/doc_command.hpp"
#include "host/preview_dispatch.hpp"
#include "host/settings.hpp"
#include "shared/base/safe_write.hpp"
#include "shared/document_file.hpp"
#include "shared/io/files.hpp"

namespace tv {
namespace {

// The printer file's size and time, to see whether a tool printed.
struct FileStamp {
    off_t size = -1;
    timespec time{};
    bool operator==(const FileStamp& o) const {
        return size == o.size && time.tv_sec == o.time.tv_sec && time.tv_nsec == o.time.tv_nsec;
    }
};
// An empty target, a command, a device or a missing file gives the default stamp. Before and after
// then compare equal, and the size of -1 stays apart from an empty file's 0.
FileStamp stamp_of(const std::string& path) {
    struct stat st {};
    if (path.empty() || path[0] == '|' || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
    return {st.st_size, st.st_mtim};
}

// The printer file of the last job while a tool runs: moved aside first, and
// put back when the tool failed or printed nothing (a cancelled dialogue
// sends only the printer's reset, a zero byte), so that the last printout
// stays as it was; otherwise the new job replaces it. Commands and devices
// are not files and are left alone.
class LastPrintout {
public:
    // An existing regular file is renamed to its name plus .last; a path where nothing exists is
    // just watched, so that settle can delete what a failed tool leaves there.
    explicit LastPrintout(const std::string& target) : target_(target) {
        namespace fs = std::filesystem;
        std::error_code ec;
        if (target_.empty() || target_[0] == '|' || !fs::is_regular_file(target_, ec)) {
            watched_ = !target_.empty() && target_[0] != '|' && !fs::exists(target_, ec);
            return;
        }
        aside_ = target_ + ".last";
        fs::rename(target_, aside_, ec);
        // After a failed rename the old printout is still in place; with aside_ empty the target
        // goes unwatched and settle does not touch it.
        if (ec) aside_.clear();
        watched_ = !aside_.empty();
    }
    void settle(bool failed) {
        namespace fs = std::filesystem;
        if (!watched_) return;
        // Cleared so that the first call decides: the destructor's settle(true) would otherwise
        // delete a printout just accepted where none stood before.
        watched_ = false;
        std::error_code ec;
        const bool nothing_printed = failed || printed_nothing();
        if (!aside_.empty()) {
            if (nothing_printed)
                fs::rename(aside_, target_, ec);
            else
                fs::remove(aside_, ec);
        } else if (nothing_printed && fs::is_regular_file(target_, ec)) {
            fs::remove(target_, ec);
        }
    }
    // An exception that leaves run_tool before it settles counts as a failure, which brings the
    // old printout back.
    ~LastPrintout() { settle(true); }
    LastPrintout(const LastPrintout&) = delete;
    LastPrintout& operator=(const LastPrintout&) = delete;

private:
    // Looks at 64 bytes at most: a longer file counts as printed, a file up to that length only if
    // it holds a non-zero byte. So 1 zero byte is nothing, 65 zero bytes are a printout, and a
    // missing or empty file is nothing.
    bool printed_nothing() const {
        std::ifstream in(target_, std::ios::binary);
        if (!in) return true;
        char buf[64];
        in.read(buf, sizeof buf);
        const std::streamsize n = in.gcount();
        // A short read has already set the end-of-file state, so peek gives eof; after exactly 64
        // bytes it is peek that finds out whether more follows.
        if (in.peek() != std::char_traits<char>::eof()) return false;
        return std::all_of(buf, buf + n, [](char c) { return c == 0; });
    }
    std::string target_, aside_;
    bool watched_ = false;
};

// What the editor asks of the host: programs from the registry, each run
// through the hand-off loop until control is back at the editor.
class HostForEditor : public editor::EditorHost {
public:
    HostForEditor(const Registry& registry, std::ostream* trace) : registry_(registry), trace_(trace) {}

    bool has_program(std::string_view name) const override { return registry_.can_start(name); }

    editor::ToolRun run_program(Machine& m, std::string_view name) override {
        // Taken before run_tool moves the file aside. A rename keeps size and modification time,
        // so when the old file is put back both stamps match and the old job is not sent again.
        const FileStamp before = stamp_of(m.printer->target());
        editor::ToolRun run = run_tool(m, name);
        if (run.outcome != editor::ToolOutcome::Returned) return run;
        const FileStamp after = stamp_of(m.printer->target());
        if (after.size > 0 && !(after == before)) {
            if (const std::string problem = send_print_job(m); !problem.empty())
                return {editor::ToolOutcome::Failed, problem};
        }
        return run;
    }

private:
    // The job just printed into the printer file, handed on to CUPS as the
    // setting says; the words of what went wrong, or nothing.
    std::string send_print_job(Machine& m) {
        const PrintTo to = read_settings().print_to;
        if (to.kind == PrintTo::Kind::File) return {};
        const std::string file = m.printer->target();
        const std::string title = std::filesystem::path(m.block.doc_name).filename().string();
        try {
            if (to.kind == PrintTo::Kind::RawLp) {
                send_to_lp(file, to.destination, LpMode::Raw, title.empty() ? "printout" : title);
            } else {
                const TemporaryFile pdf("torvale-lp");
                draw_stream_pdf(file, m.block, pdf.path().string());
                send_to_lp(pdf.path().string(), to.destination.empty() ? std::nullopt : std::optional<std::string>(to.destination),
                           LpMode::Document, title.empty() ? "printout" : title);
            }
        } catch (const std::exception& e) {
            return std::string("CUPS: ") + e.what();
        }
        return {};
    }

public:
    editor::ToolRun run_tool(Machine& m, std::string_view name) {
        LastPrintout last(m.printer->target());
        // The list may already hold failures of earlier tools, so it is the growth during this run
        // that counts.
        const std::size_t failures_before = m.failures.size();
        const RunResult r = follow_hand_offs(m, registry_, name, trace_);
        m.running = "TORVALE";
        // The job's printout is complete once control is back: a file holds
        // the last job, a command gets its input closed.
        std::string printer_problem;
        // finish comes before settle, which reads the file to see whether something was printed.
        try {
            m.printer->finish();
        } catch (const RunError& e) {
            printer_problem = e.what();
        }
        // Keys that ran out in a key script are not a failure of the tool.
        const bool keys_ended = r.outcome == RunOutcome::KeysExhausted && m.console.backend().end_request() == 0;
        // A tool can reach the editor and still count as failed, through a recorded failure, a
        // printer problem or request code 100. The old printout then comes back, even where the
        // outcome below is Returned.
        const bool failed = (r.outcome != RunOutcome::Editor && !keys_ended) || !printer_problem.empty() ||
                            m.failures.size() > failures_before || m.block.request_code == 100;
        last.settle(failed);
        // A tool that did not reach the editor keeps its own outcome and message; the printer's
        // trouble is then left out.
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
        // A bare name such as PRINTER.OUT has no parent path, so the folder is ".";
        // lexically_normal later trims ./PRINTOUT.PDF to PRINTOUT.PDF for the message.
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

// Tries in order: a missing path, plain text, then the document reader. For a missing file other
// than *.txt just the two names are set, so the block must arrive holding an empty document.
editor::OpenedFile open_for_editing(SharedBlock& b, const DriveMap& drives, const std::string& name,
                                    std::ostream& warnings) {
    namespace fs = std::filesystem;
    fs::path path;
    try {
        path = resolve_name(drives, name);
    } catch (const RunError& e) {
        throw DocumentFileError(name + ": cannot be opened: " + e.what());
    }
    std::error_code ec;
    const auto is_txt = [&] {
        const std::string ext = path.extension().string();
        return ext.size() == 4 && (ext == ".txt" || ext == ".TXT" || ext == ".Txt");
    };
    if (!fs::exists(path, ec)) {
        b.doc_name = name;
        b.source_name = name;
        editor::OpenedFile f;
        if (is_txt()) {
            f = editor::load_plain_text(b, "");
            b.doc_name = name;
            b.source_name = name;
        }
        return f;
    }
    if (!is_plain_name(name) && fs::is_regular_file(path, ec)) {
        LoadReport report;
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        // No result, from a failed open or from the text reader declining, falls through to the
        // document loader, which then reads the file or reports the error.
        if (const auto opened = fd < 0 ? std::nullopt : editor::load_plain_text_file(b, fd, path.string(), report)) {
            const editor::OpenedFile& f = *opened;
            b.doc_name = name;
            b.source_name = name;
            warn_if_cut(warnings, name, report, "lines");
            if (f.unmappable > 0)
                warnings << "torvale: warning: " << name << ": " << f.unmappable
                         << " characters have no CP437 form and were read as \"?\"\n";
            return f;
        }
    }
    load_document_option(b, drives, name, warnings);
    return {};
}

namespace {

const char* signal_words(int sig) {
    switch (sig) {
    case SIGHUP: return "a hang-up (SIGHUP)";
    case SIGTERM: return "SIGTERM";
    case SIGINT: return "SIGINT";
    default: return "the terminal closing";
    }
}

}  // namespace

RunResult run_edit_session(Machine& m, const Registry& registry, std::ostream* trace, const editor::OpenedFile& file,
                           std::ostream& warnings) {
    HostForEditor host(registry, trace);
    // Declared outside the try, so session.modified can still be read after run_editor has thrown.
    editor::Session session;
    session.file = file;
    RunResult r;
    r.last_program = "TORVALE";
    m.running = "TORVALE";
    try {
        editor::run_editor(m, host, session);
        r.outcome = RunOutcome::Editor;
    } catch (const KeysExhausted&) {
        r.outcome = RunOutcome::KeysExhausted;
        // 0 when a key script just ran out; otherwise it tells what cut the session off, and it
        // decides below whether the text is kept.
        r.end_signal = m.console.backend().end_request();
    } catch (const std::exception& e) {
        // end_signal stays 0 here, so a fault writes no recovery file.
        r.outcome = RunOutcome::Fault;
        r.message = e.what();
    }
    // Cut off by a signal or a hang-up: the unsaved text is kept beside the document.
    if (r.end_signal != 0 && session.modified) {
        const std::string kept = editor::write_recovery(m);
        if (kept.empty())
            warnings << "torvale: edit ended by " << signal_words(r.end_signal) << "; the unsaved text could NOT be kept\n";
        else
            warnings << "torvale: edit ended by " << signal_words(r.end_signal) << "; the unsaved text is in " << kept
                     << " (torvale edit " << m.block.doc_name << " offers to restore it)\n";
    }
    return r;
}

}  // namespace tv
