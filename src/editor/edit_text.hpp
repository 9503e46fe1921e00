// The editor's text engines: typing, line splits and joins, word wrap at the
// line's length, over the document in the shared block. Plain functions, so
// that tests and benchmarks call them without a screen.
#pragma once

#include <string_view>

#include "shared/block/shared_block.hpp"
#include "shared/base/chars.hpp"

namespace tv::editor {

using chars::paragraph_mark;

// A place in the document: line 1..last_line and a 0-based text position.
struct Position {
    int line = 1;
    int pos = 0;
    bool operator==(const Position&) const = default;
};

enum class TypeMode { Insert, Overwrite };

enum class EditStatus {
    Done,
    Full,      // the change needs a line beyond the 1083 the block holds: nothing changed
    Refused,   // nothing to do there (a join at the document's edge, a byte a line cannot hold)
};

struct EditResult {
    EditStatus status = EditStatus::Done;
    Position at;  // where the cursor goes
};

// The length of the line's text without its paragraph mark.
int text_length(std::string_view text);
// The cursor position held to the line's text.
Position held(const SharedBlock& b, Position at);

// Opens `n` empty lines at `at` (the lines from there move down with their
// attributes) and closes them again. The caller checks the 1083-line limit.
void open_lines(SharedBlock& b, int at, int n);
void remove_lines(SharedBlock& b, int at, int n);

// Types one character. Words that pass the line's length wrap onto the next
// line of the paragraph (or a new line with the same margins), as far down as
// lines overflow; printer codes listed in `control_codes` take no room.
EditResult type_char(SharedBlock& b, Position at, char c, TypeMode mode);
// Enter: ends the paragraph at the cursor (character 20) and opens a line
// with the active margins holding the rest of the line.
EditResult split_line(SharedBlock& b, Position at);
// Backspace: removes the character before the cursor; at the start of a line
// joins the line to the one above.
EditResult delete_before(SharedBlock& b, Position at);
// Del: removes the character at the cursor; at the end of a line joins the
// next line to it.
EditResult delete_at(SharedBlock& b, Position at);

// Re-wraps line `first` and the lines after it that its overflow reaches;
// `cursor` is carried along. Full (and nothing changed) when the wrap needs a
// line the block does not have.
EditResult wrap_from(SharedBlock& b, int first, Position cursor);

}  // namespace tv::editor
