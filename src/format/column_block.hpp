// Column block copy and move: a rectangle of text (lines and columns)
// copied to the cursor, over the text there; "ERASE" blanks the source.
#pragma once

#include "format/format_common.hpp"

namespace tv::format {

// The rectangle: lines of `source`, columns `column` to `column` + `width` - 1.
struct ColumnBlock {
    LineRange source;
    int column = 1, width = 0;
};

// Copies (or, with `erase`, moves) the rectangle to line `target_line`,
// column `target_column`. Every piece is taken before any is laid, so a
// target inside the source gives the same result as one elsewhere. Target
// lines get the active line length (raised to the longest of them) and,
// past the document's end, the active left margin.
void copy_column_block(SharedBlock& b, const ColumnBlock& block, int target_line, int target_column, bool erase);

// Asks "ERASE <Y/N>?" and copies the marked column block to the cursor.
void copy_or_move_block(Machine& m);

}  // namespace tv::format
