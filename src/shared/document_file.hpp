// Document files: the line-oriented format in which documents are stored on
// disk, with the three attributes of every line and, on the first line, the
// document's settings, header and footer texts and format record.
//
// A line is its text, character 254, then the left margin, the line length
// and the width-free count, each ended by character 254; a line without 254
// is text alone. After the fourth 254 of the first line come the six setting
// groups (in any order; group g's fields stand between its delimiters,
// character g) and, after character 255, the format record ">f0>f1>...>f17>".
// Files whose name contains ".BAS" or ".BAT" are plain text: every line is
// taken whole. Lines end with CR LF (a bare LF also ends a line on reading).
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "shared/block/document.hpp"
#include "shared/io/files.hpp"
#include "shared/runtime.hpp"
#include "shared/block/shared_block.hpp"

namespace tv {

// What a load found. The block holds at most max_text_lines (1083) text
// lines: of a longer file the first 1083 are loaded and the rest are only
// counted, so that the caller can say the document was cut.
// Counting stops once the file has given this many bytes, so that a huge
// file or a device that never ends costs a bounded time: `counted_all` is
// then false and `lines_in_file` the lines counted so far.
struct LoadReport {
    long lines_in_file = 0;
    int lines_loaded = 0;
    bool counted_all = true;
    bool truncated() const { return lines_in_file > lines_loaded; }
};
inline constexpr long long max_counted_bytes = 16LL * 1024 * 1024;

// One line of a document file taken apart: the text before the first
// character 254 and the three attribute numbers that follow it, each ended by
// the next 254 (`tail_start` is just after the fourth). A line without 254 is
// text alone (`has_attrs` false, attributes 0). Failures: 5 for a line with
// one to three characters 254, 6 for a number outside -32768..32767, 14 for a
// text longer than 32767 bytes; `what` names the line in the message.
struct DocumentLine {
    Text text;
    std::array<int16_t, 3> attrs{};
    bool has_attrs = false;
    std::size_t tail_start = 0;
};
DocumentLine split_document_line(std::string_view line, std::string_view what);

// True for names read as plain text: they contain ".BAS" or ".BAT".
bool is_plain_name(std::string_view name);

// Replaces the document in the block with the file named by `source_name`,
// read as file 1: lines, attributes, settings, `doc_name` := `source_name`,
// `cursor_row` 1, `last_line` and `range_line` the lines loaded, the ruler
// rebuilt. The file is opened before the document is reset, so a file that
// cannot be opened leaves the document untouched. Failures are run-time
// errors: 53 and the like from opening; 5 for a line with one to three
// characters 254; 6 for a number outside -32768..32767; 14 for a text longer
// than 32767 bytes. After a failure file 1 is closed, the lines read so far
// stay loaded and `range_line` counts the failing line too.
LoadReport load_document(SharedBlock& b, Files& files, ReaderKind kind = ReaderKind::Standard);
// The same through numbered file `number` (the mail merge reads its document
// as file 3 while the data file is open as file 1).
LoadReport load_document(SharedBlock& b, Files& files, ReaderKind kind, int number);
// As above; the file window's form also blanks row 23 of the screen after loading.
LoadReport load_document(Machine& m, ReaderKind kind = ReaderKind::Standard);

// Applies the format record in document line 0 to the settings. An empty
// record gives a plain document (left margin 1, line length 255 and the
// plain defaults, every loaded line 1/255/0; the file window's form sets
// only the margin and the length). Otherwise the fields present are applied
// (a record cut short sets only the fields it has whole) and the scratch
// `header_fields` are set to `blank_string` afterwards.
void parse_format_record(SharedBlock& b, ReaderKind kind = ReaderKind::Standard);

// `ruler_line`: 255 "-", "[" at `left_margin`, "]" at the last column of the
// line length when it lies within 255 columns, and the digits 1 to 6 at the
// columns of the two sets of column marks in `format_values`. A mark whose
// column lies outside 1..255 is left out.
void rebuild_ruler(SharedBlock& b);

// The document of the block as the bytes of a document file named `name`:
// lines 1 to `last_line` with their attributes, the setting groups and the
// format record (built from the settings, with the line count in field 0) on
// the first line, CR LF after each line; load_document reads back the same
// lines, attributes and settings. A plain name (".BAS", ".BAT") gives the
// texts alone. The groups are written in an order that lets a group's texts
// hold the delimiters of the groups before it. What the format cannot carry
// is refused with run-time error 5 naming the field: a line feed in any
// text; character 254 in a line text; 255, or the group's own delimiter, in
// a setting text (or two groups whose texts hold each other's delimiters);
// ">" in a format-record text. A document with `last_line` below 1 gives an
// empty file, which reads back as an empty plain document.
std::string format_document(const SharedBlock& b, std::string_view name);

}  // namespace tv
