// How a justified line shares its extra room among its gaps, for every
// output that stretches blanks: the proportional output (half units) and the
// plain-print microspacing (whole units of 1/120 inch).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tv {

// Where stretching starts: after the first word that follows the first fixed
// blank (character 175) and its blanks when the line has one (an indent or a
// label keeps its place), otherwise after the leading blanks and the first word.
std::size_t stretch_start(std::string_view text);

// `total` steps shared by `gaps` gaps: each gets the same share and the rest
// goes one step at a time to the middle gaps (gap k + (gaps - rest) / 2, a
// half rounded up). With fewer steps than gaps only the leftmost gaps
// stretch. Entry g - 1 is the extra of gap g; the size is the gaps used.
std::vector<int> spread_over_gaps(int total, int gaps);
// The same into `extras`, whose room is kept (for a caller that spreads line
// after line).
void spread_over_gaps(int total, int gaps, std::vector<int>& extras);

// Every fixed blank (character 175) becomes `blank`; `position`, when given,
// is moved with the text it points at.
void replace_fixed_blanks(std::string& text, const std::string& blank, std::size_t* position = nullptr);

}  // namespace tv
