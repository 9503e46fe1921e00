#include "calc/calculator.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "shared/base/cp437.hpp"
#include "shared/base/keys.hpp"
#include "shared/base/chars.hpp"
#include "shared/block/job_codes.hpp"

namespace tv {
namespace {

constexpr int box_row = 12;
constexpr int last_document_row = 11;  // rows above the box still show the document
using chars::end_of_line_mark;
using chars::paragraph_mark;

constexpr std::array<const char*, 11> box_lines = {
    "╔═════════════════════════════╗",
    "║╔═══════════════════════════╗║",
    "║║                           ║║",
    "║╚═══════════════════════════╝║",
    "║┌───────────────────────────┐║",
    "║│ 7  8  9  /   C-Ce  Memory │║",
    "║│ 4  5  6  x   P %    Rm C  │║",
    "║│ 1  2  3  -   S √    M -   │║",
    "║│ 0  · ENT +          M +   │║",
    "║└───────────────────────────┘║",
    "╚═════════════════════════════╝",
};

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A text right-aligned behind blanks in the width of an entry register; a
// longer text is kept whole, so that no digit of its value is lost.
Text right_aligned(const Text& t) {
    const auto width = static_cast<std::size_t>(Calculator::entry_width);
    return t.size() >= width ? t : Text(width - t.size(), ' ') + t;
}

Text blank_entry() { return Text(static_cast<std::size_t>(Calculator::entry_width), ' '); }

bool is_arrow(const std::string& k) {
    return key::is_scan(k, key::right_scan) || key::is_scan(k, key::left_scan) || key::is_scan(k, key::up_scan) ||
           key::is_scan(k, key::down_scan);
}

Text square_root_text(double v) {
    if (v < 0) throw RunError(err::bad_argument, "square root of a negative number");
    return decimal_text(std::sqrt(v));
}

}  // namespace

Text decimal_text(double value) {
    if (!std::isfinite(value)) throw RunError(err::overflow, "result too large");
    if (value == 0) return " 0";
    // 16 significant digits as d.ddddddddddddddde±x.
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific, 15);
    const std::string_view s(buf, static_cast<std::size_t>(res.ptr - buf));
    const std::size_t e = s.find('e');
    std::string digits(1, s[0]);
    digits += s.substr(2, e - 2);
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    const int exponent = std::stoi(std::string(s.substr(e + 1)));

    // Digits before the point; written out in full, never with an exponent.
    const int before = exponent + 1;
    const auto count = static_cast<int>(digits.size());
    std::string out;
    if (before <= 0)
        out = "0." + std::string(static_cast<std::size_t>(-before), '0') + digits;
    else if (before >= count)
        out = digits + std::string(static_cast<std::size_t>(before - count), '0');
    else
        out = digits.substr(0, static_cast<std::size_t>(before)) + "." + digits.substr(static_cast<std::size_t>(before));
    return (value < 0 ? "-" : " ") + out;
}

std::optional<std::string> number_field(double value) {
    // Rounded in decimal, from the digits the registers hold, half away from zero.
    const Text t = decimal_text(value);
    bool negative = t[0] == '-';
    const std::string digits = t.substr(1);
    const std::size_t point = digits.find('.');
    std::string whole = digits.substr(0, point);
    std::string fraction = point == std::string::npos ? "" : digits.substr(point + 1);
    const bool round_up = fraction.size() > 9 && fraction[9] >= '5';
    fraction.resize(9, '0');
    std::string all = whole + fraction;
    if (round_up) {
        auto i = all.size();
        while (i > 0 && all[i - 1] == '9') all[--i] = '0';
        if (i == 0)
            all.insert(0, "1");
        else
            ++all[i - 1];
    }
    if (all.find_first_not_of('0') == std::string::npos) negative = false;  // no "-0"
    whole = all.substr(0, all.size() - 9);
    fraction = all.substr(all.size() - 9);

    const std::string before = (negative ? "-" : "") + whole;
    if (before.size() > 14) return std::nullopt;
    return std::string(14 - before.size(), ' ') + before + "." + fraction + " ";
}

// ---------------------------------------------------------------------------

void Calculator::start() {
    SharedBlock& b = m_.block;
    Console& con = m_.console;

    // The label on the status row, in the prompt colours.
    set_prompt_colors(con, b);
    con.locate(25, 1);
    con.write("CALCULATOR ");

    // Empty registers; every hand-back from here on tells the editor "done".
    entries_ = {};
    b.request_code = to_editor::done;
    con.locate(box_row, 1);
    entries_[0] = entries_[1] = blank_entry();
    total_.clear();
    memory_.clear();

    // The box at the left of rows 12 to 22, still in the prompt colours.
    for (const char* line : box_lines) con.write_line(utf8_to_cp437(line));

    set_normal_colors(con);
    show_entry();
}

void Calculator::run() {
    // A failure while drawing is shown like any other; the keys go on.
    if (trapped([&] { start(); })) show_error();
    for (;;) step();
}

void Calculator::step() {
    const std::string k = m_.console.wait_key();
    // The calculator's trap: the error form, a fresh total, and on with the keys.
    if (trapped([&] { handle_key(k); })) show_error();
}

void Calculator::handle_key(const std::string& k) {
    if (index_ > 2) index_ = 0;
    if (!is_arrow(k)) m_.console.hide_block_cursor();

    if (k.size() == 1) {
        const char c = k[0];
        if (is_digit(c) || c == '.') {
            // The typed text moves in from the right.
            Text& e = current();
            if (!e.empty()) e.erase(0, 1);
            e += c;
            show_entry();
        } else if (c == key::enter) {
            // A further Enter repeats the pending operation.
            if (pending_ == Op::None) pending_ = Op::Add;
            perform_pending();
        } else if (c == 'c' || c == 'C') {
            clear_key();
        } else if (c == 'x' || c == 'X') {
            operation_key(Op::Multiply);
        } else if (c == '/' || c == '?') {
            operation_key(Op::Divide);
        } else if (c == '-') {
            if (reads_zero(entries_[0])) {
                pending_ = Op::Subtract;
            } else if (pending_ != Op::Subtract) {
                // A first number typed before "-" goes into the total with its own sign.
                if (read_decimal(entries_[0]) < 0)
                    subtract();
                else
                    add();
                pending_ = Op::Subtract;
            } else {
                add_or_subtract_entry(Op::Subtract);
            }
        } else if (c == 'p' || c == 'P') {
            percent();
        } else if (c == 's' || c == 'S') {
            square_root();
        } else if (c == '+' || c == '=') {
            add_or_subtract_entry(Op::Add);
        } else if (c == 'r' || c == 'R') {
            recall();
        } else if (c == 'm' || c == 'M') {
            memory_mode();
        }
        return;
    }
    if (key::is_scan(k, key::home_scan)) hand_off(m_, "TORVALE.EXE");
    if (is_arrow(k)) move_cursor(static_cast<unsigned char>(k[1]));
    if (key::is_scan(k, key::ins_scan)) insert_into_document();
}

// --- Operations ------------------------------------------------------------

void Calculator::set_entry(int i, Text text) {
    // Registers 0 and 1 keep the typed text right-aligned in 24 characters,
    // so that typing into them after a value was put there keeps every digit.
    entries_.at(static_cast<std::size_t>(i)) = i < 2 ? right_aligned(text) : std::move(text);
}

void Calculator::clear_entries() { entries_[0] = entries_[1] = blank_entry(); }

void Calculator::add() {
    if (reads_zero(entries_[0])) set_entry(index_, last_);
    const Text operand = current();
    total_ = decimal_text(read_decimal(total_) + read_decimal(operand));
    last_ = operand;
    show_total();
    clear_entries();
    index_ = 0;
}

void Calculator::subtract() {
    if (reads_zero(entries_[0])) set_entry(index_, last_);
    total_ = decimal_text(read_decimal(total_) - read_decimal(current()));
    index_ = 0;
    show_total();
    last_ = entries_[0];
    clear_entries();
}

void Calculator::multiply() {
    if (reads_zero(entries_[1])) set_entry(1, last_);
    if (reads_zero(entries_[0])) set_entry(0, total_);
    total_ = decimal_text(read_decimal(entries_[0]) * read_decimal(entries_[1]));
    show_total();
    clear_entries();
    index_ = 0;
}

void Calculator::divide() {
    const auto typed = entries_;
    if (reads_zero(entries_[1])) set_entry(1, last_);
    if (reads_zero(entries_[0])) set_entry(0, total_);
    if (reads_zero(entries_[1])) {
        // Nothing to divide by: everything stays as it was.
        entries_ = typed;
        index_ = 0;
        return;
    }
    total_ = decimal_text(read_decimal(entries_[0]) / read_decimal(entries_[1]));
    show_total();
    last_ = entries_[1];
    clear_entries();
    index_ = 0;
}

void Calculator::perform_pending() {
    switch (pending_) {
    case Op::None: break;
    case Op::Multiply: multiply(); break;
    case Op::Divide: divide(); break;
    case Op::Subtract: subtract(); break;
    case Op::Add: add(); break;
    }
}

void Calculator::percent() {
    switch (pending_) {
    case Op::None:
    case Op::Multiply:
    case Op::Divide:
        // "200 x 15 P": the second operand as a fraction of 100.
        set_entry(1, decimal_text(read_decimal(entries_[1]) / 100));
        if (pending_ == Op::Multiply) multiply();
        if (pending_ == Op::Divide) divide();
        pending_ = Op::None;
        index_ = 0;
        break;
    case Op::Add:
    case Op::Subtract: {
        // "200 + 15 P": the total raised or lowered by that percentage of itself.
        const double t = read_decimal(total_);
        const double share = t * read_decimal(entries_[0]) / 100;
        total_ = decimal_text(pending_ == Op::Add ? t + share : t - share);
        show_total();
        clear_entries();
        index_ = 0;
        pending_ = Op::None;
        break;
    }
    }
}

void Calculator::square_root() {
    if (reads_zero(current())) {
        index_ = 0;
        total_ = square_root_text(read_decimal(total_));
    } else {
        total_ = square_root_text(read_decimal(current()));
    }
    show_total();
    clear_entries();
}

void Calculator::add_or_subtract_entry(Op op) {
    if (index_ == 1) perform_pending();
    const double operand = read_decimal(current());
    const double t = read_decimal(total_);
    total_ = decimal_text(op == Op::Subtract ? t - operand : t + operand);
    show_total();
    pending_ = op;
    last_ = current();
    clear_entries();
    index_ = 0;
}

void Calculator::clear_key() {
    pending_ = Op::None;
    last_.clear();
    if (index_ == 0 && reads_zero(entries_[0])) {
        // The second "C" in a row clears the total too.
        clear_entries();
        total_.clear();
        show_total();
    } else if (index_ == 0) {
        clear_entries();
        show_total();
    } else if (reads_zero(entries_[0])) {
        current() = blank_entry();
        index_ = 0;
        show_total();
    } else {
        current() = blank_entry();
        index_ = 0;
        show_entry();
    }
}

void Calculator::operation_key(Op op) {
    // "2 x 3 x 4": a second operation key completes the first.
    if ((reads_zero(entries_[0]) && pending_ != Op::None) || index_ == 1) perform_pending();
    pending_ = op;
    ++index_;
    last_ = entries_[0];
}

void Calculator::recall() {
    show_memory_form('R');
    total_.clear();
    set_entry(index_, right_aligned(memory_));
    if (index_ == 0 && pending_ != Op::None) pending_ = Op::None;
}

void Calculator::memory_mode() {
    Console& con = m_.console;
    show_memory_form('M');
    for (;;) {
        const std::string k = con.wait_key();
        const char c = k.size() == 1 ? k[0] : '\0';
        if (c == 'm' || c == 'M' || c == 'r' || c == 'R') {
            show_total();
            clear_entries();
            return;
        }
        if (c == key::enter) {
            set_entry(index_, right_aligned(memory_));
            if (reads_zero(memory_)) {
                show_total();
                clear_entries();
                index_ = 0;
                pending_ = Op::None;
                return;
            }
        }
        // A pending operation is completed first, and an empty entry stands for the total.
        if (!(pending_ == Op::Subtract && reads_zero(entries_[1])) &&
            ((reads_zero(entries_[0]) && pending_ != Op::None) || index_ == 1))
            perform_pending();
        if (reads_zero(current())) set_entry(index_, total_);

        if (c == '+' || c == '=' || c == '-') {
            const double mem = read_decimal(memory_);
            const double operand = read_decimal(current());
            const double result = c == '-' ? mem - operand : mem + operand;
            // The memory only takes values its display can show.
            if (!number_field(result)) throw RunError(err::overflow, "memory value too large");
            memory_ = decimal_text(result);
            show_memory_form('M');
            clear_entries();
            index_ = 0;
            pending_ = Op::None;
            return;
        }
        if (c == 'c' || c == 'C') {
            clear_entries();
            memory_.clear();
            show_memory_form('M');
            return;
        }
    }
}

// --- Display forms -----------------------------------------------------------

void Calculator::show_entry() {
    Console& con = m_.console;
    con.hide_block_cursor();
    set_normal_colors(con);
    con.locate(display_row, display_column);
    Text field = current().substr(0, static_cast<std::size_t>(entry_width));
    field.resize(static_cast<std::size_t>(entry_width), ' ');
    con.write(" " + field + " ");
}

void Calculator::show_total() {
    const auto field = number_field(read_decimal(total_));
    if (!field) {
        show_error();
        return;
    }
    Console& con = m_.console;
    con.hide_block_cursor();
    set_normal_colors(con);
    con.locate(display_row, display_column);
    con.blanks(26);
    con.locate(display_row, display_column);
    con.write("T" + *field);
}

void Calculator::show_memory_form(char label) {
    const auto field = number_field(read_decimal(memory_));
    if (!field) throw RunError(err::overflow, "memory value too large");
    Console& con = m_.console;
    con.hide_block_cursor();
    set_normal_colors(con);
    con.locate(display_row, display_column);
    con.write(std::string(1, label) + *field);
}

void Calculator::show_error() {
    Console& con = m_.console;
    con.hide_block_cursor();
    con.locate(display_row, display_column);
    con.set_colors(4, 0);
    con.write("Error* ");
    con.beep();
    // The pause is counted in block_first, which the editor gets back so.
    m_.block.block_first = pause_count + 1;
    con.pause_ms(pause_ms);
    set_normal_colors(con);
    pending_ = Op::None;
    clear_entries();
    total_.clear();
    show_total();
}

// --- Cursor and insert -------------------------------------------------------

void Calculator::move_cursor(int scan) {
    Console& con = m_.console;
    int row = con.cursor_row(), col = con.cursor_column();
    switch (scan) {
    case key::right_scan: col = std::min(col + 1, screen_cols); break;
    case key::left_scan: col = std::max(col - 1, 1); break;
    case key::up_scan: row = std::max(row - 1, 1); break;
    case key::down_scan: row = std::min(row + 1, screen_rows); break;
    default: break;
    }
    con.locate(row, col);
    con.show_block_cursor(row, col);
}

void Calculator::insert_into_document() {
    SharedBlock& b = m_.block;
    Console& con = m_.console;

    // Only the document rows above the box hold lines.
    const int row = con.cursor_row();
    if (row > last_document_row) return;
    const int line = b.current_line - b.cursor_row + row + 1;
    if (line < 1 || line > b.last_line) return;
    if (line > max_text_lines) throw RunError(err::bad_argument, "line beyond the document table");
    const int left = b.attr(line, 0);
    const int position = con.cursor_column() - left + b.first_column;
    if (position < 1) return;

    // The number as the display shows it, without its trailing decimal zeros.
    std::string shown;
    for (b.block_first = 4; b.block_first <= 28; ++b.block_first) {
        const char ch = static_cast<char>(con.cell_char(display_row, b.block_first));
        if (ch != ' ') shown += ch;
    }
    if (shown.find('.') != std::string::npos) {
        while (!shown.empty() && shown.back() == '0') shown.pop_back();
        if (!shown.empty() && shown.back() == '.') shown.pop_back();
    }
    Text number = decimal_text(read_decimal(shown));
    if (number[0] == ' ') number.erase(0, 1);

    // A line the editor could not show back is refused before it is changed.
    if (left < 1 || left > screen_cols || b.first_column < 1)
        throw RunError(err::bad_argument, "line cannot be shown at its margin");

    Text text = b.doc_lines.at(static_cast<std::size_t>(line));
    const bool marked = !text.empty() && text.back() == paragraph_mark;
    if (marked) text.pop_back();

    const auto pos = static_cast<std::size_t>(position - 1);
    const std::size_t n = number.size();
    if (pos + 1 + n >= text.size()) {
        // Room for the number at the end of the line, within the line's room.
        const int room = b.attr(line, 1) + b.attr(line, 2);
        if (room < 0) throw RunError(err::bad_argument, "line room");
        text.resize(pos + 1 + n, ' ');
        if (text.size() > static_cast<std::size_t>(room)) text.resize(static_cast<std::size_t>(room));
    }
    // The number overwrites as much of the line as there is; the line does not grow.
    if (pos < text.size()) text.replace(pos, std::min(n, text.size() - pos), number, 0, std::min(n, text.size() - pos));
    if (marked) text += paragraph_mark;
    if (text.size() > max_text_length) throw RunError(err::out_of_string_space, "line too long");
    b.doc_lines.at(static_cast<std::size_t>(line)) = std::move(text);

    redraw_document_row(row, line);
    con.hide_block_cursor();
    con.locate(display_row, 28);
}

void Calculator::redraw_document_row(int row, int line) {
    // The row as the editor shows the line: from its left margin, from the
    // first text column shown, with the end-of-line mark when there is room.
    const SharedBlock& b = m_.block;
    Console& con = m_.console;
    con.hide_block_cursor();
    const int left = b.attr(line, 0);
    const Text& text = b.doc_lines.at(static_cast<std::size_t>(line));
    const auto from = static_cast<std::size_t>(b.first_column - 1);
    std::string shown = from < text.size() ? text.substr(from, static_cast<std::size_t>(screen_cols - left)) : "";
    if (static_cast<int>(shown.size()) <= screen_cols - 2 - left) shown += end_of_line_mark;
    shown.resize(static_cast<std::size_t>(screen_cols - left + 1), ' ');
    // Cell by cell, so that every character of the line shows as its glyph.
    const uint8_t attr = con.current_attr();
    for (std::size_t i = 0; i < shown.size(); ++i)
        con.screen().at(row, left + static_cast<int>(i)) = Cell{static_cast<uint8_t>(shown[i]), attr};
}

}  // namespace tv
