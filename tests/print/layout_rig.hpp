// A page layout engine on a fresh block, printing into a buffer, with a host
// that records what the print run would be asked.
#pragma once

#include <string>
#include <vector>

#include "host/editor_defaults.hpp"
#include "print/line_output.hpp"
#include "print/page_layout.hpp"
#include "print/page_parts.hpp"
#include "shared/io/files.hpp"
#include "support/block_lines.hpp"

namespace tv::print_test {

struct RecordingHost : LayoutHost {
    explicit RecordingHost(SharedBlock& block) : b(block) {}
    SharedBlock& b;
    std::vector<int> pages;     // page numbers, at each page start
    std::vector<int> skipped;   // pages that select_page left out
    int end_at_read = -1;       // the keyboard read (1-based) at which End is pressed
    int reads = 0;
    bool end = false;
    int wheel_stops = 0;
    bool (*leave_out)(int page) = nullptr;

    std::size_t max_pages = 0;  // when not 0: the run is stopped before page max_pages + 1

    Pause pause_between_pages(int) override { return max_pages != 0 && pages.size() >= max_pages ? Pause::Stopped : Pause::Go; }
    void page_selection() override {
        if (leave_out && leave_out(b.page_counter)) {
            b.job_kind = 1;
            skipped.push_back(b.page_counter);
        }
    }
    void status_line() override { pages.push_back(b.page_counter); }
    bool end_key_pressed() override { return ++reads == end_at_read; }
    void take_end_key() override { end = true; }
    bool end_key_taken() const override { return end; }
    void wheel_exchange() override { ++wheel_stops; }
};

struct LayoutRig {
    SharedBlock b = fresh_block();
    LayoutState s;
    PageTables tables;
    BufferPrinterPort port;
    RecordingHost host{b};
    PrinterLineOutput out{b, port, [this] { host.wheel_exchange(); }};
    Files files;  // names without a drive are taken in the current folder; A: as the test sets it
    PrintPageParts parts{b, files, out, host};
    PageLayout layout{b, s, tables, out, host, parts};

    LayoutRig() { b.reverse_feed_code = 10; }
    explicit LayoutRig(const std::filesystem::path& drive_a) : files(DriveMap{{drive_a, {}, {}}}) { b.reverse_feed_code = 10; }

    // The document: lines 1.. at column 10 with length 60.
    void document(const std::vector<std::string>& lines) { testing::put_lines(b, lines); }
    // One run, numbered from `first_page_number`.
    void run(int job_kind = 0) {
        b.job_kind = static_cast<int16_t>(job_kind);
        b.page_counter = static_cast<int16_t>(b.first_page_number - 1);
        layout.run_document();
    }
    std::vector<std::string> lines() const {
        std::vector<std::string> text;
        for (int i = 1; i <= b.last_line; ++i) text.push_back(b.doc_lines[static_cast<std::size_t>(i)]);
        return text;
    }
};

// Numbered lines "prefix1" .. "prefixN", each ending a paragraph when asked.
inline std::vector<std::string> numbered(const std::string& prefix, int from, int to, bool paragraphs = false) {
    std::vector<std::string> out;
    for (int k = from; k <= to; ++k) out.push_back(prefix + std::to_string(k) + (paragraphs ? "\x14" : ""));
    return out;
}
inline std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Printer lines of a fixed-pitch print, cut into sheets of `page_length`
// lines; blank lines are dropped and leading blanks removed.
inline std::vector<std::vector<std::string>> sheets(const std::string& bytes, int page_length) {
    std::vector<std::vector<std::string>> out;
    std::size_t from = 0;
    int row = 0;
    while (from < bytes.size()) {
        auto end = bytes.find("\r\n", from);
        if (end == std::string::npos) end = bytes.size();
        if (row % page_length == 0) out.emplace_back();
        std::string line = bytes.substr(from, end - from);
        line.erase(0, line.find_first_not_of(' ') == std::string::npos ? line.size() : line.find_first_not_of(' '));
        if (!line.empty()) out.back().push_back(line);
        ++row;
        from = end + 2;
    }
    return out;
}

// The pages a pagination pass found: the lines between its marker lines.
inline std::vector<std::vector<std::string>> marked_pages(const std::vector<std::string>& lines) {
    std::vector<std::vector<std::string>> out;
    for (const auto& l : lines) {
        if (l.size() >= 3 && l[0] == '/' && l[1] == '\xDF' && l[2] == '\xDF')
            out.emplace_back();
        else if (!out.empty())
            out.back().push_back(l);
    }
    return out;
}

}  // namespace tv::print_test
