// Reformatting margins: lines that used the old main margins get the new
// ones, and the paragraphs they make up are re-wrapped so that no line is
// longer than its length and every paragraph is filled again.
#pragma once

#include <cstdint>

#include "format/format_common.hpp"

namespace tv::format {

// The main margins when the settings screen (re)started, and whether the
// typed left margin differed from them.
struct MarginBaseline {
    int16_t line_length = 0;
    int16_t left_margin = 0;
    bool left_margin_changed = false;
};

// After the settings screen: moves the lines at the baseline margins to the
// new main margins (and, if the user says so, shifts the others by the same
// amount), then re-wraps. Does nothing when neither margin changed.
void run_margin_pass(Machine& m, MarginBaseline& baseline);

// How a line's fill is measured: by characters against the line length
// (width-free characters not counted), or by print width against the
// line's capacity (6 units a column).
enum class Measure { Columns, Widths };

// What a re-wrap did.
struct RewrapResult {
    int lines_before = 0, lines_after = 0;
    // The first line of a paragraph left as it was because the re-wrapped
    // text would not have fitted in the block (0: none).
    int first_not_rewrapped = 0;
};

// The lines the re-wrap may fill when the document grows.
inline constexpr int rewrap_line_limit = last_usable_line;

// Re-wraps every paragraph that holds a line with margins (left_margin,
// line_length), in one pass over the document, writing the lines back once.
// A paragraph runs while the line before does not end with a paragraph mark,
// the line length stays the same and the line is not a paragraph mark alone.
// Words move up to fill lines; a word longer than the line is cut after
// line length - 1 characters; soft hyphens join their halves when the whole
// word fits; emptied lines go. A paragraph whose new lines would take the
// document past `limit` lines keeps its old lines.
RewrapResult rewrap_document(SharedBlock& b, int left_margin, int line_length, Measure how = Measure::Columns,
                             int limit = rewrap_line_limit);

// Re-fills the paragraph that continues from line `first` (its text is the
// start of the first line); the rest of the document moves once. False, and
// nothing changes, when the new lines would not fit in the block.
bool reflow_paragraph(SharedBlock& b, int first, Measure how = Measure::Columns, int limit = max_text_lines);

}  // namespace tv::format
