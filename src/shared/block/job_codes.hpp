// The codes in `request_code` and `function_code` that start a program's
// jobs, and the codes the programs hand back to the editor with. Each is
// written here once: the programs compare with these names, the program
// registry's help and the stand-in editor's tool table are made from them.
#pragma once

#include <cstdint>

namespace tv {

namespace request {

// propprint and plainprint.
namespace print {
inline constexpr int16_t file_list_job = 0;        // the job word in `file_name`: INDEX, TABLE, PAGES, COUNT, LINK, ...
inline constexpr int16_t copies_dialogue = 1;      // NUMBER of COPIES, then print
inline constexpr int16_t print_once = 2;           // one run without dialogue (with `job_kind` 2: paginate)
inline constexpr int16_t mail_merge = 3;           // the data file is open as file 1
inline constexpr int16_t next_linked_file = 5;     // the next file of a linked print
inline constexpr int16_t linked_from_memory = 6;   // a linked print whose first file is the document in memory
inline constexpr int16_t remove_page_markers = 9;  // no print
}  // namespace print

// docformat.
namespace format {
inline constexpr int16_t settings_screen = 22;
inline constexpr int16_t draw_mode = 23;
}  // namespace format

// calcindex: any other request starts the calculator.
namespace calc {
inline constexpr int16_t index_formatter = 8;
}  // namespace calc

// filewindow: other jobs are chosen by `file_name`.
namespace window {
inline constexpr int16_t envelope = 14;
}  // namespace window

// TORVALEX after a failure of the index scanner, and TORVALEI back from it.
inline constexpr int16_t index_scan_failed = 75;

}  // namespace request

// docformat's block functions.
namespace function {
inline constexpr int16_t none = 0;
inline constexpr int16_t justify = 5;
inline constexpr int16_t hyphenate = 6;
inline constexpr int16_t remove_blanks = 10;
inline constexpr int16_t column_copy_or_move = 12;
inline constexpr int16_t columns = 13;
inline constexpr int16_t column_arithmetic = 14;
inline constexpr int16_t column_blanks = 16;
inline constexpr int16_t paragraph_indent = 18;
inline constexpr int16_t sort = 19;
}  // namespace function

// What the programs hand back to the editor with.
namespace to_editor {
inline constexpr int16_t done = 2;                 // the usual end of a job
inline constexpr int16_t driver_not_found = 10;    // the file window could not install a driver
inline constexpr int16_t block_function_done = 20; // docformat's block functions and draw mode
inline constexpr int16_t whole_screen = 22;        // the settings screen and the help menu drew the whole screen
inline constexpr int16_t after_early_error = 100;  // the recovery screen, for error numbers below 24
}  // namespace to_editor

}  // namespace tv
