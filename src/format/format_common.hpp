// Pieces every function of the document format program shares: the line
// model (paragraph marks, soft hyphens, width-free characters), its field
// entry with the special-character keys, the editor status row, the
// "BUFFER*FULL" message and the yes/no prompts.
#pragma once

#include <string>
#include <string_view>

#include "shared/field_entry.hpp"
#include "shared/runtime.hpp"
#include "shared/base/width_table.hpp"
#include "shared/base/chars.hpp"
#include "shared/block/width_free.hpp"

namespace tv::format {

using chars::cell_separator;
using chars::fixed_blank;
using chars::paragraph_mark;
using chars::soft_hyphen;
inline constexpr char end_marker = chars::end_of_line_mark;
inline constexpr int max_line_chars = 255;       // the longest text a document line holds
inline constexpr int last_usable_line = 1080;    // the block functions keep lines past it free

// What the program keeps between its screens (no globals: one per run).
struct FormatState {
    bool position_display = false;  // the header editor's " POSITION" display
};

// The line's text (1..1083) and its attributes.
inline Text& line(SharedBlock& b, int i) { return b.doc_lines.at(static_cast<std::size_t>(i)); }
inline const Text& line(const SharedBlock& b, int i) { return b.doc_lines.at(static_cast<std::size_t>(i)); }
inline bool ends_with_mark(std::string_view t) { return !t.empty() && t.back() == paragraph_mark; }
inline bool is_mark_alone(std::string_view t) { return t.size() == 1 && t[0] == paragraph_mark; }

// Sets attribute 2 of line i to its width-free count.
void refresh_width_free(SharedBlock& b, int i);

// The document is prepared for proportional printing: its last line begins with "/PS".
bool proportional_document(const SharedBlock& b);
// A line measured for proportional printing: 4 for a soft hyphen, 5 for a
// fixed blank, the table width of every other character (0 for control
// characters, printer codes and box characters).
Units measured_width(std::string_view text);
Units measured_width(char c);
// What a line of this length holds in proportional printing: 6 units a column.
Units capacity(int line_length);

// The marked block (`block_first`..`block_last`) as lines of the document:
// bounds given the wrong way round are swapped, and the block is cut to
// lines 1..`last_line`. Empty (first > last) when nothing of it is a line.
struct LineRange {
    int first = 1, last = 0;
    bool empty() const { return first > last; }
    int size() const { return empty() ? 0 : last - first + 1; }
};
LineRange marked_block(const SharedBlock& b);
// `last_line` held to the lines the block has.
int document_end(const SharedBlock& b);

// Removes n lines from `first` on: the later lines move up with their
// attributes, `last_line` goes down, the freed lines at the end are emptied.
void delete_lines(SharedBlock& b, int first, int n);
// Empties the line and zeroes its attributes.
void clear_line(SharedBlock& b, int i);

// The field entry of this program: its letter rule, blink, special-character
// keys (Ctrl keys, F7 and F8 prefixes) and, when the state says so, the
// position display.
FieldVariant field_variant(FormatState& s);
double enter(Machine& m, FormatState& s, int width);
double edit(Machine& m, FormatState& s, int width);
// What a key becomes in this program's fields (see field_variant).
SpecialKey special_key(Machine& m, const std::string& key);

// Waits for one of `accepted` (letters taken as capitals); other keys are ignored.
char wait_choice(Machine& m, std::string_view accepted);
// At `row` (the status row unless told), column 1: the label in prompt
// colours, " <Y/N>", a blinking "?"; then waits for "Y" or "N".
char ask_yes_no(Machine& m, std::string_view label, int row = screen_rows);

// The editor's status row: the mode name, the cursor line's margins, the
// indicators, the free string space and the line number.
void editor_status_row(Machine& m);
// Only the line number at the end of the status row.
void status_line_number(Machine& m);
// "BUFFER*FULL" on row 25 with a beep, a key, then the status row again.
void buffer_full(Machine& m);

// An integer value for the block, wrapped to 16 bits as the block's words are.
inline int16_t word(long long v) { return wrap16(v); }

}  // namespace tv::format
