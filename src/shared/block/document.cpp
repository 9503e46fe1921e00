/*
 * Puts the given block back to an empty document in place: texts and attributes are cleared first,
 * then the defaults are stored, and the fields that mirror the margin and line length are copied
 * from them.
 */
#include "shared/block/document.hpp"

namespace tv {

void reset_document(SharedBlock& b, ReaderKind kind) {
    const bool window = kind == ReaderKind::FileWindow;
    b.last_line = -1;
    // One bound serves both loops, so the lines the window form keeps hold on to their attributes
    // as well as their text.
    const int last_emptied = window ? 1080 : doc_line_count - 1;
    for (int i = 0; i <= last_emptied; ++i) b.doc_lines[static_cast<std::size_t>(i)].clear();
    for (int j = 0; j < 3; ++j) b.fill_attr(j, 0, last_emptied, 0);
    b.current_line = 0;
    b.cursor_row = 1;
    b.draw_row = 1;
    b.last_line = 1;
    b.line_spacing = 1;
    b.spacing_extra = 0;
    b.first_page_number = 1;
    b.lines_per_page = 54;
    b.top_margin = 6;
    b.line_length = window ? 65 : 60;
    b.left_margin = 10;
    // Must follow the attribute fill above, which would zero both entries, and the two settings
    // copied here.
    b.attr(1, 0) = b.left_margin;
    b.attr(1, 1) = b.line_length;
    b.page_length = 66;
    b.reset_word = 0;
    b.print_type = 0;
    b.author.clear();
    b.text_setting2.clear();
    b.text_setting6 = "1";
    b.text_setting4.clear();
    b.text_setting5.clear();
    b.text_setting7.clear();
    b.work_text_a.clear();
    b.work_text_b.clear();
    b.format_word4 = 0;
    b.format_word5 = 0;
    b.alternate_left_margin = b.active_left_margin = b.left_margin;
    b.alternate_line_length = b.active_line_length = b.line_length;
    for (auto& t : b.header_fields) t.clear();
    for (auto& t : b.group3_texts) t.clear();
    for (auto& t : b.pair_find_texts) t.clear();
    for (auto& t : b.pair_replace_texts) t.clear();
    // Starts at 1, so entry 0 of both tables keeps its text.
    for (int i = 1; i <= 8; ++i) {
        b.header_texts[static_cast<std::size_t>(i)].clear();
        b.footer_texts[static_cast<std::size_t>(i)].clear();
    }
}

}  // namespace tv
