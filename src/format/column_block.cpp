#include "format/column_block.hpp"

#include <algorithm>
#include <vector>

namespace tv::format {

void copy_column_block(SharedBlock& b, const ColumnBlock& block, int target_line, int target_column, bool erase) {
    if (block.source.empty() || block.column < 1 || block.width < 1 || target_column < 1 || target_line < 1) return;
    const auto from = static_cast<std::size_t>(block.column - 1);
    const auto width = static_cast<std::size_t>(block.width);

    // The pieces, taken (and blanked at their place) before anything is laid.
    std::vector<Text> pieces;
    for (int i = block.source.first; i <= block.source.last; ++i) {
        Text& t = line(b, i);
        pieces.push_back(from < t.size() ? t.substr(from, width) : Text());
        if (erase && !pieces.back().empty()) {
            t.replace(from, pieces.back().size(), pieces.back().size(), ' ');
            refresh_width_free(b, i);
        }
    }

    const auto at = static_cast<std::size_t>(target_column - 1);
    std::vector<int> targets;
    for (std::size_t j = 0; j < pieces.size(); ++j) {
        const Text& piece = pieces[j];
        const int i = target_line + static_cast<int>(j);
        if (piece.empty() || i > max_text_lines) continue;
        Text& t = line(b, i);
        if (t.size() < at) t.resize(at, ' ');
        t.replace(at, std::min(piece.size(), t.size() - at), piece);
        // A paragraph mark the piece covered moves to the end of the line.
        if (t.find(cell_separator) == Text::npos) {
            const auto mark = t.find(paragraph_mark);
            if (mark != Text::npos && mark + 1 < t.size()) {
                t[mark] = ' ';
                if (!ends_with_mark(t)) t += paragraph_mark;
            }
        }
        targets.push_back(i);
    }

    // The target lines take the active margins, the length raised to the longest.
    for (int i : targets) b.active_line_length = word(std::max<int>(b.active_line_length, static_cast<int>(line(b, i).size())));
    for (int i : targets) {
        refresh_width_free(b, i);
        b.attr(i, 1) = b.active_line_length;
        if (i > b.last_line) {
            b.last_line = word(i);
            b.attr(i, 0) = b.active_left_margin;
        }
    }
}

void copy_or_move_block(Machine& m) {
    SharedBlock& b = m.block;
    Console& con = m.console;
    const LineRange source = marked_block(b);
    const int t = b.current_line + 1;
    const int height = std::abs(b.block_last - b.block_first);
    // Pieces laid past column 255 would make lines longer than a line may be.
    const int column = b.first_column + b.cursor_column - 1;
    const int right_edge = column + std::max<int>(b.block_width, 1) - 1;
    if (t + height > last_usable_line || t < 1 || right_edge > max_line_chars) {
        buffer_full(m);
        return;
    }
    b.active_left_margin = b.attr(t, 0);
    b.active_line_length = b.attr(t, 1);

    const bool erase = ask_yes_no(m, "ERASE") == 'Y';
    con.locate(25, 1);
    set_prompt_colors(con, b);
    const auto mode = static_cast<std::size_t>(b.function_code);
    con.write((mode < b.mode_names.size() ? b.mode_names[mode] : Text()) + ":");
    set_normal_colors(con);

    copy_column_block(b, ColumnBlock{source, b.block_column, b.block_width}, t, column, erase);

    // The block is used up; the lines after the document are left empty.
    b.block_column = 0;
    b.block_width = 0;
    for (int i = b.last_line + 1; i <= std::min(b.last_line + height + 3, max_text_lines); ++i) clear_line(b, i);
}

}  // namespace tv::format
