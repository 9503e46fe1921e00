#include "shared/console/console.hpp"

#include <algorithm>
#include <array>
#include <charconv>

#include <cmath>
#include <cstdio>

#include "shared/base/errors.hpp"

namespace tv {

Console::Console(std::unique_ptr<ConsoleBackend> backend) : backend_(std::move(backend)) {}

void Console::set_colors(int fg, int bg) {
    if (fg < 0 || fg > 31 || bg < 0 || bg > 15)
        throw RunError(err::bad_argument, "colour " + std::to_string(fg) + "," + std::to_string(bg));
    attr_ = make_attr(fg, bg);
}

void Console::locate(int row, int col) {
    if (row < 1 || row > screen_rows || col < 1 || col > screen_cols)
        throw RunError(err::bad_argument, "cursor position " + std::to_string(row) + "," + std::to_string(col));
    row_ = row;
    col_ = col;
    wrapped_ = false;
}

// Writes one cell and advances. The screen never scrolls: past the last cell
// of row 25 further text is dropped until the cursor is moved.
void Console::put(uint8_t ch) {
    wrapped_ = false;
    if (ch == 31) {  // cursor down, same column
        if (row_ < screen_rows) ++row_;
        return;
    }
    if (ch == 29) {  // cursor left, wrapping to column 80 of the row above
        if (col_ > screen_cols) col_ = screen_cols;
        if (col_ > 1)
            --col_;
        else if (row_ > 1) {
            --row_;
            col_ = screen_cols;
        }
        return;
    }
    if (col_ > screen_cols) return;
    screen_.at(row_, col_) = Cell{ch, attr_};
    if (col_ < screen_cols)
        ++col_;
    else if (row_ < screen_rows) {
        ++row_;
        col_ = 1;
        wrapped_ = true;
    } else
        col_ = screen_cols + 1;
}

void Console::write(std::string_view text) {
    // Runs of plain characters go into their row's cells a row at a time;
    // the two cursor moves go through put(). The result is that of put() for
    // every character in turn.
    const char* p = text.data();
    const char* const end = p + text.size();
    while (p < end) {
        const char* stop = p;
        while (stop < end && *stop != 29 && *stop != 31) ++stop;
        put_run(p, static_cast<std::size_t>(stop - p));
        if (stop == end) break;
        put(static_cast<uint8_t>(*stop));
        p = stop + 1;
    }
}

void Console::put_run(const char* chars, std::size_t n) {
    while (n > 0) {
        wrapped_ = false;
        if (col_ > screen_cols) return;  // dropped until the cursor is moved
        const std::size_t room = static_cast<std::size_t>(screen_cols - col_ + 1);
        const std::size_t k = std::min(n, room);
        Cell* cell = &screen_.at(row_, col_);
        for (std::size_t i = 0; i < k; ++i) cell[i] = Cell{static_cast<uint8_t>(chars[i]), attr_};
        chars += k;
        n -= k;
        col_ += static_cast<int>(k);
        if (col_ <= screen_cols) continue;
        if (row_ < screen_rows) {
            ++row_;
            col_ = 1;
            wrapped_ = true;
        }
    }
}

void Console::write_line(std::string_view text) {
    write(text);
    // A line that just filled the row has already moved to the next one.
    if (!wrapped_ && row_ < screen_rows) ++row_;
    wrapped_ = false;
    col_ = 1;
}

void Console::write_number(long value) {
    write((value < 0 ? "-" + std::to_string(-value) : " " + std::to_string(value)) + " ");
}

void Console::write_picture(double value, int width) {
    const double r = std::round(value);  // half away from zero
    std::string digits;
    if (std::abs(r) < 1e15) {
        // Whole numbers that a long long holds exactly (every page and line
        // number) are written without the floating-point formatter; the
        // digits are the same.
        std::array<char, 24> buf;
        const auto end = std::to_chars(buf.data(), buf.data() + buf.size(), static_cast<long long>(r)).ptr;
        digits.assign(buf.data(), end);
    } else {
        char buf[400];
        std::snprintf(buf, sizeof buf, "%.0f", r == 0 ? 0.0 : r);  // no "-0"
        digits = buf;
    }
    if (static_cast<int>(digits.size()) > width)
        digits = "%" + digits;  // does not fit: shown whole, marked
    else
        digits.insert(0, static_cast<std::size_t>(width) - digits.size(), ' ');
    write(digits);
}

void Console::tab_to(int col) {
    if (col < 1 || col > screen_cols) throw RunError(err::bad_argument, "tab column " + std::to_string(col));
    if (col < cursor_column()) write_line();
    while (col_ < col) put(' ');
}

void Console::blanks(int n) {
    static constexpr std::string_view row_of_blanks =
        "                                                                                ";
    static_assert(row_of_blanks.size() == screen_cols);
    for (; n > 0; n -= screen_cols) put_run(row_of_blanks.data(), static_cast<std::size_t>(std::min(n, screen_cols)));
}

void Console::clear() {
    for (auto& c : screen_.cells) c = Cell{' ', attr_};
    row_ = col_ = 1;
    wrapped_ = false;
}

void Console::clear_status_row() {
    locate(screen_rows, 1);
    blanks(screen_cols);
    locate(screen_rows, 1);
}

uint8_t Console::cell_char(int row, int col) const {
    if (row < 1 || row > screen_rows || col < 1 || col > screen_cols) throw RunError(err::bad_argument, "cell position");
    return screen_.at(row, col).ch;
}

uint8_t Console::cell_attr(int row, int col) const {
    if (row < 1 || row > screen_rows || col < 1 || col > screen_cols) throw RunError(err::bad_argument, "cell position");
    return screen_.at(row, col).attr;
}

Frame Console::composed_frame() const {
    Frame f = *frame_;
    const int row = f.rows;
    for (int c = 1; c <= std::min(f.cols, screen_cols); ++c) f.at(row, c) = screen_.at(screen_rows, c);
    return f;
}

void Console::present() {
    if (frame_)
        backend_->present_frame(composed_frame(), cursor_);
    else
        backend_->present(screen_, cursor_);
}

std::string Console::read_key() {
    present();
    return backend_->poll_key();
}

std::string Console::wait_key(const std::function<void()>& idle_step) {
    // At most this many idle steps are run ahead of one sleep.
    constexpr int max_steps_ahead = 2500;
    for (;;) {
        std::string k = read_key();
        if (!k.empty()) return k;
        if (backend_->keys_exhausted()) throw KeysExhausted{};
        if (!backend_->sleeps_until_input()) {
            if (idle_step) idle_step();
            backend_->idle();
            continue;
        }
        // Run the idle steps of the empty polls to come, up to the first one
        // that changes what is shown, then sleep for as long as those polls
        // would have taken (or until a key comes).
        int steps = 0;
        if (idle_step) {
            const Screen shown = screen_;
            const CursorView shown_cursor = cursor_;
            while (steps < max_steps_ahead) {
                idle_step();
                ++steps;
                if (screen_ != shown || cursor_ != shown_cursor) break;
            }
        }
        backend_->wait_input(idle_step ? steps * ConsoleBackend::idle_period_ms : -1);
    }
}

void Console::beep() { backend_->beep(); }

void Console::show_block_cursor(int row, int col) { cursor_ = CursorView{true, row, col}; }
void Console::hide_block_cursor() { cursor_.visible = false; }

}  // namespace tv
