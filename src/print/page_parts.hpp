// The parts of a printed page around its text: the header and footer lines
// from the page tables, and the footnotes from the document's footnote file,
// printed below the text and, when the document ends with footnotes left
// over, on pages of their own.
#pragma once

#include "print/footnotes.hpp"
#include "print/line_output.hpp"
#include "print/page_layout.hpp"
#include "shared/io/files.hpp"

namespace tv {

class PrintPageParts : public PageParts {
public:
    PrintPageParts(const SharedBlock& b, Files& files, PrinterLineOutput& out, LayoutHost& host)
        : b_(b), files_(files), out_(out), host_(host) {}

    void load_page_texts(const SharedBlock& b, PageTables& tables) override;
    void header_command(const Text& line, PageTables& tables) override;
    void footer_command(const Text& line, PageTables& tables) override;
    void print_page_line(PageLineKind kind, const Text& text, OutputMode mode) override;

    // Reads the footnote file the document names (file 2). A file that cannot
    // be opened or read is a run-time error; one that announces no lines
    // leaves the document without footnotes.
    void footnote_setup(LayoutState& s) override;
    void count_references(Text& line, LayoutState& s) override;
    bool counts_references() const override { return active_; }
    int print_footnotes(int lines_left, LayoutState& s) override;
    int print_footnote_page(LayoutState& s) override;
    void footnote_wheel_again() override;
    bool footnotes_left_over(const LayoutState& s) const override;

    // The end of a document run: no footnote file, nothing reserved.
    void clear_footnotes(LayoutState& s);

private:
    int footnote_lines(int room, OutputMode mode);
    enum class Spread { Stretched, Natural };
    void send_line(const Text& text, int column, int length, OutputMode mode, Spread spread);
    bool printing() const { return b_.job_kind == 0; }
    void footnote_wheel_in();

    const SharedBlock& b_;
    Files& files_;
    PrinterLineOutput& out_;
    LayoutHost& host_;

    bool active_ = false;
    FootnoteFile file_;
    FootnoteCounts counts_;
    std::size_t lines_read_ = 0;  // lines of the footnote file taken so far (line 1 included)
    int wheel_state_ = 0;         // 0 no exchange, 1 text wheel in, 2 footnote wheel in
};

}  // namespace tv
