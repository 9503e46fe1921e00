// The stand-in editor `torvale edit`: one flat loop that draws the document,
// reads a key and handles it. Editing engines are in edit_text, the tools in
// edit_tools, saving in edit_save.
#include "editor/editor.hpp"

#include <algorithm>
#include <filesystem>
#include <vector>

#include "editor/edit_search.hpp"
#include "editor/edit_text.hpp"
#include "editor/edit_tools.hpp"
#include "format/format_common.hpp"
#include "shared/document_file.hpp"
#include "shared/field_entry.hpp"
#include "shared/base/keys.hpp"
#include "shared/base/chars.hpp"

namespace tv::editor {
namespace {

const uint8_t text_attr = make_attr(2, 0), marked_attr = make_attr(0, 3), cursor_attr = make_attr(0, 7),
              found_attr = make_attr(0, 6);
constexpr char insert_glyph = static_cast<char>(177);

// Editor modes, the entries of `mode_names` the status row shows.
constexpr int mode_edit = 0, mode_insert = 1, mode_block = 2;

// The key strip pages that F1 shows on row 25; after the last one F1 starts
// the help menu.
constexpr std::string_view strip_pages[] = {
    "F1 MORE\xB3" "F2 PRINT\xB3" "F3 MARK\xB3" "F4 CALC\xB3" "F5 WINDOW\xB3" "F6 SETUP\xB3" "F7 DRAW\xB3" "F8 FORMAT\xB3" "F9 TOOLS",
    "F1 MORE\xB3" "Alt-1..Alt-0 = F1..F10\xB3" "^O TOOLS\xB3" "F10/^S SAVE\xB3" "Alt-D AS DOC\xB3" "^Q/^C QUIT",
    "F1 MORE\xB3" "Alt-U UNDO\xB3" "Alt-E REDO\xB3" "^W FIND\xB3" "Alt-W AGAIN\xB3" "Alt-R REPLACE\xB3" "^Y DEL LINE",
    "F1 MORE\xB3" "Ins INS/OVR\xB3" "Home Home TOP\xB3" "End End BOTTOM\xB3" "Tab TAB STOP",
    "F1 HELP MENU\xB3" "^F FOOTNOTE\xB3" "^J FIXED BLANK\xB3" "^N PAGE BREAK\xB3" "^T WHEEL",
};

// Only "_" means overwrite; every other value counts as insert, even an empty one, which
// prepare_block replaces with the insert glyph.
bool insert_mode(const SharedBlock& b) { return b.entry_cursor != "_"; }

// The block counts the cursor line from 0 while lines, marks and attributes here count from 1, so
// code in this namespace goes through this function instead of reading `current_line` directly.
int cursor_line(const SharedBlock& b) { return b.current_line + 1; }

// `i` is the 1-based line number and is used as the index without a shift. Callers keep it within
// the document.
const Text& text_at(const SharedBlock& b, int i) { return b.doc_lines.at(static_cast<std::size_t>(i)); }

// The cursor goes to line `to`; the screen row follows it and scrolls at
// the window's edges.
void go_to_line(SharedBlock& b, int to, int rows = text_rows) {
    const int last = std::clamp<int>(b.last_line, 1, max_text_lines);
    to = std::clamp(to, 1, last);
    const int row = b.cursor_row + (to - cursor_line(b));
    b.current_line = wrap16(to - 1);
    b.cursor_row = wrap16(std::clamp(row, 1, std::min(rows, to)));
}

void place(SharedBlock& b, Session& s, Position at) {
    at = held(b, at);
    go_to_line(b, at.line, s.text_rows());
    s.pos = at.pos;
}

// First line shown on row 1.
int top_line(const SharedBlock& b) { return cursor_line(b) - b.cursor_row + 1; }

// Keeps the cursor's column on the screen: `first_column` scrolls all lines
// sideways, `cursor_column` counts from the cursor line's margin.
void follow_cursor_column(SharedBlock& b, const Session& s) {
    const int cols = s.too_small() ? screen_cols : s.view_cols;
    const int margin = std::clamp<int>(b.attr(cursor_line(b), 0), 1, cols);
    const int width = cols - margin + 1;
    int first = std::max<int>(b.first_column, 1);
    if (s.pos < first - 1) first = s.pos + 1;
    if (s.pos - (first - 1) >= width) first = s.pos - width + 2;
    b.first_column = wrap16(first);
    b.cursor_column = wrap16(s.pos + 2 - first);
}

// Returns the range in ascending order whichever end was marked first: marks at 9 and then 5 give
// 5 to 9. With no mark the range 0 to -1 contains no line, and with only the start set it is that
// single line.
std::pair<int, int> marked_lines(const Session& s) {
    if (s.mark_first == 0) return {0, -1};
    const int last = s.mark_last ? s.mark_last : s.mark_first;
    return {std::min(s.mark_first, last), std::max(s.mark_first, last)};
}

// One text row as the editor shows a line: from the line's left margin, from
// the first text column shown; the paragraph mark shows as its glyph where
// the line has one.
void draw_line_row(Frame& f, const SharedBlock& b, const Session& s, int row, int line, uint8_t attr) {
    for (int c = 1; c <= f.cols; ++c) f.at(row, c) = Cell{' ', text_attr};
    if (line < 1 || line > b.last_line || line > max_text_lines) return;
    const int left = std::clamp<int>(b.attr(line, 0), 1, f.cols);
    const Text& text = text_at(b, line);
    const auto from = static_cast<std::size_t>(std::max<int>(b.first_column, 1) - 1);
    const auto room = static_cast<std::size_t>(f.cols - left + 1);
    if (from >= text.size()) return;
    const std::size_t n = std::min(room, text.size() - from);
    for (std::size_t i = 0; i < n; ++i) {
        const int pos = static_cast<int>(from + i);
        const bool found = line == s.found_line && pos >= s.found_pos && pos < s.found_pos + s.found_len;
        f.at(row, left + static_cast<int>(i)) = Cell{static_cast<uint8_t>(text[from + i]), found ? found_attr : attr};
    }
}

void draw_text_rows(Frame& f, const SharedBlock& b, const Session& s) {
    const auto [mark_from, mark_to] = marked_lines(s);
    const int top = top_line(b);
    const int rows = f.rows - 1;
    for (int row = 1; row <= rows; ++row) {
        const int line = top + row - 1;
        draw_line_row(f, b, s, row, line, line >= mark_from && line <= mark_to ? marked_attr : text_attr);
    }
    // The cursor: the cell at the cursor in reverse video.
    const int margin = std::clamp<int>(b.attr(cursor_line(b), 0), 1, f.cols);
    const int col = std::clamp<int>(margin + b.cursor_column - 1, 1, f.cols);
    const int row = std::clamp<int>(b.cursor_row, 1, rows);
    f.at(row, col).attr = cursor_attr;
}

// Below 80x25: the text is not shown, only what to do.
void draw_too_small(Frame& f, const Session& s) {
    const std::string lines[] = {
        "THE TERMINAL IS " + std::to_string(s.view_cols) + "x" + std::to_string(s.view_rows) + ":",
        "THE EDITOR NEEDS 80x25.",
        "ENLARGE THE WINDOW TO GO ON.",
        "",
        "Ctrl-Q LEAVES (WITH UNSAVED",
        "CHANGES IT ASKS FIRST: Y SAVES,",
        "N LEAVES WITHOUT, Esc STAYS).",
    };
    const int count = static_cast<int>(std::size(lines));
    const int top = std::max(1, (f.rows - 1 - count) / 2 + 1);
    for (int k = 0; k < count && top + k < f.rows; ++k) {
        const std::string& t = lines[k];
        const int left = std::max(1, (f.cols - static_cast<int>(t.size())) / 2 + 1);
        for (std::size_t i = 0; i < t.size() && left + static_cast<int>(i) <= f.cols; ++i)
            f.at(top + k, left + static_cast<int>(i)) = Cell{static_cast<uint8_t>(t[i]), make_attr(15, 0)};
    }
}

// The document's name for the status row: at most `width` characters, the
// start replaced by "..." when it is longer.
std::string shortened(std::string name, std::size_t width) {
    if (name.size() <= width) return name;
    return "..." + name.substr(name.size() - (width - 3));
}

// Draws row 25 of the screen; returns the line and column field, which the
// caller writes at the right end of a wider status row ("" while a message
// or the key strip takes the row).
std::string draw_status_row(Machine& m, Session& s, bool where_on_screen) {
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
        return {};
    }
    if (s.strip_page > 0) {
        con.set_colors(0, 7);
        con.clear_status_row();
        const std::string_view strip = strip_pages[s.strip_page - 1];
        con.write(strip.substr(0, screen_cols));
        set_normal_colors(con);
        return {};
    }
    // The editor's own status row, each field in its own columns:
    // 1-10 mode, 12-33 name and modified mark, 35-41 F1=KEYS, 43-51 margins,
    // 53-59 free string space, 63-80 line and column.
    set_normal_colors(con);
    con.clear_status_row();
    const int mode = s.mark_first && !s.mark_last ? mode_block : insert_mode(b) ? mode_insert : mode_edit;
    set_prompt_colors(con, b);
    con.write(std::string_view(b.mode_names[static_cast<std::size_t>(mode)]).substr(0, 10));
    con.locate(25, 12);
    con.set_colors(6, 0);
    const std::string name = b.doc_name.empty() ? std::string("(NO NAME)") : b.doc_name;
    con.write(shortened(name, 21));
    if (s.modified) con.write("*");
    con.locate(25, 35);
    set_prompt_colors(con, b);
    con.write("F1=KEYS");
    con.set_colors(6, 0);
    const int line = cursor_line(b);
    con.locate(25, 43);
    con.write("[");
    con.write_picture(b.attr(line, 0), 3);
    con.write(" ");
    con.write_picture(b.attr(line, 1), 3);
    con.write("]");
    con.locate(25, 53);
    con.write("<");
    con.write_picture(static_cast<double>(free_string_space(m) - 5104), 5);
    con.write(">");
    std::string where = "Ln " + std::to_string(line) + " Col " + std::to_string(s.pos + 1);
    if (where.size() > 18) where = where.substr(0, 18);
    set_normal_colors(con);
    if (!where_on_screen) return where;
    con.locate(25, screen_cols - static_cast<int>(where.size()) + 1);
    con.write(where);
    return where;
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
        place(b, s, {line - s.text_rows(), s.pos});
    } else if (key::is_scan(key, key::pgdn_scan)) {
        place(b, s, {line + s.text_rows(), s.pos});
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

// Takes over the result of an edit: only a completed change marks the document as modified, but
// the cursor goes to `r.at` whatever the status, so the edit functions must return a usable
// position even when they change nothing.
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
        // Clearing the two lines is enough, since a zero line means "not set"; the text positions
        // are overwritten by the next marks.
        s.mark_first = s.mark_last = 0;
        say(s, "MARKS CLEARED");
    }
}

// Tab types blanks up to the next tab stop of the ruler (every fifth column
// when the ruler has none).
void tab(SharedBlock& b, Session& s) {
    const int line = cursor_line(b);
    // Tab stops belong to the ruler, not to the text: with left margin 10, position 0 is ruler
    // column 10.
    const int column = b.attr(line, 0) + s.pos;  // ruler column of the cursor
    int stop = column + 1;
    const Text& ruler = b.ruler_tabs;
    while (stop <= static_cast<int>(ruler.size()) && ruler[static_cast<std::size_t>(stop - 1)] != 'I') ++stop;
    // Also used when the ruler has no stop right of the cursor. The stops are then columns 1, 6,
    // 11 and so on: from column 1 or 3 the next is 6, from 6 it is 11.
    if (stop > static_cast<int>(ruler.size())) stop = column + 5 - (column - 1) % 5;
    // The blanks are always inserted, even in overwrite mode, so Tab never covers text. The cursor
    // is read afresh for each one because apply moves it, and the first blank that fails ends the
    // run.
    for (int c = column; c < stop; ++c) {
        const EditResult r = type_char(b, {cursor_line(b), s.pos}, ' ', TypeMode::Insert);
        apply(b, s, r);
        if (r.status != EditStatus::Done) break;
    }
}

// Ctrl+Y: removes the cursor line.
void delete_line(SharedBlock& b, Session& s) {
    const int line = cursor_line(b);
    // The document keeps at least one line, so its only line is emptied instead of removed. Its
    // stored width must then be refreshed, as the text was changed directly.
    if (b.last_line <= 1) {
        b.doc_lines[1].clear();
        format::refresh_width_free(b, 1);
    } else {
        remove_lines(b, line, 1);
    }
    s.modified = true;
    // The number stays the same, so the cursor lands on the line that moved up; after removing the
    // last line, go_to_line brings it back to the new last one.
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

// Returns true when the editor may close. Without unsaved changes it does not ask.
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
        // A failed save returns false, so the editor stays open and the changes are not lost.
        if (key == "y" || key == "Y") return save_document_file(m, s);
        if (key == "n" || key == "N") return true;
        if (key == std::string(1, key::esc)) return false;
    }
}

// The text searched last, offered in brackets (Enter alone takes it).
std::string last_in_brackets(const Session& s) {
    if (s.last_search.empty()) return {};
    return " [" + (s.last_search.size() > 16 ? s.last_search.substr(0, 13) + "..." : s.last_search) + "]";
}

// The cursor to a place found, shown marked on the screen.
void show_match(SharedBlock& b, Session& s, const Match& found) {
    place(b, s, {found.line, found.pos});
    s.found_line = found.line;
    s.found_pos = found.pos;
    s.found_len = found.len;
}

// Ctrl-W and Alt-W: the next place of the text after the cursor, wrapping
// round the end of the document.
enum class SearchFor { NewText, LastText };

void search(Machine& m, Session& s, SearchFor what) {
    SharedBlock& b = m.block;
    if (what == SearchFor::NewText || s.last_search.empty()) {
        const std::optional<Text> text = ask_or_cancel(m, "SEARCH FOR" + last_in_brackets(s) + ": ", 40);
        if (!text) return say(s, "SEARCH CANCELLED");
        if (text->empty() && s.last_search.empty()) return say(s, "SEARCH: NO TEXT GIVEN");
        if (!text->empty()) s.last_search = *text;
    }
    const Position from{cursor_line(b), s.pos + 1};
    const auto found = find_text(b, s.last_search, from, {1, b.last_line}, Wrap::Round);
    if (!found) return say(s, "NOT FOUND: " + s.last_search);
    const bool wrapped = found->line < from.line || (found->line == from.line && found->pos < from.pos);
    show_match(b, s, *found);
    say(s, "FOUND ON LINE " + std::to_string(found->line) + (wrapped ? " (FROM THE TOP AGAIN)" : "") +
               " - Alt-W FINDS THE NEXT");
}

// Alt-R: asks for the text and its replacement, then shows each place in
// turn: Y replaces it, N leaves it, A replaces it and all the rest, Esc
// stops. Within the marked lines when a block is marked, else from the
// cursor round the whole document.
void replace(Machine& m, Session& s) {
    SharedBlock& b = m.block;
    const std::optional<Text> asked = ask_or_cancel(m, "REPLACE" + last_in_brackets(s) + ": ", 40);
    if (!asked) return say(s, "REPLACE CANCELLED");
    const Text needle = asked->empty() ? s.last_search : *asked;
    if (needle.empty()) return say(s, "REPLACE: NO TEXT GIVEN");
    s.last_search = needle;
    const std::optional<Text> replacement = ask_or_cancel(m, "REPLACE " + needle.substr(0, 20) + " WITH: ", 40);
    if (!replacement) return say(s, "REPLACE CANCELLED");
    const Text& with = *replacement;
    const auto [mark_from, mark_to] = marked_lines(s);
    const bool in_block = mark_from > 0;
    const SearchRange range = in_block ? SearchRange{mark_from, std::min<int>(mark_to, b.last_line)}
                                       : SearchRange{1, b.last_line};
    Position start = in_block ? Position{range.first, 0} : Position{cursor_line(b), s.pos};
    Position from = start;
    bool wrapped = in_block;  // a block is searched once, from its top
    bool all = false, stopped = false;
    int count = 0;
    for (;;) {
        std::optional<Match> found = find_text(b, needle, from, range, Wrap::AtEnd);
        if (!found && !wrapped) {
            wrapped = true;
            from = {range.first, 0};
            found = find_text(b, needle, from, range, Wrap::AtEnd);
        }
        // After going round, only the places before the starting point.
        if (found && wrapped && !in_block &&
            (found->line > start.line || (found->line == start.line && found->pos + found->len > start.pos)))
            found.reset();
        if (!found) break;
        if (!all) {
            show_match(b, s, *found);
            say(s, "REPLACE THIS ONE? Y=YES N=NO A=ALL Esc=STOP (" + std::to_string(count) + " REPLACED)");
            draw_screen(m, s);
            std::string key;
            do key = m.console.wait_key();
            while (key != "y" && key != "Y" && key != "n" && key != "N" && key != "a" && key != "A" &&
                   key != std::string(1, key::esc));
            if (key == std::string(1, key::esc)) {
                stopped = true;
                break;
            }
            if (key == "n" || key == "N") {
                from = {found->line, found->pos + 1};
                continue;
            }
            all = key == "a" || key == "A";
        }
        replace_match(b, *found, with);
        ++count;
        if (wrapped && found->line == start.line) start.pos += static_cast<int>(with.size()) - found->len;
        from = {found->line, found->pos + static_cast<int>(with.size())};
        place(b, s, from);
    }
    s.found_line = 0;
    if (count > 0) s.modified = true;
    say(s, std::to_string(count) + (count == 1 ? " PLACE" : " PLACES") + " REPLACED" +
               (in_block ? " IN THE MARKED LINES" : "") + (stopped ? " (STOPPED)" : ""));
}

// Alt-U and Alt-E: one step back or forward in the history of changes.
enum class Step { Back, Forward };

void undo_redo(SharedBlock& b, Session& s, Step step) {
    const bool redo = step == Step::Forward;
    const std::optional<Position> at = redo ? s.history.redo(b) : s.history.undo(b);
    if (!at) return say(s, redo ? "NOTHING TO REDO" : "NOTHING TO UNDO");
    if (s.mark_first > b.last_line) s.mark_first = s.mark_last = 0;
    if (s.mark_last > b.last_line) s.mark_last = b.last_line;
    place(b, s, *at);
    s.modified = !s.history.at_saved();
    say(s, std::string(redo ? "REDONE" : "UNDONE") + " - " + std::to_string(s.history.undo_steps()) + " TO UNDO, " +
               std::to_string(s.history.redo_steps()) + " TO REDO");
}

// The keys for terminals that keep F1..F10 for themselves: Alt-1 .. Alt-0.
std::string as_function_key(const std::string& key) {
    for (int n = 1; n <= 10; ++n)
        if (key::is_alt(key, static_cast<char>('0' + n % 10))) return key::extended(key::f1_scan + n - 1);
    return key;
}

bool is_quit_key(const std::string& key) { return key == "\x11" || key == "\x03"; }

void handle_edit_key(Machine& m, EditorHost& host, Session& s, const std::string& key, int strip) {
    SharedBlock& b = m.block;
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
    if (key::is_scan(key, key::f1_scan + 8) || key == "\x0f") return menu(m, host, s, "TOOLS:", tool_menu_jobs());
    if (key::is_scan(key, key::f1_scan + 9) || key == "\x13") {
        save_document_file(m, s);
        return;
    }
    if (key::is_alt(key, 'D')) {
        s.file.save_as_document = true;
        save_document_file(m, s);
        return;
    }
    if (key == "\x17") return search(m, s, SearchFor::NewText);
    if (key::is_alt(key, 'W')) return search(m, s, SearchFor::LastText);
    if (key::is_alt(key, 'R')) return replace(m, s);
    if (const ToolJob* job = direct_job(key)) return start_job(m, host, s, *job);
    if (key.size() != 1) return;
    const auto byte = static_cast<unsigned char>(key[0]);
    if (key[0] == key::enter) return apply(b, s, split_line(b, at));
    if (key[0] == key::backspace) return apply(b, s, delete_before(b, at));
    if (key[0] == key::tab) return tab(b, s);
    if (is_quit_key(key)) {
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

// At the start: a recovery file beside the document, left by an edit that a
// signal or a hang-up cut off, is offered before anything else.
void offer_recovery(Machine& m, Session& s) {
    SharedBlock& b = m.block;
    const std::string name = recovery_name(b.doc_name);
    std::error_code ec;
    if (!std::filesystem::is_regular_file(m.files.resolve(name), ec)) return;
    Console& con = m.console;
    draw_screen(m, s);
    set_prompt_colors(con, b);
    con.clear_status_row();
    con.write(std::string_view("UNSAVED TEXT OF A CUT-OFF EDIT: R=RESTORE D=DELETE Esc=KEEP - " + name)
                  .substr(0, screen_cols));
    set_normal_colors(con);
    for (;;) {
        const std::string key = con.wait_key();
        if (key == "r" || key == "R") break;
        if (key == "d" || key == "D") {
            std::filesystem::remove(m.files.resolve(name), ec);
            return say(s, "RECOVERY FILE " + name + " DELETED");
        }
        if (key == std::string(1, key::esc)) return say(s, "RECOVERY FILE " + name + " KEPT - THE FILE AS SAVED IS SHOWN");
    }
    const Text document = b.doc_name;
    SharedBlock restored = b;
    restored.source_name = name;
    try {
        load_document(restored, m.files);
    } catch (const RunError& e) {
        m.files.close_all();
        return say(s, "RECOVERY FILE " + name + " CANNOT BE READ (ERROR " + std::to_string(e.number) + ")", Tone::Error);
    }
    b = std::move(restored);
    b.doc_name = document;
    b.source_name = document;
    prepare_block(b);
    s.modified = true;
    s.restored_from = name;
    // The restored text is one step: undo gives the file as saved.
    say(s, "RESTORED FROM " + name + " - F10 SAVES IT, Alt-U SHOWS THE FILE AS SAVED");
}

}  // namespace

// Repairs the fields the rest of the editor relies on. The line count comes first, because the
// cursor clamp at the end needs a last line of at least 1.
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
    const auto [cols, rows] = m.console.backend().size();
    draw_view(m, s, cols, rows);
}

void draw_screen_for_tool(Machine& m, Session& s) {
    // The view of the 80x25 screen, without the message or the found text.
    const int cols = s.view_cols, rows = s.view_rows, found = s.found_line;
    std::string message = std::move(s.message);
    s.message.clear();
    s.found_line = 0;
    draw_view(m, s, screen_cols, screen_rows);
    m.console.clear_frame();
    s.message = std::move(message);
    s.found_line = found;
    s.view_cols = cols;
    s.view_rows = rows;
}

void draw_view(Machine& m, Session& s, int cols, int rows) {
    Console& con = m.console;
    s.view_cols = std::max(cols, 1);
    s.view_rows = std::max(rows, 2);
    if (s.too_small()) {
        Frame f(s.view_cols, s.view_rows, Cell{' ', text_attr});
        draw_too_small(f, s);
        draw_status_row(m, s, true);
        con.show_frame(std::move(f));
        return;
    }
    // The cursor stays inside the text rows of this display.
    if (m.block.cursor_row > s.text_rows()) m.block.cursor_row = wrap16(s.text_rows());
    follow_cursor_column(m.block, s);
    Frame f(s.view_cols, s.view_rows);
    draw_text_rows(f, m.block, s);
    const bool wide = s.view_cols >= screen_cols + 20;  // room for the line and column beyond column 80
    const std::string where = draw_status_row(m, s, !wide);
    if (wide) {
        // The status row goes on to the terminal's right edge, the line and column at its end.
        const uint8_t row_attr = con.screen().at(screen_rows, screen_cols).attr;
        for (int c = screen_cols + 1; c <= f.cols; ++c) f.at(f.rows, c) = Cell{' ', row_attr};
        const int from = f.cols - static_cast<int>(where.size()) + 1;
        for (std::size_t i = 0; i < where.size(); ++i)
            f.at(f.rows, from + static_cast<int>(i)) = Cell{static_cast<uint8_t>(where[i]), make_attr(2, 0)};
    }
    if (s.view_cols == screen_cols && s.view_rows == screen_rows) {
        con.clear_frame();
        Screen& screen = con.screen();
        for (int r = 1; r <= text_rows; ++r)
            std::copy_n(&f.at(r, 1), screen_cols, &screen.at(r, 1));
    } else {
        con.show_frame(std::move(f));
    }
}

void handle_key(Machine& m, EditorHost& host, Session& s, const std::string& typed) {
    SharedBlock& b = m.block;
    if (!s.history.started()) s.history.reset(b);
    s.message.clear();
    s.found_line = 0;
    const int strip = s.strip_page;
    s.strip_page = 0;
    s.pos = held(b, {cursor_line(b), s.pos}).pos;
    const Position at{cursor_line(b), s.pos};
    const std::string key = as_function_key(typed);

    // A terminal too small to show the document takes only the keys that leave.
    if (s.too_small()) {
        if (is_quit_key(key)) s.quit = confirm_quit(m, s);
        return;
    }
    if (key::is_alt(key, 'U')) return undo_redo(b, s, Step::Back);
    if (key::is_alt(key, 'E')) return undo_redo(b, s, Step::Forward);
    handle_edit_key(m, host, s, key, strip);
    if (s.history.record(b, at, {cursor_line(b), s.pos}) && !s.modified) s.modified = true;
}

void run_editor(Machine& m, EditorHost& host, Session& s) {
    prepare_block(m.block);
    if (!s.history.started()) s.history.reset(m.block);
    const Position start{cursor_line(m.block), s.pos};
    offer_recovery(m, s);
    if (!s.restored_from.empty()) s.history.record(m.block, start, {cursor_line(m.block), 0});
    if (s.file.unmappable > 0 && s.message.empty())
        say(s, std::to_string(s.file.unmappable) + " CHARACTERS OF " + m.block.doc_name +
                   " HAVE NO CP437 FORM AND READ AS ? (A SAVE WRITES ?)", Tone::Error);
    while (!s.quit) {
        draw_screen(m, s);
        const std::string key = m.console.wait_key();
        handle_key(m, host, s, key);
    }
    // A restored recovery file is done with once the user has left: saved,
    // or left without saving by choice.
    if (!s.restored_from.empty()) {
        std::error_code ec;
        std::filesystem::remove(m.files.resolve(s.restored_from), ec);
    }
}

}  // namespace tv::editor
