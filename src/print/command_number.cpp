/*
 * Finds a number inside a text and turns it into a value. The scan copies the digits without their
 * blanks while it keeps positions in the original text; the two callers round the result, one of
 * them after first finding its command. Nothing is kept between calls.
 */
#include "print/command_number.hpp"

#include <string>

#include "shared/base/decimal.hpp"

namespace tv {

NumberScan scan_number(std::string_view text, std::size_t from) {
    NumberScan s;
    std::size_t i = from;
    while (i < text.size() && text[i] == ' ') ++i;
    s.begin = s.end = i;
    std::string digits;  // the number without its blanks
    bool point = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        digits += text[i++];
        s.end = i;
    }
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c == ' ') continue;
        if (c >= '0' && c <= '9') {
            s.found = true;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            break;
        }
        digits += c;
        // The end moves only past characters that were kept, so "1 2 x" reads as 12 and ends at 3,
        // just after the 2.
        s.end = i + 1;
    }
    // A lone sign or point leaves `found` false and the value 0, although `end` has already moved
    // past it.
    if (s.found) s.value = read_decimal(digits);
    return s;
}

int16_t command_number(std::string_view text, std::size_t from) {
    const NumberScan s = scan_number(text, from);
    return s.found ? whole_number(s.value) : int16_t{0};
}

int16_t command_argument(std::string_view line, std::string_view command) {
    const auto at = line.find(command);
    if (at == std::string_view::npos) return 0;
    return command_number(line, at + command.size());
}

}  // namespace tv
