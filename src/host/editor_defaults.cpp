#include "host/editor_defaults.hpp"

#include <array>

#include "shared/block/document.hpp"

namespace tv {

SharedBlock fresh_block() {
    SharedBlock b;
    reset_document(b);
    b.blank_string = " ";
    b.back_color = 7;                // prompts black on light grey
    b.entry_cursor = "\xB1";         // fields start in insert mode
    b.operation_label = "PRINT";
    // The editor's view with its cursor on line 1, column 1: the window shows
    // the text from its first column, and the editor would put its cursor
    // back there (current_line 0 and cursor_row 1 come from the reset).
    b.first_column = 1;
    b.cursor_column = 1;
    b.return_line = 1;
    b.return_row = 1;
    // The text memory the editor allows the file window for appended lines.
    b.free_space_base = 16000;
    // The file window's side frames, drawn from row 15, column 1 by their own
    // cursor moves (29 left, 31 down): the left one "186, left, down" nine
    // times, the right one "left (to column 80 of the row above), down, 186".
    for (int i = 0; i < 9; ++i) {
        b.window_frame_1 += "\xBA\x1D\x1F";
        b.window_frame_2 += "\x1D\x1F\xBA";
    }
    constexpr std::array<const char*, 20> modes = {
        "EDIT",   "INSERT", "BLOCK", "COLUMN", "DRAW",  "SEARCH", "REPLACE", "WINDOW", "FORMAT",  "PRINT",
        "MERGE",  "INDEX",  "TABLE", "CALC",   "HELP",  "SORT",   "HYPHEN",  "JUSTIFY", "MOVE",   "COPY"};
    for (std::size_t i = 0; i < modes.size(); ++i) b.mode_names[i] = modes[i];
    // Printer control characters that take no print width; the first six are
    // sent as themselves unless a driver says otherwise.
    constexpr std::array<int16_t, 24> controls = {1,  2,  11, 12, 14, 15, 16, 17, 18, 19, 23, 24,
                                                  25, 26, 27, 28, 29, 30, 31, 127, 3, 4, 5, 7};
    b.control_codes = controls;
    for (std::size_t k = 0; k < 6; ++k) b.control_print_codes[k] = controls[k];
    // No character stands for a printer string until a driver is installed:
    // code_chars stays all 0, so characters 225 and above print as themselves.
    return b;
}

}  // namespace tv
