// Re-wrapping a document by measured print widths instead of character
// counts: the line split and the paragraph reflow the proportional-spacing
// preparation runs, as plain functions over the shared block.
#pragma once

#include <string_view>

#include "shared/block/shared_block.hpp"
#include "shared/base/width_table.hpp"
#include "shared/base/chars.hpp"

namespace tv::propspace {

using chars::paragraph_mark;
using chars::soft_hyphen;
// Lines are no longer split once the document has more lines than this.
inline constexpr int split_line_limit = 1079;

// A line measured for proportional printing: 4 for a soft hyphen, 5 for a
// fixed blank, the table width of every other character (0 for control
// characters, printer codes and box characters).
Units measured_width(std::string_view text);
// What a line of this line length holds: 6 units a column.
Units capacity(int line_length);

struct LineMeasure {
    Units width;    // the whole line
    int last_fit;   // characters (from the start) that fit the capacity: 0..size
};
LineMeasure measure_line(const SharedBlock& b, int k);
bool too_wide(const SharedBlock& b, int k);

// A line number kept pointing at the same text while lines are inserted and
// removed before it (the end of a work range); null when nobody follows.
using FollowedLine = int*;

// Breaks line k at the last blank (from its second character on) where the
// text before it still fits, else after its first word when that word alone
// is too wide; the rest goes to a new line after it, and the paragraph is
// filled again. A line without such a blank is left alone.
void split_line(SharedBlock& b, int k, FollowedLine follow = nullptr);

// Fills the paragraph that holds line i again by measured width, up to line
// `limit`; returns the line where it stopped. Emptied lines are removed.
int reflow(SharedBlock& b, int i, int limit, FollowedLine follow = nullptr);

// Fills every paragraph from line `first` to `last` again, each reflow
// starting at the line after the previous one's stop; `last` follows its text.
void reflow_range(SharedBlock& b, int first, int& last);

// Removes every line of 1..last_line that begins with "/" and two characters
// 223 (page markers left by a pagination pass); later lines move up.
void remove_page_markers(SharedBlock& b);

}  // namespace tv::propspace
