// The 80x25 text screen as plain data: one CP437 byte and one attribute byte a
// cell (bit 7 blink, bits 4-6 background, bits 0-3 foreground).
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <type_traits>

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

// What the terminal shows of the cursor: hidden (the normal state), or the
// calculator's visible block cursor at a cell.
struct CursorView {
    bool visible = false;
    int row = 1, col = 1;
    bool operator==(const CursorView&) const = default;
};

inline uint8_t make_attr(int fg, int bg) {
    return static_cast<uint8_t>(((fg & 16) ? 0x80 : 0) | ((bg & 7) << 4) | (fg & 15));
}

}  // namespace tv
