// The file window: a framed window on rows 14-24 that shows a disk file nine
// lines at a time beside the document, appends lines of it to the document,
// and searches it (search-see stops at every hit, search-append appends
// every hit).
#pragma once

#include <array>
#include <string_view>

#include "shared/runtime.hpp"

namespace tv {

// One of the nine window lines: a text and its three line attributes.
struct WindowSlot {
    Text text;
    std::array<int16_t, 3> attrs{};
    bool operator==(const WindowSlot&) const = default;
};

inline constexpr int window_slots = 9;
inline constexpr std::string_view end_marker = "*end*";

// Slot k lives in the block's scratch tables: its text in `header_fields`
// entry k, attributes 0 and 1 in `slot_attrs` entries k and 9 + k, attribute
// 2 in `pair_code_differences` entry k.
WindowSlot window_slot(const SharedBlock& b, int k);
void set_window_slot(SharedBlock& b, int k, const WindowSlot& s);

// A line of the viewed file as a slot: a line without character 254 is text
// alone with margin 1, length 255, count 0; otherwise the text before the
// first 254 and the three numbers after it, read as the document reader does.
WindowSlot slot_from_line(std::string_view line);

// The room for appending: `free_space_base` less the text memory used since
// the window opened (free now minus the baseline taken at entry), less the
// reserve of 3050.
long window_room(const Machine& m, long baseline);
// The baseline taken when the window opens.
long window_baseline(const Machine& m);
// Appending is refused when the room is below 0 or the document has 1080 lines.
bool window_room_ok(const Machine& m, long baseline);

// Search-see and search-append test: the search text anywhere in the line,
// capitals and small letters distinct.
bool line_matches(std::string_view text, std::string_view search);

// The file window program's "W" job: runs the window until the user leaves,
// then hands back to "TORVALE.EXE" with `request_code` 2.
void run_file_window(Machine& m);

}  // namespace tv
