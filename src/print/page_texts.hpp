// Header and footer texts: where they come from (the block's settings and the
// "/HD" and "/FT" command lines), the page tables that hold them, and how one
// line is prepared for printing (page number, left/right split, rule
// stretching, filling to the exact length). The page geometry they live in is
// here as well, so that every program that paginates uses the same numbers.
#pragma once

#include <array>

#include "shared/block/shared_block.hpp"

namespace tv {

// Header and footer lines 1..8 of the pages, for even (0) and odd (1) pages.
struct PageTables {
    std::array<std::array<Text, 2>, 9> headers;
    std::array<std::array<Text, 2>, 9> footers;
};

// Header and footer lines a page can carry.
inline constexpr int page_text_lines = 8;

// The bottom margin: lines of a sheet below the text; its first eight are the footer area.
int bottom_margin(const SharedBlock& b);
// The header lines a page prints (the top margin, at most 8).
int header_area(const SharedBlock& b);

// The block's `header_texts` and `footer_texts` (even text, character 128,
// odd text) into the tables; a text without 128 leaves its line as it was.
void load_page_texts(const SharedBlock& b, PageTables& tables);

// A "/HD n <text>" or "/FT n <text>" line: the character after the first ">"
// picks the pages (end of line or paragraph mark both, "O" odd, "E" even,
// anything else nothing). Numbers outside the header area (1..`top_margin`)
// or the footer area (1..bottom margin), or above 8, are ignored.
void header_command(const SharedBlock& b, const Text& line, PageTables& tables);
void footer_command(const SharedBlock& b, const Text& line, PageTables& tables);

// One header or footer text made ready for a line of `length` columns on
// page `page`: the first "#" becomes the page number; a text with "\" has its
// first "\" replaced by the blanks that push the rest to the right end;
// otherwise a rule is stretched (`run_count` for a rule ending with a fixed
// blank) and blanks fill the line.
Text prepare_page_line(Text text, int page, int length, int run_count);

}  // namespace tv
