#include "propspace/propspace.hpp"

#include <algorithm>
#include <string_view>

#include "propspace/width_reflow.hpp"
#include "shared/block/job_codes.hpp"

namespace tv {
namespace propspace {
// Lines from the start line that make up the current screen.
constexpr int screen_lines = 23;
// Cursor lines below this are on the first screen: the editor shows the top.
constexpr int first_screen_lines = 22;

WorkRange prepare_range(SharedBlock& b, bool whole_document) {
    WorkRange r;
    if (whole_document) {
        r = {1, b.last_line};
    } else {
        r.first = b.current_line + 1;
        r.last = std::min<int>(r.first + screen_lines - 1, b.last_line);
    }
    b.block_first = wrap16(r.first);
    b.cursor_row = 1;

    // Lines wider than their line length allows are broken at a blank, at most
    // twice each. The range end follows its text as lines are inserted and
    // removed, so the lines pushed down by a split are still looked at.
    for (int k = r.first; k <= r.last; ++k) {
        if (!too_wide(b, k) || b.last_line > split_line_limit) continue;
        split_line(b, k, &r.last);
        if (too_wide(b, k)) split_line(b, k, &r.last);
    }

    // Then every paragraph of the range is filled again.
    reflow_range(b, r.first, r.last);

    b.current_line = wrap16(r.first - 1);
    b.cursor_row = 1;
    return r;
}

void mark_prepared(SharedBlock& b) {
    if (b.last_line >= 1 && std::string_view(b.doc_lines.at(static_cast<std::size_t>(b.last_line))).starts_with("/PS"))
        return;
    // A full document has no room for the line; it stays unmarked.
    if (b.last_line >= max_text_lines) return;
    const int k = std::max<int>(b.last_line, 0) + 1;
    b.doc_lines.at(static_cast<std::size_t>(k)) = Text("/PS") + paragraph_mark;
    b.attr(k, 0) = b.active_left_margin;
    b.attr(k, 1) = b.active_line_length;
    b.attr(k, 2) = 0;
    b.last_line = wrap16(k);
}

}  // namespace propspace

void run_propspace(Machine& m) {
    SharedBlock& b = m.block;
    Console& con = m.console;

    // Where the editor stood, to bring the user back there. The width table
    // is built in and needs no loading.
    const int cursor_line = b.current_line;
    const int cursor_row = b.cursor_row;
    const bool whole_document = b.file_name == "J";
    const std::string_view label = b.file_name == "O" ? "SMALL" : "ALL ";

    // Row 25 says the preparation is running, with a blinking star.
    con.locate(25, 1);
    set_prompt_colors(con, b);
    con.write("PROP ");
    con.write(label);
    con.write(" ");
    con.set_colors(28, 0);
    con.write("*");
    set_normal_colors(con);

    // Page markers of an earlier pagination pass are taken out first.
    b.block_first = 0;
    b.block_last = 0;
    propspace::remove_page_markers(b);
    if (cursor_line < propspace::first_screen_lines) b.current_line = 0;

    // A failure while re-wrapping ends the work where it stands; the lines
    // changed so far stay changed and the document is not marked.
    (void)trapped_job(m, [&] {
        propspace::prepare_range(b, whole_document);
        propspace::mark_prepared(b);
    });

    // Back to the editor near the line the cursor was on.
    b.cursor_row = wrap16(cursor_row);
    b.request_code = to_editor::done;
    const int back = cursor_line - 3;
    b.current_line = wrap16(back >= propspace::first_screen_lines ? back : 0);
    if (b.current_line - b.cursor_row < 0) b.cursor_row = 1;
    hand_off(m, "TORVALE.EXE");
}

}  // namespace tv
