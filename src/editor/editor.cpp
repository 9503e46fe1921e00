// The stand-in editor `torvale edit`: one flat loop that draws the document,
// reads a key and handles it. Editing engines are in edit_text, the tools in
// edit_tools, saving in edit_save.
#include "editor/editor.hpp"

#include <algorithm>
#include <vector>

#include "editor/edit_text.hpp"
#include "editor/edit_tools.hpp"
#include "format/format_common.hpp"
#include "shared/field_entry.hpp"
#include "shared/base/keys.hpp"
#include "shared/base/chars.hpp"

namespace tv::editor {
namespace {

using chars::end_of_line_mark;
const uint8_t text_attr = make_attr(2, 0), marked_attr = make_attr(0, 3), cursor_attr = make_attr(0, 7);
constexpr char insert_glyph = static_cast<char>(177);

// Editor modes, the entries of `mode_names` the status row shows.
constexpr int mode_edit = 0, mode_insert = 1, mode_block = 2;

// The key strip pages that F1 shows on row 25; after the last one F1 starts
// the help menu.
constexpr std::string_view strip_pages[] = {
    "F1 MORE\xB3" "F2 PRINT\xB3" "F3 MARK\xB3" "F4 CALC\xB3" "F5 WINDOW\xB3" "F6 SETUP\xB3" "F7 DRAW\xB3"
    "F8 FORMAT\xB3" "F9 TOOLS",
    "F1 MORE\xB3" "F10/^S SAVE\xB3" "^Q QUIT\xB3" "Ins INS/OVR\xB3" "^Y DEL LINE\xB3"
    "Home Home TOP\xB3" "End End BOTTOM",
    "F1 HELP MENU\xB3" "^F FOOTNOTE\xB3" "^J FIXED BLANK\xB3" "^N PAGE BREAK\xB3" "^T WHEEL\xB3" "Tab TAB STOP",
};

bool insert_mode(const SharedBlock& b) { return b.entry_cursor != "_"; }

int cursor_line(const SharedBlock& b) { return b.current_line + 1; }

const Text& text_at(const SharedBlock& b, int i) { return b.doc_lines.at(static_cast<std::size_t>(i)); }

// The cursor goes to line `to`; the screen row follows it and scrolls at
// the window's edges.
void go_to_line(SharedBlock& b, int to) {
    const int last = std::clamp<int>(b.last_line, 1, max_text_lines);
    to = std::clamp(to, 1, last);
    const int row = b.cursor_row + (to - cursor_line(b));
    b.current_line = wrap16(to - 1);
    b.cursor_row = wrap16(std::clamp(row, 1, std::min(text_rows, to)));
}

void place(SharedBlock& b, Session& s, Position at) {
    at = held(b, at);
    go_to_line(b, at.line);
    s.pos = at.pos;
}

// First line shown on row 1.
int top_line(const SharedBlock& b) { return cursor_line(b) - b.cursor_row + 1; }

// Keeps the cursor's column on the screen: `first_column` scrolls all lines
// sideways, `cursor_column` counts from the cursor line's margin.
void follow_cursor_column(SharedBlock& b, const Session& s) {
    const int margin = std::clamp<int>(b.attr(cursor_line(b), 0), 1, screen_cols);
    const int width = screen_cols - margin + 1;
    int first = std::max<int>(b.first_column, 1);
    if (s.pos < first - 1) first = s.pos + 1;
    if (s.pos - (first - 1) >= width) first = s.pos - width + 2;
    b.first_column = wrap16(first);
    b.cursor_column = wrap16(s.pos + 2 - first);
}

std::pair<int, int> marked_lines(const Session& s) {
    if (s.mark_first == 0) return {0, -1};
    const int last = s.mark_last ? s.mark_last : s.mark_first;
    return {std::min(s.mark_first, last), std::max(s.mark_first, last)};
}

// One text row as the editor shows a line: from the line's left margin, from
// the first text column shown, with the end-of-line mark when there is room.
void draw_line_row(Screen& screen, const SharedBlock& b, int row, int line, uint8_t attr) {
    for (int c = 1; c <= screen_cols; ++c) screen.at(row, c) = Cell{' ', text_attr};
    if (line < 1 || line > b.last_line || line > max_text_lines) return;
    const int left = std::clamp<int>(b.attr(line, 0), 1, screen_cols);
    const Text& text = text_at(b, line);
    const auto from = static_cast<std::size_t>(std::max<int>(b.first_column, 1) - 1);
    const auto room = static_cast<std::size_t>(screen_cols - left + 1);
    std::size_t n = 0;
    if (from < text.size()) {
        n = std::min(room, text.size() - from);
        for (std::size_t i = 0; i < n; ++i)
            screen.at(row, left + static_cast<int>(i)) = Cell{static_cast<uint8_t>(text[from + i]), attr};
    }
    if (static_cast<int>(n) <= screen_cols - 2 - left)
        screen.at(row, left + static_cast<int>(n)) = Cell{static_cast<uint8_t>(end_of_line_mark), attr};
}

void draw_text_rows(Machine& m, const Session& s) {
    const SharedBlock& b = m.block;
    Screen& screen = m.console.screen();
    const auto [mark_from, mark_to] = marked_lines(s);
    const int top = top_line(b);
    for (int row = 1; row <= text_rows; ++row) {
        const int line = top + row - 1;
        draw_line_row(screen, b, row, line, line >= mark_from && line <= mark_to ? marked_attr : text_attr);
    }
    // The cursor: the cell at the cursor in reverse video.
    const int margin = std::clamp<int>(b.attr(cursor_line(b), 0), 1, screen_cols);
    const int col = std::clamp<int>(margin + b.cursor_column - 1, 1, screen_cols);
    const int row = std::clamp<int>(b.cursor_row, 1, text_rows);
    screen.at(row, col).attr = cursor_attr;
}

void draw_status_row(Machine& m, Session& s) {
    SharedBlock& b = m.block;
    Console& con = m.console;
    if (!s.message.empty()) {
        if (s.message_is_error)
            con.set_colors(4, 0);
        else
            set_prompt_colors(con, b);
        con.clear_status_row();
        con.write(std::string_view(s.message).substr(0, screen_cols));
        set_normal_colors(con);
        return;
    }
    if (s.strip_page > 0) {
        con.set_colors(0, 7);
        con.clear_status_row();
        const std::string_view strip = strip_pages[s.strip_page - 1];
        con.write(strip.substr(0, screen_cols));
        set_normal_colors(con);
        return;
    }
    set_normal_colors(con);
    con.clear_status_row();
    const int16_t mode = b.function_code;
    b.function_code = s.mark_first && !s.mark_last ? mode_block : insert_mode(b) ? mode_insert : mode_edit;
    format::editor_status_row(m);
    b.function_code = mode;
    con.locate(25, 10);
    con.set_colors(6, 0);
    std::string name = b.doc_name.empty() ? std::string("(NO NAME)") : b.doc_name;
    if (name.size() > 24) name = name.substr(name.size() - 24);
    con.write(name);
    if (s.modified) con.write("*");
    con.locate(25, 36);
    set_prompt_colors(con, b);
    con.write("F1=KEYS");
    set_normal_colors(con);
}

// Moves the cursor as a cursor key asks.
bool move_cursor(SharedBlock& b, Session& s, const std::string& key) {
    const int line = cursor_line(b);
    const int length = text_length(text_at(b, line));
    if (key::is_scan(key, key::up_scan)) {
        place(b, s, {line - 1, s.pos});
    } else if (key::is_scan(key, key::down_scan)) {
        place(b, s, {line + 1, s.pos});
    } else if (key::is_scan(key, key::pgup_scan)) {
        place(b, s, {line - text_rows, s.pos});
    } else if (key::is_scan(key, key::pgdn_scan)) {
        place(b, s, {line + text_rows, s.pos});
    } else if (key::is_scan(key, key::left_scan)) {
        if (s.pos > 0)
            s.pos -= 1;
        else if (line > 1)
            place(b, s, {line - 1, text_length(text_at(b, line - 1))});
    } else if (key::is_scan(key, key::right_scan)) {
        if (s.pos < length)
            s.pos += 1;
        else if (line < b.last_line)
            place(b, s, {line + 1, 0});
    } else if (key::is_scan(key, key::home_scan)) {
        // Home goes to the start of the line, a second Home to the top.
        if (s.pos > 0)
            s.pos = 0;
        else
            place(b, s, {1, 0});
    } else if (key::is_scan(key, key::end_scan)) {
        if (s.pos < length)
            s.pos = length;
        else
            place(b, s, {b.last_line, text_length(text_at(b, b.last_line))});
    } else {
        return false;
    }
    return true;
}

void report(Session& s, EditResult r) {
    if (r.status == EditStatus::Full) say(s, "DOCUMENT FULL: 1083 LINES ARE THE MOST IT HOLDS - NOTHING WAS CHANGED", Tone::Error);
}

void apply(SharedBlock& b, Session& s, EditResult r) {
    report(s, r);
    if (r.status == EditStatus::Done) s.modified = true;
    place(b, s, r.at);
}

// F3: the first press marks where the block starts, the second where it ends,
// a third clears the marks.
void mark(SharedBlock& b, Session& s) {
    const int line = cursor_line(b);
    if (s.mark_first == 0) {
        s.mark_first = line;
        s.mark_first_pos = s.pos;
        say(s, "BLOCK STARTS HERE: F3 AT ITS END");
    } else if (s.mark_last == 0) {
        s.mark_last = line;
        s.mark_last_pos = s.pos;
        say(s, "BLOCK MARKED: F8 FOR ITS FUNCTIONS, F3 CLEARS THE MARKS");
    } else {
        s.mark_first = s.mark_last = 0;
        say(s, "MARKS CLEARED");
    }
}

// Tab types blanks up to the next tab stop of the ruler (every fifth column
// when the ruler has none).
void tab(SharedBlock& b, Session& s) {
    const int line = cursor_line(b);
    const int column = b.attr(line, 0) + s.pos;  // ruler column of the cursor
    int stop = column + 1;
    const Text& ruler = b.ruler_tabs;
    while (stop <= static_cast<int>(ruler.size()) && ruler[static_cast<std::size_t>(stop - 1)] != 'I') ++stop;
    if (stop > static_cast<int>(ruler.size())) stop = column + 5 - (column - 1) % 5;
    for (int c = column; c < stop; ++c) {
        const EditResult r = type_char(b, {cursor_line(b), s.pos}, ' ', TypeMode::Insert);
        apply(b, s, r);
        if (r.status != EditStatus::Done) break;
    }
}

// Ctrl+Y: removes the cursor line.
void delete_line(SharedBlock& b, Session& s) {
    const int line = cursor_line(b);
    if (b.last_line <= 1) {
        b.doc_lines[1].clear();
        format::refresh_width_free(b, 1);
    } else {
        remove_lines(b, line, 1);
    }
    s.modified = true;
    place(b, s, {line, 0});
}

// A menu of jobs at the foot of the screen: the caption, then each key
// letter with its label, over as many rows as they need (ending on row 25);
// Esc or any key not listed leaves it.
void menu(Machine& m, EditorHost& host, Session& s, std::string_view caption, std::span<const ToolJob> jobs) {
    Console& con = m.console;
    std::vector<std::string> rows{std::string(caption)};
    const auto add = [&](const std::string& item) {
        if (rows.back().size() + 1 + item.size() > static_cast<std::size_t>(screen_cols)) rows.emplace_back();
        rows.back() += (rows.back().empty() ? "" : rows.size() == 1 && rows.back() == caption ? " " : "\xB3") + item;
    };
    for (const ToolJob& j : jobs) add(std::string(j.key_name) + "=" + std::string(j.label));
    add("Esc=BACK");
    set_prompt_colors(con, m.block);
    const int first_row = screen_rows - static_cast<int>(rows.size()) + 1;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        con.locate(first_row + static_cast<int>(i), 1);
        con.write(rows[i]);
        con.blanks(screen_cols - static_cast<int>(rows[i].size()));
    }
    set_normal_colors(con);
    const std::string key = con.wait_key();
    if (key.size() != 1) return;
    char letter = key[0];
    letter = upper(std::string(1, letter))[0];
    if (const ToolJob* job = menu_job(jobs, letter)) start_job(m, host, s, *job);
}

bool confirm_quit(Machine& m, Session& s) {
    if (!s.modified) return true;
    Console& con = m.console;
    set_prompt_colors(con, m.block);
    con.clear_status_row();
    con.write("SAVE THE CHANGES TO " + (m.block.doc_name.empty() ? std::string("THE DOCUMENT") : m.block.doc_name) +
              "? Y=SAVE AND LEAVE  N=LEAVE WITHOUT  Esc=STAY");
    set_normal_colors(con);
    for (;;) {
        const std::string key = con.wait_key();
        if (key == "y" || key == "Y") return save_document_file(m, s);
        if (key == "n" || key == "N") return true;
        if (key == std::string(1, key::esc)) return false;
    }
}

}  // namespace

void prepare_block(SharedBlock& b) {
    if (b.last_line < 1 || b.last_line > max_text_lines) {
        const int last = std::clamp<int>(b.last_line, 0, max_text_lines);
        if (last < 1) {
            b.last_line = 1;
            if (b.attr(1, 1) <= 0) {
                b.attr(1, 0) = b.active_left_margin > 0 ? b.active_left_margin : b.left_margin;
                b.attr(1, 1) = b.active_line_length > 0 ? b.active_line_length : b.line_length;
            }
        } else {
            b.last_line = wrap16(last);
        }
    }
    if (b.entry_cursor.empty()) b.entry_cursor = std::string(1, insert_glyph);
    if (b.first_column < 1) b.first_column = 1;
    if (b.cursor_row < 1) b.cursor_row = 1;
    go_to_line(b, std::clamp<int>(b.current_line + 1, 1, b.last_line));
}

void draw_screen(Machine& m, Session& s) {
    follow_cursor_column(m.block, s);
    draw_text_rows(m, s);
    draw_status_row(m, s);
}

void handle_key(Machine& m, EditorHost& host, Session& s, const std::string& key) {
    SharedBlock& b = m.block;
    s.message.clear();
    const int strip = s.strip_page;
    s.strip_page = 0;
    s.pos = held(b, {cursor_line(b), s.pos}).pos;
    const Position at{cursor_line(b), s.pos};

    // The key strip, the help menu after its last page.
    if (key::is_scan(key, key::f1_scan)) {
        if (strip < static_cast<int>(std::size(strip_pages)))
            s.strip_page = strip + 1;
        else if (const ToolJob* help = menu_job(tool_menu_jobs(), 'H'))
            start_job(m, host, s, *help);
        return;
    }
    if (move_cursor(b, s, key)) return;
    if (key::is_scan(key, key::ins_scan)) {
        b.entry_cursor = insert_mode(b) ? "_" : std::string(1, insert_glyph);
        return;
    }
    if (key::is_scan(key, key::del_scan)) return apply(b, s, delete_at(b, at));
    if (key::is_scan(key, key::f1_scan + 2)) return mark(b, s);
    if (key::is_scan(key, key::f1_scan + 7)) return menu(m, host, s, "FORMAT:", format_menu_jobs());
    if (key::is_scan(key, key::f1_scan + 8)) return menu(m, host, s, "TOOLS:", tool_menu_jobs());
    if (key::is_scan(key, key::f1_scan + 9) || key == "\x13") {
        save_document_file(m, s);
        return;
    }
    if (const ToolJob* job = direct_job(key)) return start_job(m, host, s, *job);
    if (key.size() != 1) return;
    const auto byte = static_cast<unsigned char>(key[0]);
    if (key[0] == key::enter) return apply(b, s, split_line(b, at));
    if (key[0] == key::backspace) return apply(b, s, delete_before(b, at));
    if (key[0] == key::tab) return tab(b, s);
    if (key == "\x11") {
        s.quit = confirm_quit(m, s);
        return;
    }
    if (key == "\x19") return delete_line(b, s);
    char c = key[0];
    if (byte < 32) {
        const uint8_t special = control_key_char(key);
        if (!special) return;
        c = static_cast<char>(special);
    }
    const EditResult r = type_char(b, at, c, insert_mode(b) ? TypeMode::Insert : TypeMode::Overwrite);
    if (r.status == EditStatus::Refused) m.console.beep();
    apply(b, s, r);
}

void run_editor(Machine& m, EditorHost& host, Session& s) {
    prepare_block(m.block);
    while (!s.quit) {
        draw_screen(m, s);
        const std::string key = m.console.wait_key();
        handle_key(m, host, s, key);
    }
}

}  // namespace tv::editor
