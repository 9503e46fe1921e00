#include "preview/text_preview.hpp"

#include <algorithm>
#include <optional>
#include <span>
#include <vector>

#include "shared/base/cp437.hpp"

namespace tv::preview {
namespace {

// The widest line the preview writes: characters beyond it are off any paper.
constexpr int max_columns = 400;

int floor_div(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

}  // namespace

int text_column(const Mark& m) { return floor_div(m.middle(), base_column) + 1; }
int text_row(const Mark& m) { return floor_div(m.y + half_line, line_feed) + 1; }

namespace {

// Proportional print has more characters an inch than the grid has columns,
// so neighbours of one print line can fall into one cell. Along a print line
// (characters printed one after the other on one paper position, left to
// right) a character that finds its cell taken moves one cell right, or the
// characters just before it step left to make room; a blank between words
// keeps a free cell, if need be in place of the letter before it; a
// character that still finds no cell is left out. The line's first and last characters keep their own cells,
// so justified lines keep their edges.
// Characters of different print lines (overstrikes, a second pass) do not
// move: the later one shows.
// Cells for the characters of one print line; 0 for a character left out.
// `keep_end`: the last character keeps its own cell and the others move at
// most one cell right, or on into a wide space after their word. `first_slack`: how far left of its own cell the first
// character may step.
std::vector<int> fit(std::span<const Mark> line, const std::vector<int>& own, bool keep_end, int first_slack) {
    const std::size_t n = line.size();
    std::vector<int> cell(n, 0), separation_of(n, 1);  // 2 where a blank cell was kept before the character
    std::vector<std::size_t> placed;                    // the characters that have a cell, in order
    const auto lowest_of = [&](std::size_t j) { return j == 0 ? own[0] - first_slack : own[j] - 1; };

    // The run of placed characters that stand as close as they may (letters
    // side by side, words one blank apart) and ends with the last one steps
    // one cell left, if none of them goes left of the cell before its own.
    // Returns where the run starts in `placed`.
    const auto step_left = [&]() -> std::optional<std::size_t> {
        constexpr std::size_t longest_run = 64;  // a longer run stays: the cost of a line stays linear
        std::size_t k = placed.size() - 1;
        while (k > 0 && cell[placed[k - 1]] == cell[placed[k]] - separation_of[placed[k]]) {
            --k;
            if (placed.size() - k > longest_run) return std::nullopt;
        }
        for (std::size_t q = k; q < placed.size(); ++q)
            if (cell[placed[q]] - 1 < lowest_of(placed[q])) return std::nullopt;
        for (std::size_t q = k; q < placed.size(); ++q) --cell[placed[q]];
        return k;
    };
    // Where a word is followed by a wide space, its letters may move on into
    // it: the cells to spare before the next word, kept for every letter of
    // the word.
    std::vector<int> spare(n, 0);
    const auto gap_before = [&](std::size_t i) { return i > 0 && line[i].left - (line[i - 1].left + line[i - 1].width) >= 4; };
    for (std::size_t i = n; i-- > 0;) {
        if (i + 1 < n && !gap_before(i + 1)) spare[i] = spare[i + 1];
        else if (i + 1 < n) spare[i] = std::max(0, own[i + 1] - own[i] - 2);
    }
    const auto place = [&](std::size_t i, int separation) {
        constexpr int anywhere = 1 << 20;
        const int highest = !keep_end ? anywhere : i + 1 == n ? own[i] : own[i] + 1 + spare[i];
        // A word's letters close up: a letter may stand one cell before its
        // own to follow the previous one.
        const int lowest = separation == 1 && i + 1 < n ? own[i] - 1 : own[i];
        const auto want = [&] { return placed.empty() ? own[i] : std::max(lowest, cell[placed.back()] + separation); };
        std::vector<std::size_t> steps;
        while (want() > highest && !placed.empty() && steps.size() < 2) {
            const auto k = step_left();
            if (!k) break;
            steps.push_back(*k);
        }
        if (want() > highest) {
            for (const std::size_t k : steps)
                for (std::size_t q = k; q < placed.size(); ++q) ++cell[placed[q]];
            return false;
        }
        cell[i] = want();
        separation_of[i] = separation;
        // The last letter keeps its cell; the word before it closes up to it.
        if (keep_end && i + 1 == n && separation == 1 && !placed.empty() && cell[placed.back()] == cell[i] - 2) {
            std::size_t k = placed.size() - 1;
            while (k > 0 && cell[placed[k - 1]] == cell[placed[k]] - separation_of[placed[k]]) --k;
            bool can = true;
            for (std::size_t q = k; q < placed.size(); ++q) can = can && placed[q] != 0 && cell[placed[q]] + 1 <= own[placed[q]] + 1;
            if (can)
                for (std::size_t q = k; q < placed.size(); ++q) ++cell[placed[q]];
        }
        placed.push_back(i);
        return true;
    };
    for (std::size_t i = 0; i < n; ++i) {
        const bool gap = gap_before(i);
        if (!gap) {
            place(i, 1);
            continue;
        }
        if (place(i, 2)) continue;
        // The blank between words counts for more than the last letter
        // before it: that letter gives up its cell.
        if (placed.size() > 1) {
            const std::size_t given_up = placed.back();
            const int its_cell = cell[given_up];
            placed.pop_back();
            cell[given_up] = 0;
            if (place(i, 2)) continue;
            placed.push_back(given_up);
            cell[given_up] = its_cell;
        }
        place(i, 1);
    }
    return cell;
}

void place_print_line(std::span<const Mark> line, std::vector<std::string>& grid) {
    const std::size_t n = line.size();
    std::vector<int> own(n);
    for (std::size_t i = 0; i < n; ++i) own[i] = text_column(line[i]);
    // A line whose blanks are stretched is justified (or centred, or aligned
    // right): it keeps its ends and letters give way. Any other line keeps
    // every letter and may run on to the right.
    bool stretched = false;
    for (std::size_t i = 1; i < n; ++i) stretched = stretched || line[i].left - (line[i - 1].left + line[i - 1].width) > 10;
    // Blanks after the last character (a header filled out to its length)
    // leave room: the text may run on into them.
    if (line.back().after >= base_column) stretched = false;
    std::vector<int> cell = fit(line, own, stretched, 0);
    // A line pushed in by blanks of its own text (aligned right to its exact
    // length) keeps its end where it fits by starting up to that far left.
    if (!stretched && cell.back() > own.back() && line.front().lead >= base_column) {
        std::vector<int> kept = fit(line, own, true, line.front().lead / base_column);
        if (std::count(kept.begin(), kept.end(), 0) == 0) cell = std::move(kept);
    }
    for (std::size_t i = 0; i < n; ++i) {
        const int row = text_row(line[i]);
        if (cell[i] < 1 || cell[i] > max_columns || row < 1 || row > static_cast<int>(grid.size())) continue;
        std::string& r = grid[static_cast<std::size_t>(row - 1)];
        if (r.size() < static_cast<std::size_t>(cell[i])) r.resize(static_cast<std::size_t>(cell[i]), ' ');
        r[static_cast<std::size_t>(cell[i] - 1)] = static_cast<char>(line[i].ch);
    }
}

}  // namespace

void append_text_sheet(std::span<const Mark> sheet, int form_length, std::string& out) {
    const int rows = std::max(1, (form_length + line_feed - 1) / line_feed);
    std::vector<std::string> grid(static_cast<std::size_t>(rows));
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
            place_print_line(std::span<const Mark>(marks).subspan(from, i - from), grid);
            from = i;
        }
    }
    for (const auto& r : grid) {
        for (const char c : r) append_cp437_glyph(out, static_cast<uint8_t>(c));
        out += '\n';
    }
}

std::string text_preview(const Printout& p, int first, int last) {
    std::string out;
    for (int s = std::max(first, 0); s <= last && s < p.sheets; ++s) {
        if (s > std::max(first, 0)) out += '\f';
        append_text_sheet(p.sheet(s), p.form_length, out);
    }
    return out;
}

}  // namespace tv::preview
