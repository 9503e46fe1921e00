/*
 * Walks down the document from the cursor line and offers to break the word that begins the next
 * line when its front would fit on the line above. propose_break finds the break, hyphenate shows
 * it and reads the keys, and accept_break changes the text and refills the paragraph below. During
 * the walk k, current_line and cursor_row move together in move_down; once a proposal is on
 * screen, k is the lower line and k - 1 the one that would be filled.
 */
#include "format/hyphenate.hpp"

#include <algorithm>

#include "format/editor_view.hpp"
#include "format/margins.hpp"
#include "shared/base/keys.hpp"

namespace tv::format {
namespace {

constexpr int blink_polls = 1000;

// The position (from 1) of the first blank of a text, 0 without one.
int first_blank(const Text& t) {
    const auto p = t.find(' ');
    return p == Text::npos ? 0 : static_cast<int>(p) + 1;
}

}  // namespace

// In fixed pitch the added blank and hyphen take two of the d columns; by measured widths their
// room is already subtracted in propose_break.
int moved_for(int d, bool proportional) { return proportional ? d : d - 2; }
// Both limits leave at least two characters to move up: 4 - 2 in fixed pitch, 2 by widths.
int least_break(bool proportional) { return proportional ? 2 : 4; }

std::optional<Proposal> propose_break(const SharedBlock& b, int k, bool proportional) {
    if (k < 1 || k + 1 > document_end(b)) return std::nullopt;
    const Text& upper = line(b, k);
    const Text& lower = line(b, k + 1);
    if (upper.empty() || upper.find(paragraph_mark) != Text::npos || lower.empty() || lower[0] == ' ')
        return std::nullopt;
    const int lower_len = static_cast<int>(lower.size());
    int d = 0;
    if (proportional) {
        const int room = (capacity(b.attr(k, 1)) - measured_width(upper)).value - 9;  // a blank and the hyphen
        if (room < 12) return std::nullopt;
        int w = 0;
        // Counts in d the front characters whose summed widths still fit into the room.
        while (d < lower_len && w + measured_width(lower[static_cast<std::size_t>(d)]).value <= room)
            w += measured_width(lower[static_cast<std::size_t>(d++)]).value;
        if (lower_len < d - 1 || d < 2) return std::nullopt;
    } else {
        // Characters that take no column are added back, as size() counts them too. Length 60,
        // none of these and 50 characters give room 10, so d is 10 and 8 characters move: 50 + 1 +
        // 8 + 1 = 60.
        const int room = b.attr(k, 1) + b.attr(k, 2) - static_cast<int>(upper.size());
        if (room <= 3 || lower_len < room - 1 || room - 1 < 4) return std::nullopt;
        d = room;
    }
    // Only a first word that does not fit whole is broken.
    const int blank = first_blank(lower);
    // With d = 10, a nine-letter word has its blank at position 10 and is refused, because a blank
    // and nine letters fill the room exactly. A ten-letter word passes. A lower line without a
    // blank is refused too.
    if (blank == 0 || blank <= d) return std::nullopt;
    return Proposal{d, moved_for(d, proportional)};
}

void accept_break(SharedBlock& b, int k, int moved, bool proportional) {
    Text& lower = line(b, k + 1);
    const auto n = static_cast<std::size_t>(std::clamp(moved, 0, static_cast<int>(lower.size())));
    line(b, k) += ' ' + lower.substr(0, n) + soft_hyphen;
    lower.erase(0, n);
    // The refill starts below line k, so this line's count must be renewed here. The count of k +
    // 1 matters when reflow_paragraph returns false and stores nothing.
    refresh_width_free(b, k);
    refresh_width_free(b, k + 1);
    reflow_paragraph(b, k + 1, proportional ? Measure::Widths : Measure::Columns);
}

void hyphenate(Machine& m) {
    SharedBlock& b = m.block;
    Console& con = m.console;
    if (b.current_line + 1 >= b.last_line) return;
    const bool proportional = proportional_document(b);
    int k = b.current_line + 1;

    // One line down; past row 22 the window starts again from the top.
    const auto move_down = [&] {
        ++k;
        b.cursor_row = word(b.cursor_row + 1);
        b.current_line = word(k - 1);
        if (b.cursor_row > last_text_row) {
            b.cursor_row = 2;
            set_normal_colors(con);
            con.clear();
            editor_status_row(m);
            // Line k - 1 goes to row 1 and line k to row 2, so the line to be filled stays in view
            // above the cursor line.
            show_lines_from(m, k - 1, 1, k);
        }
    };

    // last_line is read again on each round, because an accepted break can change the number of
    // lines.
    while (k <= b.last_line - 1) {
        std::optional<Proposal> p = propose_break(b, k, proportional);
        if (!p) {
            move_down();
            continue;
        }
        // The lower line becomes the cursor line; its break blinks.
        move_down();
        const int row = std::clamp<int>(b.cursor_row, 1, last_text_row);
        status_line_number(m);
        bool next_line = false;
        while (!next_line) {
            const Text plain = line(b, k);
            Text marked = plain;
            marked.insert(std::min(static_cast<std::size_t>(std::max(p->moved, 0)), marked.size()), 1, soft_hyphen);
            // The text is put into the document just for drawing and then restored, so the trial
            // hyphen is never left in the line.
            const auto show = [&](const Text& t) {
                line(b, k) = t;
                show_editor_line(m, k, row, LineRole::Cursor);
                line(b, k) = plain;
            };
            show(marked);
            int polls = 0;
            const std::string key = con.wait_key([&] {
                // Starts with the hyphen shown, hides it at poll 1000 and shows it again at poll
                // 2000.
                if (++polls % blink_polls == 0) show((polls / blink_polls) % 2 == 0 ? marked : plain);
            });
            // The key may arrive while the hyphen is showing, so the plain line is drawn before
            // the key is acted on.
            show_editor_line(m, k, row, LineRole::Cursor);
            if (key == "H" || key == "h") {
                accept_break(b, k - 1, p->moved, proportional);
                if (row > 1) show_editor_line(m, k - 1, row - 1, LineRole::Other);
                show_lines_from(m, k, row, k);
                next_line = true;  // the filled lower line is tested next
            } else if (key::is_scan(key, key::left_scan) || key == "\b") {
                --p->d;
                p->moved = moved_for(p->d, proportional);
                if (p->d < least_break(proportional)) {
                    next_line = true;
                    move_down();
                }
            } else if (key::is_scan(key, key::home_scan)) {
                // Breaks accepted so far stay, and the cursor remains on the lower line.
                return;
            } else {
                next_line = true;
                move_down();
            }
        }
    }
}

}  // namespace tv::format
