// Footnotes: the counts that decide how much room a page keeps for its
// footnotes, and the footnote file they come from. The print formatter and the
// index scanner both paginate with these functions, so the pages of an index
// fall where the printout breaks them.
//
// A text line refers to footnote n with character 21 and the number n. Each
// reference reserves the footnote's length at the bottom of the page, and the
// first reference of a page one line more (the empty line above the
// footnotes). At the page end the reserve either fits, or the lines that do
// not fit are carried to the next page; at the end of the document the reserve
// left over fills pages of its own.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "shared/block/shared_block.hpp"
#include "shared/base/chars.hpp"

namespace tv {

using chars::footnote_reference;
using chars::footnote_start;

// The counts kept while a document is laid out.
struct FootnoteCounts {
    // footnote_length(n) for n = 0..: the lines of footnote n plus one, one
    // more for the last footnote of the file; 0 for a number without a footnote.
    std::vector<int> lengths;
    int references_on_page = 0;
    int last_reference = 0;  // the number of the last reference counted

    int length_of(int n) const;
};

// The lengths of the footnotes of a footnote file, from its lines (each
// already cut at its first character 254): every line with character 24
// starts the next footnote and counts 2, every further line 1, and the last
// footnote 1 more. Lines before the first footnote belong to none.
std::vector<int> footnote_lengths(const std::vector<Text>& lines);

// The number written after position `at` (a character 21 or 24); 0 when there is none.
int footnote_number(const Text& line, std::size_t at);

// The largest footnote reserve: far more lines than the most pages a job may
// have could take, so a reserve held there still ends the job at that bound,
// and no sum with a page's lines can overflow.
inline constexpr int max_footnote_reserve = 1 << 30;

// Every reference in the printed copy of a text line: its 21 becomes 24 (the
// document keeps its 21) and the reserve grows, saturating at
// max_footnote_reserve.
void count_references(Text& line, FootnoteCounts& counts, int& reserve);

// The page end: the footnote lines that go on this page below the empty line
// above them (0: none), with `lines_at_line_start` lines of text on the page.
// What does not fit stays in `reserve` for the next page.
int footnote_room_at_page_end(FootnoteCounts& counts, int& reserve, int lines_at_line_start, int lines_per_page);

// A page of footnotes only, after the end of the document: its room, and
// the reserve left for the page after it (always smaller, so these pages end).
int footnote_room_on_extra_page(int& reserve, int lines_per_page);

// The "/FOOTNOTE [NAME]" declaration of a document: looked for on line 1, or
// on line 2 when line 1 is a page marker line.
struct FootnoteDeclaration {
    Text file_name;              // between the first "[" and the first "]"
    bool wheel_exchange = false;  // character 237 on the line: another print wheel
};
std::optional<FootnoteDeclaration> find_footnote_declaration(const SharedBlock& b);

// One line of a footnote file: its text (cut at 254) and where it prints.
struct FootnoteLine {
    Text text;
    int start_column = 0;
    int length = 0;
};

// A footnote file as read: `count` is the number of lines its format record
// announces (field 0; 0 means the file has no footnotes); line 1 is the
// file's first line, never printed.
struct FootnoteFile {
    int count = 0;
    std::vector<FootnoteLine> lines;
};
// From the raw lines of the file (a missing format record announces 0 lines).
// A line with one to three characters 254 is run-time error 5, as for a document.
FootnoteFile parse_footnote_file(const std::vector<std::string>& raw_lines);

}  // namespace tv
