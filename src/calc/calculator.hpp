// The desk calculator the editor opens over the document: a box at the left of
// rows 12 to 22, an adding-machine logic with a pending operation, a percent
// and a square-root key, one memory, and Ins to write the shown number into
// the document line under the block cursor. Registers hold decimal texts and
// are read with read_decimal (shared/decimal.hpp).
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "shared/base/decimal.hpp"
#include "shared/runtime.hpp"

namespace tv {

// The text a register holds for a value: at most 16 significant digits, no
// exponent, a leading blank when the value is not negative. A value that is
// not finite (an overflow) is a run-time failure.
Text decimal_text(double value);

// The value in the display's number format "##############.######### ":
// rounded to 9 decimals, right-aligned in 14 positions before the point, a
// blank after. Nothing when the value does not fit those 14 positions.
std::optional<std::string> number_field(double value);

class Calculator {
public:
    enum class Op { None = 0, Multiply = 1, Divide = 2, Subtract = 3, Add = 4 };

    static constexpr int display_row = 14;
    static constexpr int display_column = 3;
    static constexpr int entry_width = 24;
    // The number of counts of the error form's pause (left in block_first).
    static constexpr int pause_count = 32000;
    // How long the error form stays on a real screen.
    static constexpr int pause_ms = 300;

    explicit Calculator(Machine& m) : m_(m) {}

    // Draws the label and the box, shows the empty entry and sets
    // request_code 2 for every later hand-back.
    void start();
    // Waits for one key and handles it (memory mode reads its own further
    // keys). A run-time failure shows the error form and the calculator goes on.
    void step();
    // Start, then keys until Home hands control back to the editor.
    [[noreturn]] void run();

    // The state, for tests.
    const Text& entry(int i) const { return entries_.at(static_cast<std::size_t>(i)); }
    int entry_index() const { return index_; }
    Op pending() const { return pending_; }
    const Text& total() const { return total_; }
    const Text& last_operand() const { return last_; }
    const Text& memory() const { return memory_; }

private:
    void handle_key(const std::string& k);
    void memory_mode();
    void move_cursor(int scan);
    void insert_into_document();
    void redraw_document_row(int row, int line);

    // The operations the keys share.
    void add();
    void subtract();
    void multiply();
    void divide();
    void perform_pending();
    void percent();
    void square_root();
    void add_or_subtract_entry(Op op);
    void clear_key();
    void operation_key(Op op);
    void recall();
    void clear_entries();

    // The display forms at row 14, column 3.
    void show_entry();
    void show_total();
    void show_memory_form(char label);
    void show_error();

    Text& current() { return entries_.at(static_cast<std::size_t>(index_)); }
    void set_entry(int i, Text text);
    static bool reads_zero(const Text& t) { return read_decimal(t) == 0; }

    Machine& m_;
    std::array<Text, 3> entries_{};
    int index_ = 0;
    Op pending_ = Op::None;
    Text total_, last_, memory_;
};

}  // namespace tv
