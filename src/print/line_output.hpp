// The interface between the page layout engine and the printer: the engine
// decides what goes on which line and hands each line over here; the forms
// behind it (proportional, fixed pitch) make the bytes.
#pragma once

#include <functional>
#include <string>

#include "print/fixed_output.hpp"
#include "print/printer_port.hpp"
#include "print/proportional_output.hpp"
#include "shared/block/shared_block.hpp"
#include "shared/base/width_table.hpp"

namespace tv {

// One text line as the layout engine has prepared it.
struct PrintLine {
    std::string text;            // the printed copy (right-aligned, centred, rule-filled)
    bool paragraph_end = false;  // the document line contains the paragraph mark
    int start_column = 1;        // printer column of its first character
    int length = 0;              // its line length in columns
    HalfUnits centre_extra{};    // the rest of a centred line's margin, in half units
    JustifyModes modes;
    int width_free = 0;          // its width-free count (line attribute 2)
    bool justify = true;         // false for footnote lines (and header and footer lines) sent in fixed pitch
};

class LineOutput {
public:
    virtual ~LineOutput() = default;
    virtual void text_line(OutputMode mode, const PrintLine& line) = 0;
    // text_line() for a line the caller has no more use for: an output that
    // keeps the text it prints takes it instead of a copy.
    virtual void take_line(OutputMode mode, PrintLine&& line) { text_line(mode, line); }
    // Ends the printer line.
    virtual void line_end(OutputMode mode) = 0;
    // The n line ends after a text line; `next` is the document line after it.
    virtual void text_line_ends(OutputMode mode, int n, const Text& /*next*/) {
        for (int k = 0; k < n; ++k) line_end(mode);
    }
    // Moves the paper back to the top of a column block: base pitch, over to
    // `column`, `reverse_feeds` reverse feeds, a line end.
    virtual void column_top(OutputMode mode, int column, int reverse_feeds) = 0;
    // Tells the printer that printing was stopped (character 127).
    virtual void stop_mark() = 0;
};

// The line output of the print formatter: proportional lines with width
// commands, fixed-pitch lines as plain characters.
class PrinterLineOutput : public LineOutput {
public:
    PrinterLineOutput(const SharedBlock& b, PrinterPort& port, std::function<void()> wheel_exchange)
        : b_(b), port_(port), fixed_(b, port, std::move(wheel_exchange)), proportional_(b, port, fixed_) {}

    void text_line(OutputMode mode, const PrintLine& line) override { print_line(mode, line, line.text); }
    void take_line(OutputMode mode, PrintLine&& line) override { print_line(mode, line, std::move(line.text)); }
    void line_end(OutputMode mode) override;
    void column_top(OutputMode mode, int column, int reverse_feeds) override;
    void stop_mark() override { port_.send("\x7F"); }
    // Bytes that go to the printer as they are (a printer code of its own).
    void send_raw(std::string_view bytes) { port_.send(bytes); }
    // A formatter for printers without proportional spacing: every line,
    // footnotes included, goes out in fixed pitch.
    virtual bool fixed_pitch_only() const { return false; }

    // The printer set-up line sent before printing: the base pitch, over to
    // column 10, and 60 blanks with width commands; no line end.
    void setup_line(JustifyModes modes);

    ProportionalOutput& proportional() { return proportional_; }

private:
    // `line` as text_line() prints it, from `text` (its text, copied or
    // taken; `line.text` itself is not read).
    void print_line(OutputMode mode, const PrintLine& line, std::string text);

    const SharedBlock& b_;
    PrinterPort& port_;
    FixedOutput fixed_;
    ProportionalOutput proportional_;
};

}  // namespace tv
