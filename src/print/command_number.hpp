// The number reader of dot commands: "/LS 2", "/CL 3 /TB 2 /CLL 40", and the
// number after "No." that "/AD" advances. It differs from the reader of typed
// answers: blanks between the digits are ignored ("/TS 1 2" shifts by 12).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tv {

// Where a number stands in a text and what it reads as.
struct NumberScan {
    bool found = false;      // at least one digit was read
    double value = 0;
    std::size_t begin = 0;   // first character of the number (after the leading blanks)
    std::size_t end = 0;     // one past its last sign, digit or point (trailing blanks excluded)
};

// Reads from `from` on: leading blanks are skipped, blanks between digits are
// ignored, one sign at the start and one decimal point are allowed, reading
// stops at the first other character.
NumberScan scan_number(std::string_view text, std::size_t from);

// The argument of a dot command: the number that follows position `from`,
// rounded to a whole number (halves away from zero); no number gives 0. A
// number beyond the block's 16-bit integers is run-time error 6.
int16_t command_number(std::string_view text, std::size_t from);

// The argument of the first occurrence of `command` in `line`, read from the
// characters after its letters; 0 when the command is not in the line.
int16_t command_argument(std::string_view line, std::string_view command);

}  // namespace tv
