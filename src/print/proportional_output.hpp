// Proportional spacing: every character is sent after a width command (the
// printer's horizontal motion index), so that the carriage moves from the
// middle of one character to the middle of the next by their own widths.
// Justified lines are filled to their exact length with microspaces (1/120
// inch) added to the blanks between words, the leftover going to the middle
// of the line. Lines with cell separators (character 179) print as table
// cells, each filled to its cell width.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "print/fixed_output.hpp"
#include "print/printer_port.hpp"
#include "print/translate.hpp"
#include "shared/block/shared_block.hpp"
#include "shared/base/width_table.hpp"

namespace tv {

// The two layout modes the proportional output decides with.
struct JustifyModes {
    bool justify_all = false;  // "/CS": every line justified, paragraph ends included
    bool right_mode = false;   // "/FR": text lines aligned to the right end
};

// What the proportional output knows of the document line it prints.
struct LineFacts {
    bool paragraph_end = false;  // the document line contains the paragraph mark
    HalfUnits centre_extra{};    // the part of a centred line's margin below a blank
    int start_column = 1;        // where the line starts (microspaced lines of printer type 3)
};

enum class OutputMode { Fixed, Proportional };

class ProportionalOutput {
public:
    ProportionalOutput(const SharedBlock& b, PrinterPort& port, FixedOutput& fixed) : b_(b), port_(port), fixed_(fixed) {}

    // The start of a printer line at `column`: in proportional mode the base
    // pitch, a blank and blanks up to the column (printer type 3: nothing);
    // in fixed-pitch mode a carriage return and line feed.
    void line_start(int column, OutputMode mode);

    // A text line of `length` columns: sent as it is, or justified when the
    // modes and the line call for it.
    void proportional_line(std::string text, int length, const LineFacts& facts, JustifyModes modes);

    // Header, footer and footnote lines: sent with their natural spacing, or
    // always stretched to exactly `length` columns, whatever the line's modes.
    void unchanged_line(std::string text, const LineFacts& facts) { send_unchanged(std::move(text), facts, Cell::No); }
    void justified_line(std::string text, int length, const LineFacts& facts) {
        gaps_.assign(text.size() + 2, HalfUnits(0));
        const Units natural = text_width(text);
        justify(std::move(text), natural, length, facts, JustifyModes{}, Cell::No);
    }

    // A row of table cells separated by character 179, in a line of
    // `length` columns starting at `start_column`.
    void table_line(std::string text, int length, int start_column, JustifyModes modes);

    // The printer line has ended (the carriage is back at column 1).
    void carriage_returned() { head_ = HalfUnits(0); }

    // The extra half units of each gap of the last line, gap 1 first.
    std::vector<HalfUnits> gap_extras() const;

private:
    enum class Cell { No, Yes };

    void decide(std::string text, int length, const LineFacts& facts, JustifyModes modes, Cell cell);
    // `natural` is the text's width as it stands (text_width).
    void justify(std::string text, Units natural, int length, const LineFacts& facts, JustifyModes modes, Cell cell);
    void send_unchanged(std::string text, const LineFacts& facts, Cell cell);
    void send_line(std::string text, std::size_t first_gap, Cell cell);
    std::size_t plain_run(const std::string& text, std::size_t p, std::size_t gap_from, std::size_t& gap);
    void send_microspaced(const std::string& text, std::size_t first_gap, int gaps, const LineFacts& facts, Cell cell);
    void embedded_command(const std::string& text, std::size_t& p);
    void move_to_column(long long column);

    // Byte building: a width command, a character that moves the carriage,
    // and bytes that do not; the carriage position is followed so that a
    // skipped table cell can be passed over.
    void motion(int n);
    void glyph(char c);
    void raw(char c) { *room(1) = c; }
    // `n` bytes at the end of the line's bytes, to be written in place: the
    // line is built in one pass into a buffer that only grows.
    void make_room(std::size_t n) {
        if (used_ + n > line_.size()) grow(n);
    }
    void grow(std::size_t n);
    char* room(std::size_t n) {
        make_room(n);
        char* at = line_.data() + used_;
        used_ += n;
        return at;
    }
    void flush();

    const SharedBlock& b_;
    PrinterPort& port_;
    FixedOutput& fixed_;
    std::vector<HalfUnits> gaps_;  // index 1.. : the extra of each gap
    std::vector<int> shares_;      // the gaps' shares of a justified line (room kept from line to line)
    std::string line_;             // bytes not yet sent: the first used_ of it
    std::size_t used_ = 0;
    int motion_index_ = 13;
    HalfUnits head_{};             // carriage position from column 1
    TranslationCheck translation_;
};

}  // namespace tv
