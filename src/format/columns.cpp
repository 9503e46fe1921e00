/*
 * Turns a marked block of single lines into side-by-side columns, page by page. The prompts come
 * first, then a test of the string space, and only then the layout, which pads the lines, joins
 * those that share a row and deletes the emptied ones. The layout changes text and attributes in
 * place, so every refusal has to come before it.
 */
#include "format/columns.hpp"

#include <algorithm>

#include "shared/base/decimal.hpp"

namespace tv::format {
namespace {

constexpr long least_free_space = 4500;

// The blanks that fill a line to one past its length (fixed pitch) or to
// its capacity (proportional).
int fill_blanks(const SharedBlock& b, int i, bool proportional) {
    const Text& t = line(b, i);
    if (proportional) return std::max(0, (capacity(b.attr(i, 1)) - measured_width(t)).value / 5);
    // Width-free characters take no column, so they raise the target: length 60 with 2 of them and
    // 50 characters gets 13 blanks, ending at 63.
    return std::max(0, b.attr(i, 1) + b.attr(i, 2) - static_cast<int>(t.size()) + 1);
}

// What the blank fill will add, to test the string space first.
long fill_estimate(const SharedBlock& b, LineRange block, int columns, bool proportional) {
    long sum = 0;
    for (int i = block.first; i <= block.last; ++i) {
        if (proportional)
            sum += (capacity(b.attr(i, 1)) - measured_width(line(b, i))).value + 10 + 5 * (columns - 1);
        else
            sum += b.attr(i, 1) + b.attr(i, 2) - static_cast<long>(line(b, i).size()) + (columns - 1) + 2;
    }
    return proportional ? sum * 10 / 60 : sum;
}

}  // namespace

int lay_out_columns(SharedBlock& b, LineRange block, int columns, int page_lines) {
    const bool proportional = proportional_document(b);
    for (int i = block.first; i <= block.last; ++i) {
        line(b, i) += Text(static_cast<std::size_t>(fill_blanks(b, i, proportional)), ' ');
        line(b, i) += cell_separator;
    }
    int start = block.first, left = block.size();
    const int page = columns * page_lines;
    while (left > 0) {
        const int n = std::min(page, left);
        const int rows = (n + columns - 1) / columns;
        for (int r = 0; r < rows; ++r) {
            const int row_line = start + r;
            for (int c = 1; c < columns; ++c) {
                const int k = r + c * rows;
                if (k >= n) break;
                const int other = start + k;
                line(b, row_line) += ' ' + line(b, other);
                // The 3 covers the column past the length, the separator and the joining blank: 30
                // and 30 give 63.
                b.attr(row_line, 1) = word(b.attr(row_line, 1) + b.attr(other, 1) + 3);
                b.attr(row_line, 2) = word(b.attr(row_line, 2) + b.attr(other, 2));
                line(b, other).clear();
            }
        }
        // The rows now hold all n lines; removing the emptied ones brings the next page up to
        // start + rows.
        delete_lines(b, start + rows, n - rows);
        start += rows;
        left -= n;
    }
    for (int i = block.first; i < start; ++i)
        if (!ends_with_mark(line(b, i))) line(b, i) += paragraph_mark;
    return start - block.first;
}

void set_in_columns(Machine& m, FormatState& s) {
    SharedBlock& b = m.block;
    Console& con = m.console;
    con.locate(25, 13);
    con.blanks(26);
    con.locate(25, 14);
    set_prompt_colors(con, b);
    con.write("COLUMNS: ");
    const int columns = whole_number(enter(m, s, 1));
    if (columns < 2) return;
    con.locate(25, 14);
    set_prompt_colors(con, b);
    con.write("PG LINES:");
    const int page_lines = whole_number(enter(m, s, 2));
    if (page_lines < 2) return;

    const LineRange block = marked_block(b);
    if (block.empty()) return;
    if (free_string_space(m) - fill_estimate(b, block, columns, proportional_document(b)) < least_free_space) {
        buffer_full(m);
        return;
    }
    lay_out_columns(b, block, columns, page_lines);
    // The cursor line is current_line + 1, so this puts it on the block's first line.
    b.current_line = word(std::max(block.first - 1, 0));
}

}  // namespace tv::format
