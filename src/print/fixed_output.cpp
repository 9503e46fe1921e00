/*
 * Sends a line to the printer as plain characters in one pitch. The text is translated first, then
 * its cell separators are expanded into a separate buffer, and only then do the positioning blanks
 * and the text go out, cut at each wheel mark. Text that is already translated enters at the
 * second step.
 */
#include "print/fixed_output.hpp"

#include <string>

#include "print/translate.hpp"
#include "shared/block/text_limit.hpp"
#include "shared/base/chars.hpp"

namespace tv {

void FixedOutput::text_line(std::string_view text, int column) { send_translated(translate(text, b_), column); }

void FixedOutput::send_translated(std::string_view translated, int column) {
    std::string line;
    for (const char c : translated) {
        if (c == chars::cell_separator)
            append_checked(line, b_.blank_string, "a printed line");
        else
            line += c;
    }
    send_repeated(port_, " ", column - 1L);
    std::string out;
    std::size_t from = 0;
    for (;;) {
        const auto stop = line.find(chars::wheel_mark, from);
        out.append(line, from, stop == std::string::npos ? std::string::npos : stop - from);
        port_.send(out);
        out.clear();
        // The check stands after the send, so the piece behind the last mark goes out without
        // another exchange.
        if (stop == std::string::npos) break;
        if (wheel_exchange_) wheel_exchange_();
        from = stop + 1;
    }
}

}  // namespace tv
