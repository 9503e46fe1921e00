#include "terminal/ansi_render.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>
#include <vector>

#include "shared/base/cp437.hpp"

namespace tv {
namespace {

constexpr std::string_view hide_cursor = "\x1b[?25l";
constexpr std::string_view show_block_cursor = "\x1b[?25h\x1b[2 q";
constexpr std::string_view clear_all = "\x1b[0m\x1b[2J";

// The PC palette lists blue before red (bit 0 blue, bit 2 red); ANSI colour
// numbers have red in bit 0 and blue in bit 2.
constexpr std::array<int, 8> ansi_hue = {0, 4, 2, 6, 1, 5, 3, 7};

int sgr_foreground(int pc) { return (pc & 8 ? 90 : 30) + ansi_hue[static_cast<std::size_t>(pc & 7)]; }
int sgr_background(int pc) { return 40 + ansi_hue[static_cast<std::size_t>(pc & 7)]; }

int foreground_of(uint8_t attr) { return attr & 0x0F; }
int background_of(uint8_t attr) { return (attr >> 4) & 0x07; }
bool blinks(uint8_t attr) { return (attr & 0x80) != 0; }

void append_number(std::string& out, int n) { out += std::to_string(n); }

void append_position(std::string& out, int row, int col) {
    out += "\x1b[";
    append_number(out, row);
    out += ';';
    append_number(out, col);
    out += 'H';
}

// Writes cells one at a time, remembering where the terminal's cursor stands
// and which colours are in force so that neither is sent again needlessly.
class CellWriter {
public:
    CellWriter(std::string& out, const RenderStyle& style, int cols) : out_(out), style_(style), cols_(cols) {
        if (style_.glyphs == GlyphSet::LineDrawing) {
            // A terminal that lists its line-drawing characters has only those.
            if (!style_.acs_pairs.empty()) acs_map_.fill(0);
            for (std::size_t i = 0; i + 1 < style_.acs_pairs.size(); i += 2) {
                const auto vt = static_cast<unsigned char>(style_.acs_pairs[i]);
                if (vt < acs_map_.size()) acs_map_[vt] = style_.acs_pairs[i + 1];
            }
            // The set in use is unknown at the start of a render.
            out_ += style_.acs_off;
        }
    }
    // Leaves the terminal in its ordinary character set.
    void finish() {
        if (in_acs_) out_ += style_.acs_off;
        in_acs_ = false;
    }

    void put(int row, int col, const Cell& cell) {
        if (row != row_ || col != col_) append_position(out_, row, col);
        set_attr(cell.attr);
        put_glyph(cell.ch);
        row_ = row;
        // After column 80 the terminal's cursor may sit in a pending-wrap
        // state; the next cell always gets an explicit position.
        col_ = col < cols_ ? col + 1 : 0;
    }

    // The column the next write lands on in `row`, or 0 when unknown.
    int column_in(int row) const { return row == row_ ? col_ : 0; }
    bool colours_are(uint8_t attr) const { return attr_ && *attr_ == attr; }

private:
    void put_glyph(uint8_t ch) {
        switch (style_.glyphs) {
        case GlyphSet::Utf8: append_cp437_glyph(out_, ch); return;
        case GlyphSet::Ascii: out_ += cp437_ascii_glyph(ch); return;
        case GlyphSet::LineDrawing: break;
        }
        const char vt = cp437_line_drawing(ch);
        const char shown = vt ? acs_map_[static_cast<unsigned char>(vt)] : 0;
        if (shown) {
            if (!in_acs_) out_ += style_.acs_on;
            in_acs_ = true;
            out_ += shown;
            return;
        }
        if (in_acs_) out_ += style_.acs_off;
        in_acs_ = false;
        out_ += cp437_ascii_glyph(ch);
    }

    // Without colours: reverse video where the colours say something, blink kept.
    void set_mono_attr(uint8_t attr) {
        const auto shown = [](uint8_t a) {
            const bool marked = background_of(a) != 0 || (foreground_of(a) & 7) == 4;
            return (marked ? 1 : 0) | (blinks(a) ? 2 : 0);
        };
        const bool same = attr_ && shown(*attr_) == shown(attr);
        attr_ = attr;
        if (same) return;
        out_ += "\x1b[0";
        if (shown(attr) & 1) out_ += ";7";
        if (shown(attr) & 2) out_ += ";5";
        out_ += 'm';
    }

    void set_attr(uint8_t attr) {
        if (attr_ && *attr_ == attr) return;
        if (!style_.colour) {
            set_mono_attr(attr);
            return;
        }
        std::vector<int> params;
        if (!attr_) {
            params = {0, sgr_foreground(foreground_of(attr)), sgr_background(background_of(attr))};
            if (blinks(attr)) params.push_back(5);
        } else {
            if (foreground_of(attr) != foreground_of(*attr_)) params.push_back(sgr_foreground(foreground_of(attr)));
            if (background_of(attr) != background_of(*attr_)) params.push_back(sgr_background(background_of(attr)));
            if (blinks(attr) != blinks(*attr_)) params.push_back(blinks(attr) ? 5 : 25);
        }
        out_ += "\x1b[";
        for (std::size_t i = 0; i < params.size(); ++i) {
            if (i) out_ += ';';
            append_number(out_, params[i]);
        }
        out_ += 'm';
        attr_ = attr;
    }

    std::string& out_;
    const RenderStyle& style_;
    int cols_;
    // LineDrawing: the terminal's character for each VT100 line-drawing one.
    std::array<char, 128> acs_map_ = [] {
        std::array<char, 128> t{};
        for (int c = 32; c < 127; ++c) t[static_cast<std::size_t>(c)] = static_cast<char>(c);
        return t;
    }();
    bool in_acs_ = false;
    std::optional<uint8_t> attr_;  // unknown at the start of every render
    int row_ = 0, col_ = 0;        // where the next glyph lands; 0 = unknown
};

// Unchanged cells this close after the last written one are rewritten rather
// than skipped with a cursor move, which would cost more bytes.
constexpr int max_rewritten_gap = 4;

void write_changed_cells(CellWriter& w, const Frame& previous, const Frame& next) {
    for (int row = 1; row <= next.rows; ++row) {
        for (int col = 1; col <= next.cols; ++col) {
            if (previous.at(row, col) == next.at(row, col)) continue;
            const int from = w.column_in(row);
            if (from != 0 && from < col && col - from <= max_rewritten_gap) {
                const bool same_colours = std::all_of(&next.at(row, from), &next.at(row, col), [&](const Cell& c) {
                    return w.colours_are(c.attr);
                });
                if (same_colours)
                    for (int gap = from; gap < col; ++gap) w.put(row, gap, next.at(row, gap));
            }
            w.put(row, col, next.at(row, col));
        }
    }
}

CursorView clamped(CursorView c, int cols, int rows) {
    c.row = std::clamp(c.row, 1, rows);
    c.col = std::clamp(c.col, 1, cols);
    return c;
}

Frame frame_of(const Screen& s) { return centred_frame(s, screen_cols, screen_rows); }

// Breaks `text` into lines of at most `width` characters at blanks (a word
// longer than the width is cut).
std::vector<std::string> word_wrap(std::string_view text, std::size_t width) {
    std::vector<std::string> lines;
    std::string line;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t end = std::min(text.find(' ', pos), text.size());
        std::string_view word = text.substr(pos, end - pos);
        pos = end + 1;
        while (!word.empty()) {
            const std::size_t need = line.empty() ? word.size() : line.size() + 1 + word.size();
            if (need <= width) {
                if (!line.empty()) line += ' ';
                line += word;
                word = {};
            } else if (line.empty()) {
                lines.emplace_back(word.substr(0, width));
                word.remove_prefix(width);
            } else {
                lines.push_back(std::move(line));
                line.clear();
            }
        }
    }
    if (!line.empty()) lines.push_back(std::move(line));
    return lines;
}

}  // namespace

std::string render_ansi(const Screen* previous, const Screen& next, const CursorView& prev_cursor,
                        const CursorView& next_cursor, const RenderStyle& style) {
    if (previous && *previous == next && prev_cursor == next_cursor) return {};
    const Frame next_frame = frame_of(next);
    if (!previous) return render_frame(nullptr, next_frame, prev_cursor, next_cursor, style);
    const Frame previous_frame = frame_of(*previous);
    return render_frame(&previous_frame, next_frame, prev_cursor, next_cursor, style);
}

std::string render_frame(const Frame* previous, const Frame& next, const CursorView& prev_cursor,
                         const CursorView& next_cursor, const RenderStyle& style) {
    // A frame of another size than the one shown is drawn whole.
    if (previous && (previous->cols != next.cols || previous->rows != next.rows)) previous = nullptr;
    const bool full = previous == nullptr;
    const bool cells_changed = full || *previous != next;
    const bool cursor_changed = full || prev_cursor != next_cursor;
    std::string out;
    if (!cells_changed && !cursor_changed) return out;
    out.reserve(full ? static_cast<std::size_t>(8 * next.rows * next.cols) : 256);

    // A visible cursor is hidden while cells are drawn, so that it does not
    // run across the screen.
    bool hidden = false;
    if (full || (cells_changed && prev_cursor.visible)) {
        out += hide_cursor;
        hidden = true;
    }
    CellWriter w(out, style, next.cols);
    if (full) {
        // Clears beyond the frame too, on a larger terminal.
        out += clear_all;
        for (int row = 1; row <= next.rows; ++row)
            for (int col = 1; col <= next.cols; ++col) w.put(row, col, next.at(row, col));
    } else if (cells_changed) {
        write_changed_cells(w, *previous, next);
    }
    w.finish();

    if (next_cursor.visible) {
        const CursorView c = clamped(next_cursor, next.cols, next.rows);
        out += show_block_cursor;
        append_position(out, c.row, c.col);
    } else if (!hidden && prev_cursor.visible) {
        out += hide_cursor;
    }
    return out;
}

std::string render_too_small(int cols, int rows) {
    cols = std::max(cols, 1);
    rows = std::max(rows, 1);
    const std::string text = "This program needs a terminal of at least " + std::to_string(screen_cols) +
                             " columns and " + std::to_string(screen_rows) + " rows; this one has " +
                             std::to_string(cols) + "x" + std::to_string(rows) + ". Please enlarge the window.";
    // A margin on both sides keeps the text off the last column.
    const int width = cols > 2 ? std::min(cols - 2, 60) : cols;
    std::vector<std::string> lines = word_wrap(text, static_cast<std::size_t>(width));
    if (lines.size() > static_cast<std::size_t>(rows)) lines.resize(static_cast<std::size_t>(rows));

    std::string out(hide_cursor);
    out += clear_all;
    const int top = (rows - static_cast<int>(lines.size())) / 2 + 1;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        append_position(out, top + static_cast<int>(i), (cols - static_cast<int>(lines[i].size())) / 2 + 1);
        out += lines[i];
    }
    return out;
}

}  // namespace tv
