// Translation of a line for the printer: the printer control characters of
// the block's code list and the printer codes (characters 225 and above) are
// replaced by what the installed printer expects. Both the proportional and
// the fixed-pitch output send every text through it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "shared/block/shared_block.hpp"

namespace tv {

// First every character equal to `control_codes`(k), k = 0..5, becomes
// `control_print_codes`(k); then every character of 225 or above that is
// listed in `code_chars` is replaced by its `code_strings` entry (the scan
// goes on after the inserted string); an unlisted one is kept.
//
// `position`, when given, is a position in `text` (0-based) and is moved to
// where the same character stands in the result, so that a place found
// before the translation (the first stretchable blank) stays on the same
// character when printer codes before it expand.
std::string translate(std::string_view text, const SharedBlock& b, std::size_t* position = nullptr);

}  // namespace tv
