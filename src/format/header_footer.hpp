// The header and footer editor of the settings screen: the odd-page and
// even-page texts of the eight header and eight footer lines.
#pragma once

#include <array>

#include "format/format_common.hpp"

namespace tv::format {

// The two halves of every header and footer entry (index 1..8).
struct PageTexts {
    std::array<Text, 9> header_even, header_odd, footer_even, footer_odd;
};

// Each shared entry split at its first character 128; an entry without one
// serves both kinds of page.
PageTexts split_page_texts(const SharedBlock& b);
// Every entry 1..8 written back as even text, character 128, odd text.
void write_back_page_texts(SharedBlock& b, const PageTexts& t);

// Usable lines: the top margin for headers, the page's rest for footers, at most 8.
int usable_header_lines(const SharedBlock& b);
int usable_footer_lines(const SharedBlock& b);

// The odd-page screen, then the even-page screen (with the offer to copy the
// odd texts); returns when the even pages are done.
void edit_page_texts(Machine& m, FormatState& s, PageTexts& t);

}  // namespace tv::format
