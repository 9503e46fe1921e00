// The text preview: each sheet as lines of a grid of columns and rows of
// 1/6 inch, in UTF-8, sheets separated by a form feed, as a terminal or a
// pager shows it.
#pragma once

#include <span>
#include <string>

#include "preview/printer_model.hpp"

namespace tv::preview {

// The grid's columns an inch when none is asked for: 10 (the base pitch)
// for a printout in fixed pitch only; 12 when any character is printed
// proportionally: proportional letters average about 1/12 inch, so a word
// takes about its width on paper and a justified line fits its columns.
int default_columns_per_inch(const Printout& p);

// The grid: its columns an inch (0: the default above), and how far the
// paper's left edge lies left of the carriage home (1/120 inch; the daisy
// wheel's half column, render.hpp's home_offset_for), where column 1 starts.
struct TextGrid {
    int columns_per_inch = 0;
    int home_offset = 0;
};

// Sheets `first`..`last` (0-based, both included) on that grid (0 columns
// an inch: the printout's default).
//
// Each print line (the characters printed one after the other on one paper
// position, left to right) is cut into words where a blank's room or more
// lies between two characters. A word's letters stand in cells side by
// side, so no letter is ever dropped and a word is never torn apart. A word
// goes to the cell that holds its start (the middle of a fixed-pitch
// character, the left edge of a proportional one), pushed right only as far
// as it must to keep one free cell after the word before it. The last word
// of a stretched line (justified, or aligned right and stretched: a blank
// of more than its own room between two proportional characters) goes
// instead by its end (the middle or the right edge of its last character),
// so that such lines end in one column whenever their letters fit. A
// character goes to the row nearest its paper position (half-way down goes
// to the row below). Where characters of different print lines meet
// (overstrikes, a second pass), the later one shows. Every sheet has all
// its rows; trailing blanks of a row are left out.
std::string text_preview(const Printout& p, int first, int last, const TextGrid& grid = {});
// One sheet of it (without the form feed before it), for sheets handed on
// one at a time; `form_length` in 1/48 inch; a grid of 0 columns an inch is
// the base pitch's (the caller knows the printout's default).
void append_text_sheet(std::span<const Mark> sheet, int form_length, const TextGrid& grid, std::string& out);

// The 1-based row of a mark.
int text_row(const Mark& m);

}  // namespace tv::preview
