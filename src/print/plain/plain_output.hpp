// The line output of the plain-print formatter, for printers without
// proportional spacing (above all dot-matrix printers, printer type 0, that
// take their commands behind `command_prefix`): fixed-pitch lines, justified
// by inserted blanks or by motion-index commands around the blanks, table
// cells, condensed regions, a character-set conversion, and raised, lowered
// and underlined text printed in extra passes with half-line feeds.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "print/fixed_output.hpp"
#include "print/line_output.hpp"
#include "print/printer_port.hpp"
#include "shared/block/shared_block.hpp"

namespace tv::plain {

// The formatter's own values, kept for as long as it runs.
struct PlainState {
    int pitch_number = 0;        // asked for by "/P"; restored after headers and footers
    bool pitch_set = false;      // a "/P" command was obeyed
    int justify_mode = 0;        // 0 none, 1 blank insertion ("/JF"), 2 microspace ("/MS")
    bool half_line = false;      // the printer is in half-line spacing
    bool condensed = false;      // a condensed region is open
    bool convert_chars = false;  // "/GF": characters 131..191 print as the character 32 codes higher
    bool last_in_passes = false; // the last text line was printed in passes and left half-line mode
    bool half_line_end = false;  // the next line end is the half line that ends the passes
    int head_column = 1;         // where the print head stands on the current printer line
};

// The printer commands, each behind `command_prefix`.
std::string normal_spacing(const SharedBlock& b);
std::string half_spacing(const SharedBlock& b);  // with the line end that follows it
std::string pitch_command(const SharedBlock& b, int pitch);

// "/JF": blanks inserted after the blanks of the line, from the middle of its
// stretchable part outwards, alternately to the left and to the right, until
// the text is `room` characters long; fixed blanks then print as blanks.
std::string insert_blanks(std::string text, int room, const Text& blank);

// Microspace justification of a translated text to `room` characters: the
// extra (room - length) x `pitch_units` 1/120 inch is spread over the gaps,
// each gap blank sent between two motion-index commands (printer type 3:
// microspace codes before the gap blanks).
std::string microspaced(std::string text, int room, const SharedBlock& b);

// A line of cells (character 179) justified cell by cell.
std::string cell_line(std::string text, int room, const SharedBlock& b);

// The three (or two) print passes of a line with raised (241 pairs), lowered
// (246 pairs) or underlined (242 to 243) text: what is sent for each.
struct Passes {
    std::string raised;  // empty when the line has no 241
    std::string main;
    std::string lower;   // empty for a line with raised text only
};
Passes split_passes(std::string_view text, const Text& blank);

class PlainLineOutput : public PrinterLineOutput {
public:
    PlainLineOutput(const SharedBlock& b, PrinterPort& port, std::function<void()> wheel_exchange, PlainState& st)
        : PrinterLineOutput(b, port, wheel_exchange), b_(b), port_(port), fixed_(b, port, std::move(wheel_exchange)),
          st_(st) {}

    void text_line(OutputMode mode, const PrintLine& line) override;
    void take_line(OutputMode mode, PrintLine&& line) override { text_line(mode, line); }
    void line_end(OutputMode mode) override;
    void text_line_ends(OutputMode mode, int n, const Text& next) override;

    bool fixed_pitch_only() const override { return true; }
    // A header or footer line, ready but for the character conversion and
    // the translation, at `column`; never justified.
    void page_line(const Text& text, int column);

    // Printer commands between lines ("/P", headers in their own pitch).
    void send_codes(std::string_view bytes) { port_.send(bytes); }
    // The head moves to `column` of the current printer line.
    void move_head(int column);
    // Normal line spacing again, if the printer was left in half-line mode.
    void restore_normal_spacing();

private:
    // The "/GF" conversion, then the printer translation.
    std::string converted(std::string text) const;
    void send_at(const std::string& text, int column);
    void print_in_passes(const std::string& text, int column);

    const SharedBlock& b_;
    PrinterPort& port_;
    FixedOutput fixed_;
    PlainState& st_;
};

}  // namespace tv::plain
