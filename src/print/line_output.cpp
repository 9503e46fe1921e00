/*
 * Routes each prepared line to the fixed-pitch or the proportional output and sends the control
 * bytes for line ends and for moving back up the paper. Both outputs write to the same port, so
 * bytes reach the printer in call order.
 */
#include "print/line_output.hpp"
#include "shared/base/chars.hpp"

#include <algorithm>

namespace tv {

void PrinterLineOutput::print_line(OutputMode mode, const PrintLine& line, std::string text) {
    if (mode == OutputMode::Fixed) {
        fixed_.text_line(text, line.start_column);
        return;
    }
    // The start column is set up before the branch because table lines and ordinary lines both
    // depend on it.
    proportional_.line_start(line.start_column, OutputMode::Proportional);
    if (text.find(chars::cell_separator) != std::string::npos) {
        // Table lines leave here, before paragraph marks are replaced, so they are handed on with
        // their marks.
        proportional_.table_line(std::move(text), line.length, line.start_column, line.modes);
        return;
    }
    // The paragraph mark prints as a blank, except that justify-all keeps it.
    if (!line.modes.justify_all && text.find(chars::paragraph_mark) != std::string::npos)
        std::replace(text.begin(), text.end(), chars::paragraph_mark, ' ');
    proportional_.proportional_line(std::move(text), line.length,
                                    LineFacts{line.paragraph_end, line.centre_extra, line.start_column}, line.modes);
}

void PrinterLineOutput::line_end(OutputMode mode) {
    if (b_.printer_type != 3 && mode == OutputMode::Proportional)
        port_.send(std::string_view("\x1F\x1B\x00 \r\n", 6));
    else
        port_.send(crlf);
    proportional_.carriage_returned();
}

void PrinterLineOutput::column_top(OutputMode mode, int column, int reverse_feeds) {
    port_.send("\x1B\x1F\x0D ");
    // The string above already ends with one blank, so column 10 needs 8 more to make the 9 that
    // lead there from column 1.
    send_repeated(port_, " ", column - 2L);
    const char feed[] = {'\x1B', static_cast<char>(b_.reverse_feed_code)};
    send_repeated(port_, std::string_view(feed, 2), reverse_feeds);
    // The line end comes last, after the reverse feeds, and also tells the proportional output
    // that the carriage has returned.
    line_end(mode);
}

void PrinterLineOutput::setup_line(JustifyModes modes) {
    proportional_.line_start(10, OutputMode::Proportional);
    proportional_.proportional_line(std::string(60, ' '), 65, LineFacts{false, HalfUnits(0), 10}, modes);
}

}  // namespace tv
