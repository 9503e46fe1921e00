// Justify, space removal and paragraph indent: the line functions the
// editor applies to a range of lines.
#pragma once

#include "format/format_common.hpp"

namespace tv::format {

// Widens one line to `target` characters by doubling blanks from the middle
// outwards (a fixed blank marks where widening may begin). Lines with a
// paragraph mark, empty lines and lines without blanks stay as they are.
Text justified_line(Text text, int target);
// Justify: lines `range_line` + 1 to `range_end`, each to its length.
void justify_range(SharedBlock& b);

// Runs of blanks after the leading ones become single blanks.
Text single_blanks(const Text& text);
// Space removal over the marked block (paragraph ends and commands skipped).
void remove_repeated_blanks(SharedBlock& b);

// The first line of each paragraph of the block goes to the next tab stop
// and its paragraph is re-wrapped.
void indent_paragraphs(SharedBlock& b);

}  // namespace tv::format
