// The page layout engine: walks the document from line 1 to `last_line`,
// obeys the dot commands, decides where pages and columns end (widow and
// orphan rule, keep-together blocks, columns with reverse feeds), prints each
// text line through the line output, and at the top and bottom of every page
// hands over to the header, footer and footnote printers. The same engine
// serves every print job and the pagination pass that writes page marker
// lines into the document without printing.
#pragma once

#include <array>
#include <optional>

#include "print/line_output.hpp"
#include "print/page_markers.hpp"
#include "print/page_texts.hpp"
#include "shared/block/shared_block.hpp"

namespace tv {

// The engine's state. The modes keep their value for as long as the
// formatter runs (a document that leaves centring on starts its next copy
// centred); the counters marked below are reset by each document run or
// each page break.
// The most pages one job lays out, printed or not: the page counter's
// range. A job that would begin one more (footnotes carried from page to
// page, a document of page breaks) ends with run-time error 6 (overflow)
// through the program's trap, as the printer limit ends a job.
inline constexpr int max_job_pages = 32767;

struct LayoutState {
    int line = 1;               // the line pointer
    int spacing = 1;            // lines each text line takes ("/LS"); reset by a run
    int lines_used = 0;         // lines of the body used (in the current column); reset by a run
    int proportional = 2;       // 2 proportional output, 0 fixed pitch; reset by a run
    bool justify_all = false;   // "/CS"
    bool centre_mode = false;   // "CT"
    bool fill_rule_mode = false;  // "/WL"
    bool right_mode = false;    // "/FR"
    bool simple_breaks = false; // "/OFF": no widow and orphan rule
    bool numbering = false;     // "/AD"
    int shift = 0;              // "/TS": columns added to proportional start columns
    int column_count = 0;       // "/CL": 0 = no columns
    int column_gap = 0;         // "/TB"
    int column_length = 0;      // "/CLL", else `lines_per_page`
    bool fixed_column_length = false;
    int column_index = 0;       // columns of the block already finished; reset by a page break
    int column_lines = 0;       // lines printed in this column (fixed length only); reset by a page break
    int column_offset = 0;      // columns added to start columns in this column; reset by a page break
    int column_start_shift = 0; // the shift of the first line of a new column (fixed pitch)
    int lines_before_columns = 0;  // lines used when the block started; reset by a page break
    int lines_at_line_start = 0;
    int bottom_adjust = 0;      // `lines_per_page` MOD 2 with even spacing
    int widow_state = 0;        // 0..2 within the last two line spacings; reset by a page break
    int footnote_reserve = 0;   // lines kept free for footnotes (at most max_footnote_reserve)
    int pages_begun = 0;        // pages this job has begun, printed or not (at most max_job_pages)
    bool end_of_document = false;
    bool stop = false;
    bool page_closed = false;   // the last page has ended and no page has begun since

    bool columns_active() const { return column_count > 0; }
    OutputMode mode() const { return proportional == 2 ? OutputMode::Proportional : OutputMode::Fixed; }
};

// The mode commands of a command line: justify all ("/CS", "/SC"), centring
// ("CT", "/TC"), rule filling ("/WL", "/LW"), fixed pitch ("/FJ", "/SP",
// "/SM") and right alignment ("/FR", "/RF"); an on and an off command on one
// line: the on command wins. Without `proportional_commands` (the plain-print
// variant) only fixed pitch and right alignment are read.
void mode_commands(const Text& line, LayoutState& s, bool proportional_commands);

enum class PageLineKind { Header, Footer };

// The print run's services at page starts and while printing.
class LayoutHost {
public:
    virtual ~LayoutHost() = default;
    enum class Pause { Go, Stopped };
    // Before every page; Stopped when the user pressed End in the pause.
    virtual Pause pause_between_pages(int line_pointer) = 0;
    // After the page number has advanced: may set `job_kind` 1 (not printed).
    virtual void page_selection() = 0;
    virtual void status_line() = 0;
    // One look at the keyboard; true for the End key.
    virtual bool end_key_pressed() = 0;
    virtual void take_end_key() = 0;
    virtual bool end_key_taken() const = 0;
    // The print-wheel exchange prompt; waits for Enter.
    virtual void wheel_exchange() = 0;
    // Every text line as it is placed and every comment line, on the page
    // being laid out (the index scanner looks for its keys and marks there).
    virtual void examine_line(const Text&) {}
};

// The parts of a page built on the engine: header and footer texts, and
// footnotes. The defaults are those of a document that has neither.
class PageParts {
public:
    virtual ~PageParts() = default;
    // The block's header and footer texts into the page tables (before a job).
    virtual void load_page_texts(const SharedBlock&, PageTables&) {}
    // A "/HD" or "/FT" command line.
    virtual void header_command(const Text&, PageTables&) {}
    virtual void footer_command(const Text&, PageTables&) {}
    // Prints one non-empty header or footer line (the printer line is ended by the engine).
    virtual void print_page_line(PageLineKind, const Text&, OutputMode) {}
    // Footnotes: found at the start of every run; references counted in the
    // printed copy of every text line; printed at the page end, where they
    // use up lines of the `lines_left` on the sheet (returned).
    virtual void footnote_setup(LayoutState&) {}
    virtual void count_references(Text&, LayoutState&) {}
    // Whether count_references counts anything (a document with footnotes).
    virtual bool counts_references() const { return false; }
    virtual int print_footnotes(int /*lines_left*/, LayoutState&) { return 0; }
    // A page of footnotes only, after the end of the document: the lines it used.
    virtual int print_footnote_page(LayoutState&) { return 0; }
    virtual void footnote_wheel_again() {}
    virtual bool footnotes_left_over(const LayoutState&) const { return false; }
};

// Where a variant of the formatter lays out differently from propprint:
// its own dot commands, the right alignment of a text line, and what goes
// to the printer around a block of header or footer lines. The defaults
// are propprint's.
class LayoutVariant {
public:
    virtual ~LayoutVariant() = default;
    // propprint's "/CS", "/SC", "CT", "/TC", "/WL", "/LW" and "/PS" are obeyed.
    virtual bool proportional_commands() const { return true; }
    // The variant's own commands on command line `i`.
    virtual void command_line(const Text& /*line*/, int /*i*/, LayoutState&) {}
    // "/FR": the printed copy of line i is moved to the line's right end.
    virtual void right_align(Text& copy, const SharedBlock& b, int i) const;
    virtual void page_block_start(PageLineKind) {}
    virtual void page_block_end(PageLineKind) {}
};

class PageLayout {
public:
    PageLayout(SharedBlock& b, LayoutState& s, PageTables& tables, LineOutput& out, LayoutHost& host, PageParts& parts)
        : b_(b), s_(s), tables_(tables), out_(out), host_(host), parts_(parts) {}

    // Lays out and prints lines 1 to `last_line`, the first page numbered
    // `page_counter` + 1. Returns at the end of the document or when the
    // user stopped with End (the host then holds the End key).
    void run_document();

    // Ends the printer line in the current mode; blank_lines prints n empty
    // lines, but only on a printed page.
    void line_end() { out_.line_end(s_.mode()); }
    void blank_lines(int n);

    // A variant's layout differences (propprint's when none is set).
    void set_variant(LayoutVariant& v) { variant_ = &v; }

private:
    enum class Step { PageStart, LineLoop, TakeLine, TakeCommand, PageBreak, EndOfDocument, FootnotePage, Return };
    enum class PageEnd { Ended, LeaveRun, LeftOpen };
    enum class Taken { Next, PageBroken };

    Step page_start();
    Step line_loop();
    enum class Taking { Command, TextLine };  // a text line first looks at the keyboard and advances the number
    Step take(Taking what);
    Step page_break();
    Step end_of_document();
    Step stop_run();
    Step page_break_line();
    enum class PageEndBy { Bottom, PageBreak };
    PageEnd page_end(PageEndBy by);
    Step footnote_page();
    PageEnd bottom_of_sheet(int lines_left);
    Step after_page_end(PageEnd end);
    void reset_page_counters();

    // Columns: the next column of a block, or the end of the block when it
    // was the last (nullopt: the current line goes on in the new column).
    std::optional<Step> next_column();
    Step end_column_block();
    bool widow_rule_breaks();

    Taken command_line(const Text& line);
    void text_line(int i, const Text& line);  // `line` is doc(i)
    void print_text_line(int i);
    void advance_number(int i);
    void page_lines(PageLineKind kind, int n);
    void set_spacing(int n);

    // The document is lines 1 to `last_line`; whatever a block holds above it is not read.
    const Text& doc(int i) const {
        return i >= 0 && i <= b_.last_line && i < doc_line_count ? b_.doc_lines[static_cast<std::size_t>(i)] : no_line_;
    }
    bool line_ends_paragraph(int i) const;
    int attr(int i, int j) const { return i >= 0 && i < doc_line_count ? b_.attr(i, j) : 0; }

    SharedBlock& b_;
    LayoutState& s_;
    PageTables& tables_;
    LineOutput& out_;
    LayoutHost& host_;
    PageParts& parts_;
    LayoutVariant proportional_variant_;
    LayoutVariant* variant_ = &proportional_variant_;
    const Text no_line_;  // what doc() gives outside the document
};

}  // namespace tv
