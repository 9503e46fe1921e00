#include "format/draw_mode.hpp"

#include <algorithm>

#include "shared/base/decimal.hpp"
#include "shared/base/chars.hpp"
#include "shared/base/text.hpp"

namespace tv::format {
namespace {

constexpr char size_separator = '\xFA';  // 250, what F1 enters
using chars::underline_off;
using chars::underline_on;
constexpr long least_free_space = 4900;

std::string repeat(int n, char c) { return tv::repeat(std::string_view(&c, 1), n); }
std::string ch(int code) { return std::string(1, static_cast<char>(code)); }

}  // namespace

std::string box_row(BoxKind kind, int r, int h, int w) {
    // A box of one row counts as its top edge only, which is how a single rule is drawn.
    const bool first = r == 1, last = !first && r == h;
    switch (kind) {
    case BoxKind::GraphicCorners:
        if (first) return ch(170) + repeat(w - 2, '\x83') + ch(149);
        if (last) return ch(138) + repeat(w - 2, '\x8C') + ch(133);
        return ch(170) + repeat(w - 2, ' ') + ch(149);
    case BoxKind::Graphic:
        if (first) return ch(191) + repeat(w - 2, '\x8F') + ch(191);
        if (last) return repeat(w, '\x8F');
        return ch(191) + repeat(w - 2, ' ') + ch(191);
    case BoxKind::Ordinary:
        if (first) return repeat(w, '_');
        return "|" + repeat(w - 2, ' ') + "|";
    }
    return {};
}

void lay_box(SharedBlock& b, BoxKind kind, int first, int c, int h, int w) {
    const auto at = static_cast<std::size_t>(c - 1);
    for (int r = 1; r <= h; ++r) {
        const int i = first + r - 1;
        Text& t = line(b, i);
        // The line must reach the box's last column before the replacement: at column 10 with
        // width 20 it is filled to 30 characters, and columns 10 to 29 are overwritten.
        if (static_cast<int>(t.size()) < c + w) t.resize(static_cast<std::size_t>(c + w), ' ');
        t.replace(at, static_cast<std::size_t>(w), box_row(kind, r, h, w));
        // The box may have covered width-free characters, so the count is renewed before the
        // length test below uses it.
        refresh_width_free(b, i);
        const int above = std::max(i - 1, 0);
        // The length is raised only when the box's last column reaches it, then to one past the
        // box or to the length above if that is greater. Column 10, width 20 and no width-free
        // characters turn a length of 25 into 30.
        if (w - b.attr(i, 2) + c - 1 >= b.attr(i, 1))
            b.attr(i, 1) = word(std::max(w - b.attr(i, 2) + c, static_cast<int>(b.attr(above, 1))));
        if (b.attr(i, 0) == 0) b.attr(i, 0) = b.attr(above, 0);
    }
    // The last row printed underlined gives the bottom edge.
    if (kind == BoxKind::Ordinary) {
        const int i = first + h - 1;
        Text& t = line(b, i);
        // The closing code goes in first: inserting the opening one before it would shift the
        // place where the closing one belongs.
        t.insert(at + static_cast<std::size_t>(w), 1, underline_off);
        t.insert(at, 1, underline_on);
        b.attr(i, 2) = word(b.attr(i, 2) + 2);
    }
    if (first + h - 1 > b.last_line) b.last_line = word(first + h - 1);
}

DrawEnd draw_mode(Machine& m, FormatState& s) {
    SharedBlock& b = m.block;
    Console& con = m.console;
    set_prompt_colors(con, b);
    con.clear_status_row();
    con.write("DRAW :");
    // The form of the answer, to the right of the field: height, F1, width
    // (without it the box is square), T for the graphic corners.
    const int field_col = con.cursor_column();
    con.locate(25, field_col + 16);
    con.set_colors(2, 0);
    constexpr std::string_view hint = "HEIGHT F1 WIDTH, T=CORNERS (5 F1 20 T)";
    con.write(hint);
    set_prompt_colors(con, b);
    con.locate(25, field_col);
    enter(m, s, 10);
    // The row as the prompt left it, for what is written on it next.
    const int after_row = con.cursor_row(), after_col = con.cursor_column();
    con.locate(25, field_col + 16);
    con.blanks(static_cast<int>(hint.size()));
    con.locate(after_row, after_col);
    const Text answer = b.file_name;
    if (answer.empty()) return DrawEnd::Normal;

    // Height, then width after the F1 mark; without a width the box is square.
    const double h_read = read_decimal(answer);
    const auto sep = answer.find(size_separator);
    const double w_read = sep == Text::npos ? h_read : read_decimal(std::string_view(answer).substr(sep + 1));
    const bool corners = answer.back() == 'T' || answer.back() == 't';

    // Sizes that do not fit the line, the document or the string space are refused.
    const int c = b.first_column + b.cursor_column - 1;
    const int first = b.current_line + 1;
    const bool sane = h_read >= 0 && w_read >= 0 && h_read <= last_usable_line && w_read <= 255;
    const int h = sane ? whole_number(h_read) : 0, w = sane ? whole_number(w_read) : 0;
    if (!sane || free_string_space(m) - static_cast<long>(h) * w - 3L * h < least_free_space || c + w > 255 ||
        c < 1 || first < 1 || b.last_line + h > last_usable_line || first + h - 1 > last_usable_line || h == 0 ||
        (h == 1 && w == 0)) {
        buffer_full(m);
        return DrawEnd::Normal;
    }

    // The characters the printer has.
    BoxKind kind = BoxKind::Graphic;
    if (b.printer_type == 2) {
        kind = BoxKind::Ordinary;
    } else if (b.printer_type != 0) {
        set_prompt_colors(con, b);
        con.clear_status_row();
        con.write("<1>");
        con.set_colors(2, 0);
        con.write(" DAISY WHEEL PRINTER     ");
        set_prompt_colors(con, b);
        con.write("<2>");
        con.set_colors(2, 0);
        con.write("  DOT MATRIX PRINTER");
        const char choice = wait_choice(m, "12");
        editor_status_row(m);
        if (choice == '1') kind = BoxKind::Ordinary;
    }
    if (kind == BoxKind::Graphic && corners) kind = BoxKind::GraphicCorners;

    // A box narrower than two columns has no sides to draw.
    if (w < 2) return DrawEnd::NothingToDraw;
    lay_box(b, kind, first, c, h, w);
    return DrawEnd::Normal;
}

}  // namespace tv::format
