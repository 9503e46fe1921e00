// Column blanks and right alignment: a column cursor over the marked block;
// "+" inserts a column of blanks, "-" deletes a blank column, "R"
// right-aligns every line; Home ends.
#pragma once

#include "format/format_common.hpp"

namespace tv::format {

// A blank column inserted before text column `col` in every line of the
// block (lines that reach the column), each line length one more.
void insert_blank_column(SharedBlock& b, LineRange block, int col);
// The character at text column `col` removed where it is a blank, those
// line lengths one less.
void delete_blank_column(SharedBlock& b, LineRange block, int col);
// Blanks in front of each line up to attribute 1 + attribute 2 characters.
// Returns false when a line was left because the string space ran short.
bool right_align(Machine& m, LineRange block);

// The interactive tool (function 16).
void column_blanks(Machine& m);

}  // namespace tv::format
