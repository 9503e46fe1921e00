// Line sort: the lines of the marked block in alphabetic (byte) or numeric
// order, by the whole line or by one field of a mail-merge record.
#pragma once

#include "format/format_common.hpp"

namespace tv::format {

enum class SortOrder { Alphabetic, Numeric };

// Field f (1, 2, ...) of a record line: the text between its (f-1)-th and
// f-th comma (from the line start for field 1 — for a line that begins
// with a comma, field 1 is what follows that comma); empty when a comma is
// missing on the way.
Text record_field(const Text& line, int field);

// Sorts the block's lines (with their attributes), stably: lines with equal
// keys keep their order. field 0 sorts by the whole line.
void sort_lines(SharedBlock& b, LineRange block, SortOrder order, int field = 0);

// Asks for the field (when `lowercase_mode` is set) and the order, then sorts.
void sort_block(Machine& m, FormatState& s);

}  // namespace tv::format
