// The editor's text window as the interactive block functions draw it:
// lines at their left margins with the end-of-line mark, rows 1 to 22.
#pragma once

#include "format/format_common.hpp"

namespace tv::format {

inline constexpr int last_text_row = 22;

// One document line at a screen row, from its left margin; the cursor
// line is shown from `first_column` on. Character 254 follows a text that
// ends inside the row; the rest of the row is blanked.
enum class LineRole { Other, Cursor };
void show_editor_line(Machine& m, int i, int row, LineRole role);
// Lines from `first` on at rows `row` to 22; rows after the last line blanked.
void show_lines_from(Machine& m, int first, int row, int cursor_line = 0);

}  // namespace tv::format
