/*
 * Runs a column cursor over the marked block and applies its edits to the block's lines.
 * column_blanks draws the block, then loops: it waits for a key, moves the cursor or calls one of
 * the three editing functions, and redraws after an edit. The shared block holds the state between
 * keys: the text, the line attributes, the window's first column and the cursor column. The
 * block's first line stands for the rest when the cursor's position and limits are worked out.
 */
#include "format/column_blanks.hpp"

#include <algorithm>

#include "format/editor_view.hpp"
#include "shared/base/keys.hpp"
#include "shared/block/job_codes.hpp"

namespace tv::format {
namespace {

constexpr long least_free_space = 4900;
constexpr char cursor_glyph = '\xDB';  // 219

}  // namespace

// Attribute 1 goes up for every line, but the text changes only where it reaches the column. With
// col 5, a line of 5 characters gets the blank before its fifth; with col 6 its text stays as it
// is.
void insert_blank_column(SharedBlock& b, LineRange block, int col) {
    for (int i = block.first; i <= block.last; ++i) {
        b.attr(i, 1) = word(b.attr(i, 1) + 1);
        Text& t = line(b, i);
        if (col >= 1 && static_cast<int>(t.size()) >= col) t.insert(static_cast<std::size_t>(col - 1), 1, ' ');
    }
}

// A line that is too short, or has something other than a blank there, keeps both its text and its
// attribute. In "AB CD", col 3 gives "ABCD" and col 2 changes nothing.
void delete_blank_column(SharedBlock& b, LineRange block, int col) {
    for (int i = block.first; i <= block.last; ++i) {
        Text& t = line(b, i);
        if (col < 1 || col > static_cast<int>(t.size()) || t[static_cast<std::size_t>(col - 1)] != ' ') continue;
        t.erase(static_cast<std::size_t>(col - 1), 1);
        b.attr(i, 1) = word(b.attr(i, 1) - 1);
    }
}

bool right_align(Machine& m, LineRange block) {
    SharedBlock& b = m.block;
    bool all = true;
    // The free space is taken once and counted down by what is inserted:
    // nothing else in the block changes during the loop.
    long free = free_string_space(m);
    for (int i = block.first; i <= block.last; ++i) {
        // Once the count is below the limit it no longer changes, so all later lines are skipped,
        // while those already filled keep their blanks. From 4910, a line that takes 25 leaves
        // 4885 and the next is not touched.
        if (free < least_free_space) {
            all = false;
            continue;
        }
        Text& t = line(b, i);
        // With attributes 5 and 60 the wanted length is 65, so a text of 40 characters gets 25
        // blanks in front. The cap keeps the filling from going past 255.
        const int want = std::min(b.attr(i, 1) + b.attr(i, 2), 255);
        if (static_cast<int>(t.size()) < want) {
            const std::size_t added = static_cast<std::size_t>(want) - t.size();
            t.insert(0, added, ' ');
            free -= static_cast<long>(added);
        }
    }
    return all;
}

void column_blanks(Machine& m) {
    SharedBlock& b = m.block;
    Console& con = m.console;
    const LineRange block = marked_block(b);
    if (block.empty()) return;
    const int first = block.first;

    // The block on screen, its first line as the cursor line.
    if (first == 1) {
        b.current_line = 0;
        b.cursor_row = 1;
    } else {
        b.current_line = word(first - 1);
        b.cursor_row = 2;
    }
    show_lines_from(m, first == 1 ? 1 : first - 1, 1, first);
    con.locate(25, 13);
    set_normal_colors(con);
    con.blanks(26);
    con.locate(25, 8);
    con.set_colors(6, 0);
    con.write("    :");
    set_prompt_colors(con, b);
    con.write("PRESS < - + R >");
    con.locate(25, 77);
    con.set_colors(6, 0);
    con.write_picture(first, 4);
    set_normal_colors(con);

    // The window and the cursor start inside the text (a column below 1 is column 1).
    b.cursor_column = word(std::max<int>(b.cursor_column, 1));
    b.first_column = word(std::max<int>(b.first_column, 1));
    // These are lambdas because the loop changes the values they read. First column 5 and cursor
    // column 10 give text column 14.
    const auto text_column = [&] { return b.first_column + b.cursor_column - 1; };
    const auto left = [&] { return std::clamp<int>(b.attr(first, 0), 1, 80); };
    // The screen column, kept within 1 to 80: left margin 10 and cursor column 5 give cell 14.
    const auto cursor_cell = [&] { return std::clamp(left() + b.cursor_column - 1, 1, 80); };
    const auto position_row = [&] {
        con.set_colors(6, 0);
        con.locate(25, 40);
        con.write_picture(text_column(), 3);
        con.write(" ");
        con.locate(25, 46);
        con.write_picture(b.attr(first, 0), 3);
        con.locate(25, 50);
        con.write_picture(b.attr(first, 1), 3);
        set_normal_colors(con);
    };

    for (;;) {
        // The blinking column cursor over the character under it.
        const int row = std::clamp<int>(b.cursor_row, 1, last_text_row);
        const int col = cursor_cell();
        const Text& t = line(b, first);
        const int tc = text_column();
        // Just past the text the end marker is shown, and beyond that a blank: for "AB", column 3
        // has the marker and column 4 a blank.
        const char under = tc >= 1 && tc <= static_cast<int>(t.size()) ? t[static_cast<std::size_t>(tc - 1)]
                           : tc == static_cast<int>(t.size()) + 1 ? end_marker
                                                                   : ' ';
        int polls = 0;
        const auto draw_cursor = [&](bool glyph) {
            con.locate(row, col);
            con.set_colors(glyph ? 7 : 2, 0);
            con.write(std::string(1, glyph ? cursor_glyph : under));
            set_normal_colors(con);
        };
        draw_cursor(true);
        b.function_code = function::column_blanks;
        const std::string k = con.wait_key([&] {
            ++polls;
            // The picture changes every 500 polls: the character at 500, the cursor again at 1000.
            if (polls % 500 == 0) draw_cursor((polls / 500) % 2 == 0);
        });
        // Puts the character back before the key moves the cursor, so that no cursor glyph stays
        // behind.
        draw_cursor(false);
        std::string key = k;
        if (key.size() == 1 && key[0] >= 'a' && key[0] <= 'z') key[0] = static_cast<char>(key[0] - 'a' + 'A');

        if (key::is_scan(key, key::home_scan)) {
            b.function_code = 0;
            return;
        }
        if (key::is_scan(key, key::left_scan) || key::is_scan(key, key::right_scan)) {
            b.function_code = function::sort;
            if (key::is_scan(key, key::left_scan)) {
                if (b.cursor_column > 1) b.cursor_column = word(b.cursor_column - 1);
            } else if (b.cursor_column != b.attr(first, 1) + b.attr(first, 2) &&
                       text_column() <= static_cast<int>(line(b, first).size())) {
                // Near the right edge the window moves instead of the cursor. With left margin 10
                // the cursor column goes up to 70; after that first_column grows.
                if (b.cursor_column + 1 > 80 - left()) {
                    b.first_column = word(b.first_column + 1);
                    show_editor_line(m, first, row, LineRole::Cursor);
                } else {
                    b.cursor_column = word(b.cursor_column + 1);
                }
            }
            position_row();
            continue;
        }
        bool changed = true;
        if (key == "+" || key == "=") {
            insert_blank_column(b, block, text_column());
        } else if (key == "-") {
            delete_blank_column(b, block, text_column());
        } else if (key == "R") {
            const bool all = right_align(m, block);
            b.cursor_column = 1;
            if (!all) buffer_full(m);
        } else {
            changed = false;
        }
        if (changed) {
            con.locate(25, 50);
            con.set_colors(6, 0);
            con.write_picture(b.attr(first, 1), 3);
            set_normal_colors(con);
            // An edit can change every line of the block, so they are all drawn again from its
            // first line, which keeps its row.
            show_lines_from(m, first, row, first);
        }
    }
}

}  // namespace tv::format
