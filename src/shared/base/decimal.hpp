// Reading numbers out of typed answers and document files: the leading
// decimal number of a text, and how a fraction becomes a block integer.
#pragma once

#include <cstdint>
#include <string_view>

#include "shared/base/errors.hpp"

namespace tv {

// The numeric value of a text: leading blanks are skipped, then the longest
// leading part that forms a decimal number (an optional "+" or "-", digits,
// an optional decimal point and fraction digits) is taken; a text without
// such a part reads as 0. No exponent and no blanks inside the number:
// "12AB" is 12, " 7" is 7, "-.5" is -0.5, "1 2" is 1, "1E3" is 1, "-" is 0.
// A number too large for a double is run-time error 6, overflow.
double read_decimal(std::string_view text);

// The whole number nearest to v, halves rounded away from zero: 2.5 gives 3,
// -2.5 gives -3, 2.4 gives 2. Typed answers and document numbers are made
// whole this way.
double round_half_away(double v);

// round_half_away(v) as a block integer; a value outside -32768..32767 is
// run-time error 6, overflow.
int16_t whole_number(double v);

}  // namespace tv
