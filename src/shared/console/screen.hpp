// The 80x25 text screen as plain data: one CP437 byte and one attribute byte a
// cell (bit 7 blink, bits 4-6 background, bits 0-3 foreground).
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

namespace tv {

inline constexpr int screen_rows = 25;
inline constexpr int screen_cols = 80;

struct Cell {
    uint8_t ch = ' ';
    uint8_t attr = 0x07;
    bool operator==(const Cell&) const = default;
};

struct Screen {
    std::array<Cell, screen_rows * screen_cols> cells{};
    // 1-based row and column.
    Cell& at(int row, int col) { return cells[static_cast<std::size_t>((row - 1) * screen_cols + (col - 1))]; }
    const Cell& at(int row, int col) const { return cells[static_cast<std::size_t>((row - 1) * screen_cols + (col - 1))]; }
    // Compared as bytes: a waiting program compares the screen after every
    // idle step it runs ahead, and a cell-by-cell loop made that wait cost
    // CPU time in builds without optimisation.
    bool operator==(const Screen& o) const {
        static_assert(std::has_unique_object_representations_v<Cell> && sizeof(cells) == screen_rows * screen_cols * 2);
        return std::memcmp(cells.data(), o.cells.data(), sizeof cells) == 0;
    }
};

// A grid of cells of any size: the whole terminal as the editor draws it
// (its text area and status row use the terminal's full size), or the 80x25
// screen placed in the middle of a larger terminal.
struct Frame {
    int cols = screen_cols, rows = screen_rows;
    std::vector<Cell> cells;
    Frame() : cells(static_cast<std::size_t>(screen_cols * screen_rows)) {}
    Frame(int c, int r, Cell fill = {}) : cols(c), rows(r), cells(static_cast<std::size_t>(c * r), fill) {}
    Cell& at(int row, int col) { return cells[static_cast<std::size_t>((row - 1) * cols + (col - 1))]; }
    const Cell& at(int row, int col) const { return cells[static_cast<std::size_t>((row - 1) * cols + (col - 1))]; }
    bool operator==(const Frame&) const = default;
};

// What the terminal shows of the cursor: hidden (the normal state), or the
// calculator's visible block cursor at a cell.
struct CursorView {
    bool visible = false;
    int row = 1, col = 1;
    bool operator==(const CursorView&) const = default;
};

// The 80x25 screen in a frame of cols x rows: centred, the rest blank; a
// smaller frame shows its top-left part.
inline Frame centred_frame(const Screen& s, int cols, int rows) {
    Frame f(cols, rows);
    const int top = rows > screen_rows ? (rows - screen_rows) / 2 : 0;
    const int left = cols > screen_cols ? (cols - screen_cols) / 2 : 0;
    for (int r = 1; r <= screen_rows && r + top <= rows; ++r)
        for (int c = 1; c <= screen_cols && c + left <= cols; ++c) f.at(r + top, c + left) = s.at(r, c);
    return f;
}

inline uint8_t make_attr(int fg, int bg) {
    return static_cast<uint8_t>(((fg & 16) ? 0x80 : 0) | ((bg & 7) << 4) | (fg & 15));
}

}  // namespace tv
