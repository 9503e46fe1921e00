/*
 * Draws document lines into the 80-column text window, one per screen row. Each row is written
 * across its full width, so nothing of an earlier display stays behind. Document text and
 * attributes are only read here.
 */
#include "format/editor_view.hpp"

#include <algorithm>

namespace tv::format {

void show_editor_line(Machine& m, int i, int row, LineRole role) {
    Console& con = m.console;
    const SharedBlock& b = m.block;
    const int left = std::clamp<int>(b.attr(i, 0), 1, 80);
    const Text& t = line(b, i);
    const std::size_t from = role == LineRole::Cursor ? static_cast<std::size_t>(std::max(b.first_column - 1, 0)) : 0;
    // The test keeps substr within the text when the line ends left of first_column.
    const Text shown = from < t.size() ? t.substr(from, static_cast<std::size_t>(80 - left)) : Text();
    set_normal_colors(con);
    con.locate(row, 1);
    con.blanks(left - 1);
    con.write(shown);
    // The end mark lands in column 79 at the latest, or 78 on the cursor line, whatever the left
    // margin.
    const int room = role == LineRole::Cursor ? 78 - left : 79 - left;
    int used = left - 1 + static_cast<int>(shown.size());
    if (static_cast<int>(role == LineRole::Cursor ? shown.size() : t.size()) <= room && used < 80) {
        con.write(std::string(1, end_marker));
        ++used;
    }
    if (used < 80) con.blanks(80 - used);
}

void show_lines_from(Machine& m, int first, int row, int cursor_line) {
    Console& con = m.console;
    for (int i = first; row <= last_text_row; ++i, ++row) {
        if (i >= 1 && i <= document_end(m.block)) {
            show_editor_line(m, i, row, i == cursor_line ? LineRole::Cursor : LineRole::Other);
        } else {
            set_normal_colors(con);
            con.locate(row, 1);
            con.blanks(80);
        }
    }
}

}  // namespace tv::format
