#include "preview/text_preview.hpp"

#include <algorithm>
#include <climits>
#include <span>
#include <vector>

#include "shared/base/cp437.hpp"

namespace tv::preview {
namespace {

// The widest line the preview writes: characters beyond it are off any paper.
constexpr int max_columns = 600;
// Characters further apart than this (1/120 inch) belong to two words: a
// blank is 10 or more; letters of one word touch.
constexpr int word_gap = 2;
constexpr int overprint = 4;
// The room of a blank between two proportional characters: any more is a stretch.
constexpr int proportional_blank = 10;

int64_t floor_div(int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

struct Grid {
    int per_inch;
    int home_offset;
    // The 1-based column of a point `x` (1/120 inch from the carriage home).
    int column(int x) const {
        const int64_t on_paper = int64_t(x) + home_offset;
        return static_cast<int>(std::clamp<int64_t>(floor_div(on_paper * per_inch, carriage_per_inch), INT_MIN / 4, INT_MAX / 4)) + 1;
    }
};

// Where a character starts and ends for its word's place: the middle of a
// fixed-pitch character (its column of the base pitch), the edges of a
// proportional one (so that lines that start or end at one point on paper
// start or end in one column, whatever their first or last letter).
int start_of(const Mark& m) { return m.face == Face::Fixed ? m.middle() : m.left; }
int end_of(const Mark& m) { return m.face == Face::Fixed ? m.middle() : m.left + m.width - 1; }

void place_print_line(std::span<const Mark> line, const Grid& g, std::vector<std::string>& rows) {
    const std::size_t n = line.size();
    const auto gap_before = [&](std::size_t i) { return line[i].left - (line[i - 1].left + line[i - 1].width); };
    std::vector<std::size_t> word_starts{0};
    bool stretched = false;
    for (std::size_t i = 1; i < n; ++i) {
        // A character printed over much of the one before (one the formatter
        // gave no room of its own, a box line or an uninstalled printer
        // code) starts a word of its own too.
        if (gap_before(i) < word_gap && gap_before(i) > -overprint) continue;
        word_starts.push_back(i);
        // A proportional blank leaves exactly its own room; any more is a stretch.
        const bool proportional = line[i].face == Face::Proportional && line[i - 1].face == Face::Proportional;
        stretched = stretched || (proportional && gap_before(i) != proportional_blank);
    }
    const std::size_t words = word_starts.size();
    int next_free = INT_MIN / 2;  // the first column the next word may take
    for (std::size_t k = 0; k < words; ++k) {
        const std::size_t from = word_starts[k], to = k + 1 < words ? word_starts[k + 1] : n;
        const int letters = static_cast<int>(to - from);
        int at;
        // The last word of a stretched line keeps its end.
        if (k + 1 == words && stretched)
            at = g.column(end_of(line[to - 1])) - letters + 1;
        else
            at = g.column(start_of(line[from]));
        at = std::max(at, next_free);
        for (std::size_t i = from; i < to; ++i) {
            const int column = at + static_cast<int>(i - from);
            const int row = text_row(line[i]);
            if (column < 1 || column > max_columns || row < 1 || row > static_cast<int>(rows.size())) continue;
            std::string& r = rows[static_cast<std::size_t>(row - 1)];
            if (r.size() < static_cast<std::size_t>(column)) r.resize(static_cast<std::size_t>(column), ' ');
            r[static_cast<std::size_t>(column - 1)] = static_cast<char>(line[i].ch);
        }
        next_free = at + letters + 1;
    }
}

}  // namespace

int text_row(const Mark& m) { return static_cast<int>(floor_div(m.y + half_line, line_feed)) + 1; }

int default_columns_per_inch(const Printout& p) { return p.proportional ? 12 : carriage_per_inch / base_column; }

void append_text_sheet(std::span<const Mark> sheet, int form_length, const TextGrid& grid, std::string& out) {
    const Grid g{grid.columns_per_inch > 0 ? grid.columns_per_inch : carriage_per_inch / base_column, grid.home_offset};
    const int rows = std::max(1, (form_length + line_feed - 1) / line_feed);
    std::vector<std::string> cells(static_cast<std::size_t>(rows));
    // The marks of each row in the order they were printed (a raised or
    // lowered character between two of a line goes to its own row), cut
    // into print lines at each carriage return or paper feed and where
    // the carriage went back.
    std::vector<std::vector<Mark>> by_row(static_cast<std::size_t>(rows));
    for (const Mark& m : sheet) {
        const int row = text_row(m);
        if (row >= 1 && row <= rows) by_row[static_cast<std::size_t>(row - 1)].push_back(m);
    }
    for (const auto& marks : by_row) {
        std::size_t from = 0;
        for (std::size_t i = 1; i <= marks.size(); ++i) {
            if (i < marks.size() && marks[i].pass == marks[i - 1].pass && marks[i].middle() - marks[i - 1].middle() >= 3) continue;
            place_print_line(std::span<const Mark>(marks).subspan(from, i - from), g, cells);
            from = i;
        }
    }
    for (const auto& r : cells) {
        for (const char c : r) append_cp437_glyph(out, static_cast<uint8_t>(c));
        out += '\n';
    }
}

std::string text_preview(const Printout& p, int first, int last, const TextGrid& wanted) {
    const TextGrid grid{wanted.columns_per_inch > 0 ? wanted.columns_per_inch : default_columns_per_inch(p), wanted.home_offset};
    std::string out;
    for (int s = std::max(first, 0); s <= last && s < p.sheets; ++s) {
        if (s > std::max(first, 0)) out += '\f';
        append_text_sheet(p.sheet(s), p.form_length, grid, out);
    }
    return out;
}

}  // namespace tv::preview
