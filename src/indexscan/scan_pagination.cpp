#include "indexscan/scan_pagination.hpp"

#include "print/page_markers.hpp"
#include "print/page_parts.hpp"
#include "shared/document_file.hpp"

namespace tv {
namespace {

// The settings a document file brings, copied to the job's block so that the
// job shows (and its error trap rebuilds the ruler from) the file scanned last.
void copy_settings(const SharedBlock& from, SharedBlock& to) {
    to.left_margin = from.left_margin;
    to.line_spacing = from.line_spacing;
    to.spacing_extra = from.spacing_extra;
    to.first_page_number = from.first_page_number;
    to.lines_per_page = from.lines_per_page;
    to.line_length = from.line_length;
    to.top_margin = from.top_margin;
    to.print_type = from.print_type;
    to.page_length = from.page_length;
    to.active_left_margin = from.active_left_margin;
    to.active_line_length = from.active_line_length;
    to.last_line = from.last_line;
}

}  // namespace

class ScanPagination::Host : public LayoutHost {
public:
    Host(const SharedBlock& doc, ScanClient& client) : doc_(doc), client_(client) {}

    Pause pause_between_pages(int) override { return Pause::Go; }
    void page_selection() override {}
    void status_line() override { client_.page_start(doc_.page_counter); }
    bool end_key_pressed() override { return !stopped_ && client_.stop_key(); }
    void take_end_key() override { stopped_ = true; }
    bool end_key_taken() const override { return stopped_; }
    void wheel_exchange() override {}
    void examine_line(const Text& line) override { client_.examine(line, doc_.page_counter); }

    bool stopped_ = false;

private:
    const SharedBlock& doc_;
    ScanClient& client_;
};

// Nothing reaches a printer: the layout does not print for this job kind.
class ScanPagination::NoPort : public PrinterPort {
public:
    void send(std::string_view) override {}
};

// The print formatter's page parts, for their footnote counts. A footnote
// file that cannot be read leaves the document without footnotes instead
// of ending the scan.
class ScanPagination::Parts : public PrintPageParts {
public:
    using PrintPageParts::PrintPageParts;
    void footnote_setup(LayoutState& s) override {
        if (trapped([&] { PrintPageParts::footnote_setup(s); })) clear_footnotes(s);
    }
};

ScanPagination::ScanPagination(Files& files, ScanClient& client)
    : files_(files), doc_(std::make_unique<SharedBlock>()), host_(std::make_unique<Host>(*doc_, client)),
      port_(std::make_unique<NoPort>()), out_(std::make_unique<PrinterLineOutput>(*doc_, *port_, [] {})),
      parts_(std::make_unique<Parts>(*doc_, files, *out_, *host_)) {}

ScanPagination::~ScanPagination() = default;

bool ScanPagination::scan_document(SharedBlock& job) {
    SharedBlock& d = *doc_;
    d.blank_string = job.blank_string;
    d.control_codes = job.control_codes;
    d.source_name = job.source_name;
    load_document(d, files_);
    // Page marker lines are removed before printing, so they take no place.
    remove_page_markers(d);
    // Any job kind but a print (0, 1) or the pagination pass (2) lays out
    // without printing and without writing page markers.
    d.job_kind = 3;
    d.link_mode = job.link_mode;
    d.link_index = job.link_index;
    d.link_last = job.link_last;
    d.page_counter = job.page_counter;
    d.footnote_lines = job.footnote_lines;
    copy_settings(d, job);

    PageLayout engine(d, state_, tables_, *out_, *host_, *parts_);
    engine.run_document();

    job.page_counter = d.page_counter;
    job.footnote_lines = d.footnote_lines;
    job.block_first = wrap16(state_.line);
    return host_->stopped_;
}

}  // namespace tv
