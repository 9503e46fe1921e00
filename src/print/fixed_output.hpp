// The fixed-pitch output: a line is sent as its characters, placed by blanks
// at its printer column, with a stop for a print-wheel exchange at every
// character 237.
#pragma once

#include <functional>
#include <string_view>

#include "print/printer_port.hpp"
#include "shared/block/shared_block.hpp"

namespace tv {

class FixedOutput {
public:
    // `wheel_exchange` asks the user to change the print wheel and waits.
    FixedOutput(const SharedBlock& b, PrinterPort& port, std::function<void()> wheel_exchange)
        : b_(b), port_(port), wheel_exchange_(std::move(wheel_exchange)) {}

    // Translates the text, prints every 179 as `blank_string`, moves from
    // column 1 to printer column `column` with blanks and sends the text;
    // at each character 237 the text so far is sent, the wheel is exchanged,
    // and the text goes on after the 237 (which is not sent).
    void text_line(std::string_view text, int column);
    // The same for a text already translated (microspace codes inside it
    // must reach the printer as they are).
    void send_translated(std::string_view translated, int column);

private:
    const SharedBlock& b_;
    PrinterPort& port_;
    std::function<void()> wheel_exchange_;
};

// Carriage return and line feed.
inline constexpr std::string_view crlf = "\r\n";

}  // namespace tv
