// Draw mode: a box (or a single rule) typed over the text at the cursor, in
// the characters the printer can print.
#pragma once

#include <string>

#include "format/format_common.hpp"

namespace tv::format {

// Which characters make the box.
enum class BoxKind {
    GraphicCorners,  // graphic codes, the answer ended in "T"
    Graphic,         // graphic codes
    Ordinary,        // underscores and bars, the bottom edge underlined
};

// The text of row r (1..h) of a box of h rows and w >= 2 columns.
std::string box_row(BoxKind kind, int r, int h, int w);

// Lays the box onto the lines from `first` on at text column c (1-based):
// short lines are filled with blanks, line lengths raised to cover the box,
// lines without margins take those of the line above, `last_line` grows.
void lay_box(SharedBlock& b, BoxKind kind, int first, int c, int h, int w);

// How draw mode ends: normally (drawn, refused or no answer), the editor
// putting its cursor back; or, for a box narrower than two columns that
// passed the size test, like a failure: back to the editor with nothing else set.
enum class DrawEnd { Normal, NothingToDraw };

// Asks for the size ("5", F1, "30" is 5 lines by 30 columns; "T" at the end
// takes the other corners) and draws at the cursor.
DrawEnd draw_mode(Machine& m, FormatState& s);

}  // namespace tv::format
