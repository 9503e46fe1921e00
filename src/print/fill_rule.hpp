// Rule stretching: a text made of one repeated character (a row of "=" or
// "-", perhaps with digits and blanks around it) is stretched to the width
// of its line. Header and footer lines use it, and text lines in "/WL" mode.
#pragma once

#include <string>

namespace tv {

// `length` is the line's length in columns. A rule that ends with a fixed
// blank (character 175) is instead made `run_count` characters long: the
// fixed blank is removed and the first character of 33..126 becomes a run
// of `run_count` copies of itself. A text that is not a rule comes back
// unchanged.
std::string fill_rule(const std::string& text, int length, int run_count);

}  // namespace tv
