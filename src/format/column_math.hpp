// Column arithmetic: sums, averages, products and quotients of a table
// typed as text, the last block line being the formula line.
#pragma once

#include <optional>
#include <string>

#include "format/format_common.hpp"

namespace tv::format {

// A value as it is carried between steps: rounded to seven significant
// digits, like the text form of a single-precision number.
double single_value(double v);

// The text a result field of `width` columns shows for v: right-aligned,
// with `decimals` decimals (extra ones cut) or rounded to a whole number
// when the field has no "."; a value whose digits do not fit shows as
// `width` characters "*", so the text beside the field is never touched.
std::string field_text(double v, int width, std::optional<int> decimals);

// Works the formula line (`block_last`) over the data lines (`block_first`
// to `block_last` - 2). A block whose formula line has no "#" is left
// unchanged. The blank columns of the formula line separate the fields;
// the characters of the data lines are all kept. Division by zero stops the
// work and is run-time error 11, after the formula line has been cleaned up.
void column_arithmetic(SharedBlock& b);

}  // namespace tv::format
