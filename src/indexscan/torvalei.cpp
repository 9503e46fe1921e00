#include "indexscan/torvalei.hpp"

#include <optional>

#include "indexscan/entry_scan.hpp"
#include "indexscan/scan_pagination.hpp"
#include "print/job_status.hpp"
#include "shared/document_file.hpp"
#include "shared/block/job_codes.hpp"

namespace tv {
namespace {

constexpr std::string_view editor = "TORVALE.EXE";
constexpr std::string_view recovery = "TORVALEX.EXE";
constexpr char stop_key_char = '\x0E';  // Ctrl+N

class IndexScanner : public ScanClient {
public:
    explicit IndexScanner(Machine& m) : m_(m), b_(m.block), con_(m.console) {}

    void run();

    // What the pagination asks of the scan.
    void page_start(int page) override;
    void examine(const Text& line, int page) override;
    bool stop_key() override;

private:
    [[noreturn]] void start();
    [[noreturn]] void walk_file_list();
    [[noreturn]] void finish();
    void finish_entries();
    void write_entries();
    [[noreturn]] void error_trap(int number);

    Machine& m_;
    SharedBlock& b_;
    Console& con_;
    bool table_mode_ = false;
    bool stopped_ = false;
    bool keys_ended_ = false;  // the keys are used up for good: no more looks
    bool finishing_again_ = false;  // started from the error screen to finish
    std::optional<IndexCheck> index_check_;
};

void IndexScanner::run() {
    // The standard error trap: a failure ends at the error-recovery screen,
    // which starts this program again to hand back what was collected.
    // The index check holds the last page item of each key back from the key
    // lines: they are written whole before anything leaves this program.
    try {
        if (const auto number = trapped_job(m_, [&] { start(); })) error_trap(*number);
    } catch (...) {
        write_entries();
        throw;
    }
}

void IndexScanner::write_entries() {
    if (index_check_) index_check_->write_entries();
}

void IndexScanner::start() {
    // Back from the error screen: only the finishing step is left to do.
    if (b_.request_code == request::index_scan_failed) {
        b_.request_code = to_editor::done;
        finishing_again_ = true;
        finish();
    }

    // An empty entry table.
    for (int i = 0; i <= max_entries; ++i) {
        b_.doc_lines[static_cast<std::size_t>(i)].clear();
        for (int j = 0; j < 3; ++j) b_.attr(i, j) = 0;
    }

    table_mode_ = b_.job_kind == 4;
    if (table_mode_) {
        b_.entry_file_name = Text(table_file_name);
        b_.entry_count = 1;  // the next free entry
        walk_file_list();
    }

    // Index mode: the key list. A failure while it is read leaves an empty
    // index (not the count of an earlier run), and the error screen names
    // the file.
    b_.entry_file_name = Text(index_list_name);
    b_.entry_count = 0;
    b_.file_name = Text(index_list_name);
    if (load_key_list(b_, m_.files) == 0) {
        // No keys: back at once, the request left as it came.
        b_.link_mode = 0;
        b_.job_kind = 0;
        hand_off(m_, editor);
    }
    index_check_.emplace(b_);
    walk_file_list();
}

// Every document of the list in turn, the pages numbered on through the list.
void IndexScanner::walk_file_list() {
    ScanPagination pagination(m_.files, *this);
    for (;;) {
        const auto k = static_cast<std::size_t>(b_.link_index);
        b_.file_name = k < b_.link_files.size() ? b_.link_files[k] : Text();
        if (b_.file_name.empty() || b_.file_name == b_.blank_string) finish();
        b_.source_name = b_.file_name;
        if (pagination.scan_document(b_)) stopped_ = true;
        if (b_.link_index == b_.link_last || b_.link_index > 18 || stopped_) finish();
        b_.link_index = wrap16(b_.link_index + 1);
    }
}

// The status line at every page start: the job, the file and the page.
void IndexScanner::page_start(int page) {
    // The scanner has no pause: the field always reads " OFF ".
    write_job_status(con_, b_, page, PauseShown::Off);
    set_normal_colors(con_);
}

void IndexScanner::examine(const Text& line, int page) {
    b_.page_counter = wrap16(page);
    if (table_mode_)
        table_check(b_, line);
    else
        index_check_->examine(line);
}

// One look at the keyboard: Ctrl+N stops the scan, other keys are dropped.
// Once a key script is used up no key can come any more, and the looks
// (one a line) are left out; a terminal is looked at on every line, which
// also shows it the status line.
bool IndexScanner::stop_key() {
    if (keys_ended_) return false;
    const std::string k = con_.read_key();
    if (k.empty() && con_.backend().keys_exhausted() && !con_.backend().sleeps_until_input()) keys_ended_ = true;
    return k.size() == 1 && k[0] == stop_key_char;
}

// Hands the entries back to the editor as a plain document.
void IndexScanner::finish() {
    // The document, footnote and table files.
    for (const int n : {1, 2, 3}) m_.files.close(n);
    write_entries();
    index_check_.reset();
    b_.link_index = 0;
    b_.page_range_flag = 0;
    b_.pages_only = 0;
    b_.source_name = b_.entry_file_name;
    b_.doc_name = b_.source_name;
    finish_entries();
    if (b_.entry_count < 1) {
        b_.entry_count = 1;
        b_.attr(1, 0) = 1;
        b_.attr(1, 1) = 255;
    }
    reset_entry_document_settings(b_);
    b_.last_line = b_.entry_count;
    b_.request_code = to_editor::done;
    b_.cursor_row = 1;
    b_.current_line = 0;
    b_.link_mode = 0;
    b_.job_kind = 0;
    hand_off(m_, editor);
}

void IndexScanner::finish_entries() {
    if (b_.entry_file_name == table_file_name) {
        // The count pointed at the next free entry.
        b_.entry_count = wrap16(b_.entry_count - 1);
        const int n = std::clamp<int>(b_.entry_count, 0, max_entries);
        for (int i = 1; i < doc_line_count; ++i) {
            if (i > n) b_.attr(i, 2) = 0;
            b_.attr(i, 0) = i <= n ? 1 : 0;
            b_.attr(i, 1) = i <= n ? 255 : 0;
        }
        b_.doc_lines[0].clear();
        if (const auto failed = trapped([&] { write_table_file(b_, m_.files); })) {
            // Writing the table failed. The first time the error screen says
            // so and this step runs again; a second failure gives the
            // entries back without the file rather than go round for ever.
            if (!finishing_again_) {
                b_.entry_count = wrap16(b_.entry_count + 1);
                throw RunError(*failed, "writing " + std::string(table_file_name));
            }
            m_.files.close_all();
            b_.error_number = wrap16(*failed);
        }
        return;
    }
    b_.source_name = Text(index_result_name);
    b_.doc_name = b_.source_name;
    if (b_.entry_count >= 1) finish_index_entries(b_);
}

void IndexScanner::error_trap(int number) {
    write_entries();
    set_normal_colors(con_);
    (void)trapped([&] { m_.files.close_all(); });
    rebuild_ruler(b_);
    b_.error_number = wrap16(number);
    b_.request_code = request::index_scan_failed;
    hand_off_from_trap(m_, recovery);
}

}  // namespace

void run_torvalei(Machine& m) {
    IndexScanner s(m);
    s.run();
}

}  // namespace tv
