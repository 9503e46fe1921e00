// The text preview: each sheet as lines of a grid of base-pitch columns
// (1/10 inch) and rows of 1/6 inch, in UTF-8, sheets separated by a form
// feed, as a terminal or a pager shows it.
#pragma once

#include <span>
#include <string>

#include "preview/printer_model.hpp"

namespace tv::preview {

// Sheets `first`..`last` (0-based, both included). A character goes into the
// column whose 1/10 inch holds the middle of its box (columns start at the
// print points of the base pitch) and the row nearest its paper position
// (half-way down goes to the row below). Neighbours of one print line that
// fall into one cell are spread as text_preview.cpp tells; where characters
// of different print lines meet, the later one shows. Every sheet has all its
// rows; trailing blanks of a row are left out.
std::string text_preview(const Printout& p, int first, int last);
// One sheet of it (without the form feed before it), for sheets handed on
// one at a time; `form_length` in 1/48 inch.
void append_text_sheet(std::span<const Mark> sheet, int form_length, std::string& out);

// The cell of a mark: 1-based column and row.
int text_column(const Mark& m);
int text_row(const Mark& m);

}  // namespace tv::preview
