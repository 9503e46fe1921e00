#include "window/viewer.hpp"

#include <algorithm>

#include "shared/document_file.hpp"
#include "shared/field_entry.hpp"
#include "shared/base/keys.hpp"
#include "shared/block/job_codes.hpp"

namespace tv {
namespace {

constexpr int top_row = 14, first_slot_row = 15, bottom_row = 24, status_row = 25;
constexpr int room_reserve = 3050;
constexpr int full_document = 1080;
constexpr uint8_t pointer_char = 16;
constexpr int f2_scan = 60, f3_scan = 61;

std::size_t at(int k) { return static_cast<std::size_t>(k); }
bool is_key(std::string_view k, char c) { return k.size() == 1 && k[0] == c; }

enum class SearchMode { None = 0, See = 1, Append = 2 };

// Where a failure goes: before the first line of a newly chosen file has been
// scrolled it leaves the window empty at the key strip; after that it leaves
// the window.
enum class Trap { FileChoice, Reading };

// The user left the window (Home, Down past the end, or a failure while reading).
struct LeaveWindow {};
// F3: choose another file.
struct ChooseAgain {};

class FileWindow {
public:
    explicit FileWindow(Machine& m) : m_(m), b_(m.block), con_(m.console) {}

    void run() {
        open_window();
        for (;;) {
            try {
                choose_file();
                key_loop();
            } catch (const ChooseAgain&) {
                continue;
            } catch (const LeaveWindow&) {
                leave();
            }
        }
    }

private:
    // Sets the search labels, takes the room baseline, notes the name to
    // restore, and draws the empty frame.
    void open_window() {
        labels_ = {"", "SEARCH-SEE", "SEARCH*APPEND"};
        baseline_ = window_baseline(m_);
        saved_name_ = b_.source_name;
        lines_read_ = 0;
        con_.set_colors(6, 0);
        for (int row = top_row; row <= bottom_row; ++row) {
            con_.locate(row, 1);
            con_.blanks(80);
        }
        con_.locate(first_slot_row, 1);
        con_.write(b_.window_frame_1);
        con_.locate(first_slot_row, 1);
        con_.write(b_.window_frame_2);
        con_.locate(top_row, 1);
        con_.write("\xC9" + std::string(78, '\xCD') + "\xBB");
        con_.locate(bottom_row, 1);
        con_.write("\xC8" + std::string(78, '\xCD') + "\xBC");
    }

    // Asks for the file to view and shows its first page. A file that cannot
    // be opened leaves the window empty, waiting at the key strip.
    void choose_file() {
        trap_ = Trap::FileChoice;
        drawn_ = end_ = false;
        window_prompt("FILESPEC: ");
        enter_field(m_, 25, field_variants::filewindow());
        con_.set_colors(6, 0);
        viewed_ = b_.file_name;
        guarded([&] {
            open_file();
            fill();
        });
    }

    // Row 25 cleared from column 13, "WINDOW :" and the question at column 13.
    void window_prompt(const std::string& question) {
        con_.set_colors(2, 0);
        con_.locate(status_row, 13);
        con_.blanks(68);
        con_.locate(status_row, 1);
        set_prompt_colors(con_, b_);
        con_.write("WINDOW ");
        set_normal_colors(con_);
        con_.write(":");
        con_.locate(status_row, 13);
        con_.write(question);
    }

    // Opens the viewed file as file 1 with the slots cleared and the pointer
    // drawn, ready for the first page.
    void open_file() {
        m_.files.open(1, viewed_, FileMode::Input);
        con_.locate(status_row, 73);
        con_.set_colors(7, 0);
        con_.write("[");
        con_.write_picture(static_cast<double>(window_room(m_, baseline_)), 5);
        con_.write("]");
        for (int k = 0; k < window_slots; ++k) set_window_slot(b_, k, WindowSlot{});
        b_.source_name = viewed_;
        draw_pointer(4, 0);
        con_.set_colors(0, 7);
    }

    // Scrolls until the first line with text reaches the top (only before
    // the first page of a file is shown), then draws.
    void fill() {
        do scroll_line();
        while (!drawn_ && window_slot(b_, 0).text.empty());
        draw();
    }

    void draw_pointer(int fg, int bg) {
        con_.set_colors(fg, bg);
        con_.locate(first_slot_row, 1);
        con_.write(std::string(1, static_cast<char>(pointer_char)));
    }

    // Moves every line up one slot and brings the next line of the file (or
    // the end marker) into slot 8. Returns whether a line was read.
    bool scroll_line() {
        for (int k = 0; k + 1 < window_slots; ++k) set_window_slot(b_, k, window_slot(b_, k + 1));
        WindowSlot last = window_slot(b_, window_slots - 1);
        bool read = false;
        if (end_ || m_.files.at_end(1)) {
            end_ = true;
            last.text = std::string(end_marker);
        } else {
            const std::string line = m_.files.read_line(1);
            ++lines_read_;
            last = slot_from_line(line);
            read = true;
        }
        set_window_slot(b_, window_slots - 1, last);
        trap_ = Trap::Reading;
        return read;
    }

    // Sets the end flag when the file has no more lines.
    void note_end() {
        if (m_.files.at_end(1)) end_ = true;
    }

    // The nine lines, each from its left margin, cut at column 79.
    void draw() {
        drawn_ = true;
        for (int k = 0; k < window_slots; ++k) {
            const WindowSlot s = window_slot(b_, k);
            const int row = first_slot_row + k;
            con_.locate(row, 2);
            // A margin below 1 is drawn from the first column of the window;
            // a line whose margin lies beyond the window shows as a blank row.
            const int margin = std::max<int>(s.attrs[0], 1);
            if (margin <= 78) {
                con_.tab_to(margin + 1);
                const auto count = static_cast<std::size_t>(78 - margin);
                con_.write(std::string_view(s.text).substr(0, count));
            }
            if (con_.cursor_row() == row && con_.cursor_column() < 80) con_.blanks(80 - con_.cursor_column());
        }
    }

    // The key strip on row 25; waiting keys are thrown away.
    void key_strip() {
        con_.set_colors(2, 0);
        con_.locate(status_row, 13);
        con_.blanks(60);
        con_.locate(status_row, 1);
        con_.set_colors(0, 7);
        con_.write("F1=SEARCH\xB3"
                   "F2=SEARCH*APPEND\xB3"
                   "F3=FILE\xB3\x19=NEXT LN\xB3PG \x19\x18\xB3INS=APPEND\xB3HOME=EXIT");
        con_.discard_typeahead();
    }

    // Runs an action under the trap in force: a failure leaves the window
    // once a line has been scrolled (the job ends on it), else it ends at the
    // key strip with the window empty.
    template <class F> void guarded(F&& action) {
        try {
            action();
        } catch (const std::exception& e) {
            if (trap_ == Trap::Reading) {
                note_job_failure(m_, e);
                throw LeaveWindow{};
            }
        }
    }

    void key_loop() {
        bool show_strip = true;
        for (;;) {
            if (show_strip) key_strip();
            show_strip = true;
            const std::string k = con_.wait_key();
            if (!key::is_extended(k)) {
                show_strip = false;
                continue;
            }
            const int scan = static_cast<unsigned char>(k[1]);
            guarded([&] {
                switch (scan) {
                case key::down_scan: next_line(); break;
                case key::ins_scan:
                    append_slot();
                    con_.set_colors(0, 7);
                    // Held-down Ins at the end of the file keeps its waiting keys.
                    if (!next_line()) show_strip = false;
                    break;
                case key::pgdn_scan: page_down(); break;
                case key::pgup_scan: page_up(); break;
                case key::f1_scan: search(SearchMode::See); break;
                case f2_scan: search(SearchMode::Append); break;
                case f3_scan:
                    lines_read_ = 0;
                    close_files();
                    throw ChooseAgain{};
                case key::home_scan: throw LeaveWindow{};
                default: show_strip = false; break;
                }
            });
        }
    }

    // Down: one line on, or out of the window once the end marker is next.
    // Returns whether a new line was read.
    bool next_line() {
        if (window_slot(b_, 1).text == end_marker && end_) throw LeaveWindow{};
        note_end();
        const bool read = scroll_line();
        while (!drawn_ && window_slot(b_, 0).text.empty()) scroll_line();
        draw();
        return read;
    }

    void page_down() {
        for (int i = 0; i < window_slots; ++i) {
            scroll_line();
            note_end();
        }
        draw();
    }

    // Back nine lines, or to the first page: the file is read again from its
    // start up to the page before.
    void page_up() {
        end_ = false;
        if (lines_read_ < 10) return;
        int n = lines_read_;
        close_files();
        lines_read_ = 0;
        open_file();
        if (n < 19) n = 18;
        for (int i = 0; i < n - 9; ++i) {
            scroll_line();
            note_end();
        }
        draw();
    }

    // Ins: slot 0 goes after the last line of the document, with its attributes.
    void append_slot() {
        const WindowSlot s = window_slot(b_, 0);
        if (s.attrs[0] < 1) return;
        if (!window_room_ok(m_, baseline_)) {
            con_.locate(status_row, 52);
            con_.set_colors(28, 0);
            con_.write("BUFFER FULL");
            return;
        }
        draw_pointer(0, b_.back_color);
        b_.last_line = wrap16(b_.last_line + 1);
        b_.doc_lines[at(b_.last_line)] = s.text;
        for (int j = 0; j < 3; ++j) b_.attr(b_.last_line, j) = s.attrs[at(j)];
        draw_pointer(4, 0);
    }

    // F1 and F2: asks for the search text, then runs through the file.
    void search(SearchMode mode) {
        mode_ = mode;
        const std::string& label = labels_[at(static_cast<int>(mode))];
        window_prompt(label + ":");
        // Search texts keep their capitals and small letters as typed.
        const int16_t saved_function = b_.function_code;
        b_.function_code = 1;
        enter_field(m_, 25, field_variants::filewindow());
        b_.function_code = saved_function;
        if (b_.file_name.empty()) {
            mode_ = SearchMode::None;
            return;
        }
        con_.locate(status_row, 13);
        con_.set_colors(30, 0);
        con_.write(label + ">");
        con_.set_colors(0, 7);
        scan_file(b_.file_name);
    }

    // Tests slot 0 against the text, line after line, until Esc or the end
    // of the file.
    void scan_file(const std::string& text) {
        for (;;) {
            if (line_matches(window_slot(b_, 0).text, text)) {
                if (mode_ == SearchMode::Append) {
                    append_slot();
                } else if (!stop_at_hit()) {
                    return stop_search();
                }
            }
            if (mode_ == SearchMode::See) {
                con_.locate(status_row, 13);
                con_.set_colors(30, 0);
                con_.write("SEARCH-SEE>");
                con_.set_colors(2, 0);
                con_.locate(status_row, 53);
                con_.blanks(28);
                con_.set_colors(0, 7);
            }
            if (is_key(con_.read_key(), key::esc)) return stop_search();
            if (window_slot(b_, 1).text == end_marker && end_) return end_search();
            note_end();
            scroll_line();
        }
    }

    // Search-see at a hit: Ins appends and goes on, Enter goes on, Esc stops
    // (false); every other key is ignored.
    bool stop_at_hit() {
        draw();
        con_.beep();
        con_.locate(status_row, 13);
        con_.set_colors(2, 0);
        con_.write("SEARCH-SEE:");
        con_.locate(status_row, 53);
        con_.set_colors(0, 7);
        con_.write("ENT=CONT\xB3INS=APPEND\xB3"
                   "ESC=EXIT");
        for (;;) {
            const std::string k = con_.wait_key();
            if (key::is_scan(k, key::ins_scan)) {
                con_.set_colors(2, 0);
                con_.locate(status_row, 53);
                con_.blanks(28);
                append_slot();
                return true;
            }
            if (is_key(k, key::enter)) return true;
            if (is_key(k, key::esc)) return false;
        }
    }

    void clear_search_row() {
        con_.set_colors(2, 0);
        con_.locate(status_row, 13);
        con_.blanks(44);
    }

    // Esc: the window keeps what it shows; the key strip comes back.
    void stop_search() {
        clear_search_row();
        con_.locate(status_row, 53);
        con_.blanks(28);
        con_.set_colors(0, 7);
        mode_ = SearchMode::None;
    }

    // The end of the file: a beep, and the file again from its first page.
    void end_search() {
        drawn_ = end_ = false;
        close_files();
        clear_search_row();
        con_.set_colors(0, 7);
        mode_ = SearchMode::None;
        lines_read_ = 0;
        con_.beep();
        open_file();
        fill();
    }

    void close_files() {
        m_.files.close(1);
        m_.files.close(2);
    }

    // Clears the window and its frame with the editor's blank, restores the
    // document's name, empties the slots and hands back.
    [[noreturn]] void leave() {
        end_ = false;
        set_normal_colors(con_);
        const std::string blank(1, b_.blank_string.empty() ? ' ' : b_.blank_string[0]);
        con_.locate(status_row, 1);
        for (int i = 0; i < 80; ++i) con_.write(blank);
        for (int row = first_slot_row; row < bottom_row; ++row) {
            con_.locate(row, 2);
            con_.blanks(78);
            con_.locate(row, 1);
            con_.write(blank);
            con_.locate(row, 80);
            con_.write(blank);
        }
        for (int row : {top_row, bottom_row}) {
            con_.locate(row, 1);
            for (int i = 0; i < 80; ++i) con_.write(blank);
        }
        b_.source_name = saved_name_;
        b_.doc_name = b_.source_name;
        (void)trapped([&] { close_files(); });
        set_normal_colors(con_);
        for (int k = 0; k < window_slots; ++k) {
            b_.header_fields[at(k)].clear();
            b_.pair_marks[at(k)] = 0;
        }
        b_.request_code = to_editor::done;
        hand_off(m_, "TORVALE.EXE");
    }

    Machine& m_;
    SharedBlock& b_;
    Console& con_;
    std::array<std::string, 3> labels_;
    long baseline_ = 0;
    Text saved_name_;
    Text viewed_;
    int lines_read_ = 0;
    // Scrolls never draw by themselves: PgDn and PgUp scroll several lines and
    // draw once, the search scrolls without drawing.
    bool end_ = false, drawn_ = false;
    SearchMode mode_ = SearchMode::None;
    Trap trap_ = Trap::FileChoice;
};

}  // namespace

WindowSlot window_slot(const SharedBlock& b, int k) {
    WindowSlot s;
    s.text = b.header_fields.at(at(k));
    s.attrs = {b.slot_attrs.at(at(k)), b.slot_attrs.at(at(window_slots + k)), b.pair_code_differences.at(at(k))};
    return s;
}

void set_window_slot(SharedBlock& b, int k, const WindowSlot& s) {
    b.header_fields.at(at(k)) = s.text;
    b.slot_attrs.at(at(k)) = s.attrs[0];
    b.slot_attrs.at(at(window_slots + k)) = s.attrs[1];
    b.pair_code_differences.at(at(k)) = s.attrs[2];
}

WindowSlot slot_from_line(std::string_view line) {
    const DocumentLine parts = split_document_line(line, "the viewed line");
    WindowSlot s;
    s.text = parts.text;
    s.attrs = parts.has_attrs ? parts.attrs : std::array<int16_t, 3>{1, 255, 0};
    return s;
}

long window_baseline(const Machine& m) { return free_string_space(m) - m.block.free_space_base; }

long window_room(const Machine& m, long baseline) { return free_string_space(m) - baseline - room_reserve; }

bool window_room_ok(const Machine& m, long baseline) {
    return window_room(m, baseline) >= 0 && m.block.last_line < full_document;
}

bool line_matches(std::string_view text, std::string_view search) { return text.find(search) != std::string_view::npos; }

void run_file_window(Machine& m) { FileWindow(m).run(); }

}  // namespace tv
