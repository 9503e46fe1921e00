#include "host/print_job.hpp"

#include <iostream>
#include <sstream>

#include "host/current_folder.hpp"
#include "host/doc_command.hpp"
#include "host/hand_off_loop.hpp"
#include "host/registry.hpp"
#include "recovery/torvalex.hpp"
#include "shared/base/safe_write.hpp"
#include "shared/block/field_access.hpp"
#include "shared/block/job_codes.hpp"
#include "shared/console/console.hpp"

namespace tv {
namespace fs = std::filesystem;

namespace {

// The console of a print without dialogue: no key is ever waiting, and a
// program that waits for one (a print-wheel exchange, the error screen) is
// answered with Enter. A program that keeps waiting after many answers is
// given up on.
class AnsweringBackend : public ConsoleBackend {
public:
    std::string poll_key() override {
        if (!waiting_) return {};
        waiting_ = false;
        ++answers_;
        return "\r";
    }
    bool keys_exhausted() const override { return answers_ > 10000; }
    void idle() override { waiting_ = true; }

private:
    bool waiting_ = false;
    long answers_ = 0;
};

}  // namespace

const preview::Profile& default_print_profile(const std::string& program) {
    return *preview::find_profile(program == "plainprint" ? "dotmatrix" : "daisy");
}

PrintedDocument print_without_dialogue(const fs::path& doc, PrintJob job, const preview::Profile& profile) {
    const Registry registry;
    if (!registry.find(job.program)) throw PrintJobFailure("--program " + job.program + ": no such print formatter", 0);
    const fs::path doc_path = fs::absolute(doc);
    const fs::path capture_path = job.capture.empty() ? fs::path{} : fs::absolute(job.capture);
    CurrentFolder in_folder(doc_path.parent_path());
    SharedBlock block = std::move(job.start);
    load_document_option(block, job.settings.drives, doc_path.filename().string(), std::cerr);
    for (const std::string& set : job.sets) {
        const auto eq = set.find('=');
        if (eq == std::string::npos) throw PrintJobFailure("--set " + set + ": expected NAME=VALUE", 0);
        set_field(block, set.substr(0, eq), set.substr(eq + 1));
    }
    PrintedDocument printed;
    printed.loaded = block;
    // Request 2: page marker lines removed, one run from the first page number, no dialogue.
    block.request_code = request::print::print_once;
    block.job_kind = 0;
    block.file_name.clear();
    // Without an installed driver the block has no reverse-feed code (column
    // blocks would send escape and 0); the profile's own is used instead.
    if (block.reverse_feed_code == 0 && profile.kind == preview::ProfileKind::DaisyWheel) block.reverse_feed_code = 'D';
    // The editor puts escape before the dot-matrix printer's commands; a
    // block without a command prefix would print them as letters.
    if (block.command_prefix.empty()) block.command_prefix = "\x1B";
    printed.installed = preview::installed_from(block);

    std::optional<TemporaryFile> own_capture;
    if (capture_path.empty()) own_capture.emplace("torvale-print");
    const fs::path capture = own_capture ? own_capture->path() : capture_path;
    auto printer = std::make_unique<Printer>(capture.string(), std::nullopt);
    if (job.printer_limit > 0) printer->set_limit(job.printer_limit);
    Machine m(std::move(block), std::make_unique<AnsweringBackend>(), std::move(printer), job.settings, &registry);
    std::ostringstream trace;
    const RunResult result = follow_hand_offs(m, registry, job.program, &trace);
    m.printer->finish();
    const std::string name = job.shown_name.empty() ? doc.string() : job.shown_name;
    if (trace.str().find("TORVALEX") != std::string::npos || !m.failures.empty()) {
        // The failure as the run reports it: the file, the system's reason, the number.
        if (!m.failures.empty()) {
            const JobFailure& f = m.failures.front();
            const std::string what = f.detail.empty() ? name : f.detail;
            const std::string words = f.reason.empty() ? error_screen_words(f.number) : f.reason;
            throw PrintJobFailure(what + ": " + (words.empty() ? "run-time error" : words) + " (error " + std::to_string(f.number) + ")",
                                  f.number);
        }
        const std::string words = error_screen_words(m.block.error_number);
        throw PrintJobFailure(name + ": printing failed with run-time error " + std::to_string(m.block.error_number) +
                                  (words.empty() ? "" : " (" + words + ")"),
                              m.block.error_number);
    }
    if (result.outcome != RunOutcome::Editor)
        throw PrintJobFailure(name + ": " + job.program + " did not finish the print" + (result.message.empty() ? "" : ": " + result.message), 0);
    if (job.stream == StreamInMemory::No) return printed;
    try {
        printed.stream = preview::read_stream_file(capture.string());
    } catch (const preview::StreamReadError& e) {
        throw PrintJobFailure(e.what(), 0);
    }
    return printed;
}

}  // namespace tv
