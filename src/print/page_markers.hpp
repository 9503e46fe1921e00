// Page marker lines: the pagination pass writes one before the first line of
// every page ("/", two characters 223, " Pg", the page number, ...), so that
// the editor shows where pages begin; printing removes them first.
#pragma once

#include "shared/base/chars.hpp"
#include "shared/block/shared_block.hpp"

namespace tv {

enum class LineClass {
    Comment,     // "/." : never printed, no command obeyed
    PageMarker,  // "/" and two characters 223
    Command,     // any other line beginning with "/"
    PageBreak,   // character 247 first: ends the page
    TextLine,    // everything else, the empty line included
};

// Looked at for every line a print or a scan lays out: inline.
inline LineClass classify(const Text& line) {
    if (line.empty()) return LineClass::TextLine;
    if (line[0] == '/') {
        if (line.size() >= 2 && line[1] == '.') return LineClass::Comment;
        if (line.size() >= 3 && line[1] == '\xDF' && line[2] == '\xDF') return LineClass::PageMarker;
        return LineClass::Command;
    }
    if (line[0] == chars::page_break) return LineClass::PageBreak;
    return LineClass::TextLine;
}
inline bool is_command_class(LineClass c) { return c == LineClass::Comment || c == LineClass::PageMarker || c == LineClass::Command; }

// "/", 223, 223, " Pg", the number as written with its sign place (a blank
// or "-"), " ", 223, 223 and the paragraph mark.
Text page_marker_text(int page);

// Inserts a marker line for `page` before document line `line`; the lines
// from there move down and the marker takes the attributes of the line it
// displaced.
void insert_page_marker(SharedBlock& b, int line, int page);

// Deletes every page marker line of lines 1 to `last_line`; the lines after
// each move up with their attributes, the freed lines at the end are emptied
// with attributes 0, and a document of markers only keeps `last_line` 1.
void remove_page_markers(SharedBlock& b);

}  // namespace tv
