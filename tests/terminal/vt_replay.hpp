// A small virtual terminal for tests: it interprets the ANSI text the
// renderer produces (cursor positioning, SGR colours, erase, cursor
// visibility and shape, auto-wrap, UTF-8 glyphs) into cells, and notes
// anything it does not understand, every auto-wrap and every scroll.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "shared/base/cp437.hpp"
#include "shared/console/screen.hpp"

namespace tv::test {

// Reads the fed bytes once and builds a grid of cells that a test can compare with what it
// expected. feed passes escape sequences to escape and characters to glyph, and both return the
// index where reading goes on. Sequences move the cursor or change the current attribute; print
// then stores characters at the cursor in that attribute. Input it does not know is listed in
// problems and reading continues. A sequence or character must arrive whole in one feed, as no
// unfinished bytes are kept between calls.
class VirtualTerminal {
public:
    explicit VirtualTerminal(int width = screen_cols, int height = screen_rows)
        : width_(width), height_(height), cells_(static_cast<std::size_t>(width * height)) {}

    void feed(std::string_view text) {
        std::size_t i = 0;
        while (i < text.size()) {
            const auto c = static_cast<unsigned char>(text[i]);
            if (c == 0x1b) {
                i = escape(text, i);
            } else if (c == 7) {
                ++beeps;
                ++i;
            } else if (c < 0x20 || c == 0x7f) {
                // Line feed and carriage return land here too: they do not move the cursor, so
                // output relying on them shows up as a problem.
                problems.push_back("control byte " + std::to_string(c));
                ++i;
            } else {
                i = glyph(text, i);
            }
        }
    }

    // The top-left 80x25 of the terminal.
    Screen screen() const {
        // at() does no bounds check, so the terminal must be at least screen_cols wide and
        // screen_rows high.
        Screen s;
        for (int r = 1; r <= screen_rows; ++r)
            for (int c = 1; c <= screen_cols; ++c) s.at(r, c) = at(r, c);
        return s;
    }
    const Cell& at(int r, int c) const { return cells_[index(r, c)]; }
    // The characters of one row, as CP437 bytes.
    std::string row_text(int r) const {
        std::string s;
        for (int c = 1; c <= width_; ++c) s.push_back(static_cast<char>(at(r, c).ch));
        return s;
    }

    // Puts the colours in a state no render should rely on.
    void scramble_colours(uint8_t attr) { attr_ = attr; }

    int row = 1, col = 1;
    bool cursor_visible = true;
    int cursor_shape = 0;
    int wraps = 0, scrolls = 0, beeps = 0, sgr_count = 0;
    std::vector<std::string> problems;

private:
    // Rows and columns count from 1 and cells lie row by row: at width 80, row 2 column 1 is cell
    // 80.
    std::size_t index(int r, int c) const { return static_cast<std::size_t>((r - 1) * width_ + (c - 1)); }

    // ANSI colour numbers 0-7 are black, red, green, yellow (brown), blue,
    // magenta, cyan, white; these are the PC palette's numbers for them.
    static constexpr std::array<int, 8> pc_of_ansi = {0 /*black*/, 4 /*red*/,     2 /*green*/, 6 /*brown*/,
                                                      1 /*blue*/,  5 /*magenta*/, 3 /*cyan*/,  7 /*grey*/};

    std::size_t escape(std::string_view t, std::size_t i) {
        if (i + 1 >= t.size() || t[i + 1] != '[') {
            problems.push_back("escape not followed by [");
            return i + 1;
        }
        std::size_t j = i + 2;
        std::string params, inter;
        while (j < t.size() && t[j] >= 0x30 && t[j] <= 0x3f) params.push_back(t[j++]);
        while (j < t.size() && t[j] >= 0x20 && t[j] <= 0x2f) inter.push_back(t[j++]);
        if (j >= t.size()) {
            problems.push_back("unfinished control sequence");
            return j;
        }
        control(params, inter, t[j]);
        return j + 1;
    }

    static std::vector<int> numbers(const std::string& params) {
        std::vector<int> out;
        std::string cur;
        // The added semicolon closes the last number, and an empty one counts as 0, so ESC [ m
        // becomes SGR 0.
        for (char ch : params + ';') {
            if (ch == ';') {
                out.push_back(cur.empty() ? 0 : std::stoi(cur));
                cur.clear();
            } else {
                cur.push_back(ch);
            }
        }
        return out;
    }

    void control(const std::string& params, const std::string& inter, char final_byte) {
        const std::string seq = params + inter + final_byte;
        if (final_byte == 'H' && inter.empty()) {
            const auto n = numbers(params);
            // A missing or zero coordinate means 1 and a large one stops at the edge: "99;200" on
            // 80x25 gives row 25, column 80. Dropping the pending wrap makes the next glyph land
            // exactly there.
            row = std::clamp(n.size() > 0 && n[0] > 0 ? n[0] : 1, 1, height_);
            col = std::clamp(n.size() > 1 && n[1] > 0 ? n[1] : 1, 1, width_);
            wrap_pending_ = false;
        } else if (final_byte == 'm' && inter.empty()) {
            ++sgr_count;
            for (int p : numbers(params)) sgr(p);
        } else if (seq == "2J") {
            for (auto& cell : cells_) cell = Cell{' ', attr_};
        } else if (seq == "?25h" || seq == "?25l") {
            cursor_visible = final_byte == 'h';
        } else if (seq == "?7h" || seq == "?7l") {
            autowrap_ = final_byte == 'h';
        } else if (inter == " " && final_byte == 'q') {
            cursor_shape = params.empty() ? 0 : std::stoi(params);
        } else {
            problems.push_back("unknown control sequence " + seq);
        }
    }

    void sgr(int p) {
        // The low nibble is the foreground with bit 3 as bright, bits 4 to 6 are the background
        // and bit 7 is blink. Each mask keeps the other parts: from 0x07, SGR 94 gives 0x09, and
        // SGR 41 then gives 0x49.
        if (p == 0) attr_ = 0x07;
        else if (p == 5) attr_ |= 0x80;
        else if (p == 25) attr_ &= 0x7f;
        else if (p >= 30 && p <= 37) attr_ = static_cast<uint8_t>((attr_ & 0xf0) | pc_of_ansi[static_cast<std::size_t>(p - 30)]);
        else if (p >= 90 && p <= 97) attr_ = static_cast<uint8_t>((attr_ & 0xf0) | 8 | pc_of_ansi[static_cast<std::size_t>(p - 90)]);
        else if (p >= 40 && p <= 47) attr_ = static_cast<uint8_t>((attr_ & 0x8f) | (pc_of_ansi[static_cast<std::size_t>(p - 40)] << 4));
        else problems.push_back("unknown SGR " + std::to_string(p));
    }

    std::size_t glyph(std::string_view t, std::size_t i) {
        const auto lead = static_cast<unsigned char>(t[i]);
        const std::size_t n = lead < 0x80 ? 1 : lead < 0xe0 ? 2 : lead < 0xf0 ? 3 : 4;
        if (i + n > t.size()) {
            problems.push_back("cut UTF-8 character");
            return t.size();
        }
        // The shift leaves the lead byte's payload bits, 0x0f for three bytes; E2 94 80 thus
        // becomes 2, then 0x94, then 0x2500.
        char32_t cp = static_cast<char32_t>(n == 1 ? lead : lead & (0x7f >> n));
        for (std::size_t k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(t[i + k]) & 0x3f);
        const int b = cp437_from_code_point(cp);
        if (b < 0) problems.push_back("glyph outside code page 437");
        print(static_cast<uint8_t>(b < 0 ? '?' : b));
        return i + n;
    }

    void print(uint8_t ch) {
        // Filling the last column only marks a wrap as due; the next glyph carries it out. The
        // bottom right cell can therefore be written without a scroll.
        if (wrap_pending_) {
            wrap_pending_ = false;
            col = 1;
            ++wraps;
            if (++row > height_) {
                row = height_;
                ++scrolls;
                // A scroll drops the top row and adds a blank one below in the current attribute.
                cells_.erase(cells_.begin(), cells_.begin() + width_);
                cells_.resize(static_cast<std::size_t>(width_ * height_), Cell{' ', attr_});
            }
        }
        cells_[index(row, col)] = Cell{ch, attr_};
        // With auto-wrap off the cursor stays in the last column, and further glyphs overwrite
        // that cell.
        if (col < width_) ++col;
        else if (autowrap_) wrap_pending_ = true;
    }

    int width_, height_;
    std::vector<Cell> cells_;
    uint8_t attr_ = 0x07;
    bool wrap_pending_ = false;
    bool autowrap_ = true;
};

}  // namespace tv::test
