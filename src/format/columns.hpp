// Newspaper columns: the marked block set in C columns of P lines a page.
#pragma once

#include "format/format_common.hpp"

namespace tv::format {

// Asks for the column count and the lines a page, then sets the block.
void set_in_columns(Machine& m, FormatState& s);

// The engine: every block line filled to one past its length and closed by
// a cell separator, then each page of C x P lines laid side by side.
// Returns the number of lines the block has afterwards.
int lay_out_columns(SharedBlock& b, LineRange block, int columns, int page_lines);

}  // namespace tv::format
