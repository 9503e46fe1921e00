// The index and table formatter: turns the entry lines of an index
// ("printer]]3,|7-9,|12,|") or a table of contents ("/.Printing]]14,") into
// finished lines: the entry text at the left, a leader, and the page list
// flush right at the line length, in fixed pitch or by measured width.
// Index entries are sorted with their sub-entries (lines that begin with a
// blank stay under their main entry) and may get a heading letter before
// each new initial.
#pragma once

#include "shared/runtime.hpp"
#include "shared/base/chars.hpp"

namespace tv {

// The characters the formatter works with inside the lines.
namespace index_chars {
inline constexpr char pages = '\xAE';      // 174: between an entry's text and its page list
inline constexpr char mark = chars::paragraph_mark;
inline constexpr char heading = '\xB2';    // 178: ends a line set as a heading
inline constexpr char joined = '\xB9';     // 185: joins a sub-entry to its main entry while sorting
}  // namespace index_chars

struct IndexChoices {
    bool sort_only = false;
    bool true_proportional = false;
    Text leader = ".";  // ".", "_" or `blank_string`
    bool alpha_headings = false;
};

// The lines of a document as they come, made ready for the sort and the
// layout: prefixes and the trailing mark dropped, the page list marked by
// characters 174 and 20 (or the line marked as a heading), a small first
// letter capitalised, and "|" turned to blanks.
void prepare_entries(SharedBlock& b, bool sort_only);

// Whether the document is sorted: when only sorting, and for an index.
bool sorts(const SharedBlock& b, bool sort_only);
// Sub-entries joined to their main entry, the shell sort by byte value, and
// the joins removed again (sort-only also drops the two marks it added).
void sort_entries(SharedBlock& b, bool sort_only);

// LL x `last_line` above 40000: too large to format.
bool too_large(const SharedBlock& b);

// Sets every line with its leader and page list in `active_line_length`
// columns (fixed pitch) or 6 units a column (true proportional); page lists
// too long for one line go on in the next.
void format_fixed(SharedBlock& b, const Text& leader);
void format_proportional(SharedBlock& b, const Text& leader);

// "NINDEX.QV" becomes "FINDEX.QV", "TABLE.QV" "FTABLE.QV".
void name_result(SharedBlock& b);
// Five lines before each new initial letter, the third carrying the letter.
void alphabet_headings(SharedBlock& b, bool true_proportional);
// The "/PS" line that makes the print formatter print proportionally.
void append_proportional_line(SharedBlock& b);

// The formatter with its row-25 dialogue (`request_code` 8 of calcindex).
[[noreturn]] void run_index_formatter(Machine& m);

}  // namespace tv
