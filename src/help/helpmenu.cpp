#include "help/helpmenu.hpp"

#include <array>
#include <string>

#include "shared/base/cp437.hpp"
#include "shared/base/keys.hpp"
#include "shared/block/job_codes.hpp"

namespace tv {
namespace {

constexpr int help_file = 1;
constexpr int record_length = 80;

struct Page {
    int first, last;  // records, counted from 1
};
constexpr std::array<Page, 9> pages = {{{0, 0}, {1, 16}, {17, 40}, {41, 60}, {61, 80}, {81, 103}, {104, 127}, {128, 151}, {152, 176}}};
constexpr int last_page = 8;

// The menu rows as their glyphs; the title of row 2 is drawn apart in 2 on 0.
constexpr std::array<const char*, 16> menu_rows = {
    "        ╔══════════════╦═════════════════════════════════╦════════════╗",
    "        ║              ║",
    "        ║              ╚═════════════════════════════════╝            ║",
    "        ║█████████████████████████████████████████████████████████████║",
    "        ║    ▌                     ║    ▌                             ║",
    "        ║  1 ▌ COMMAND MODE        ║  8 ▌ MODES                       ║",
    "        ║  2 ▌ FUNCTION KEYS       ║  9 ▌ MISCELLANEOUS               ║",
    "        ║  3 ▌ CURSOR MOVEMENT     ║  E ▌ SENTENCE INSERT/DELETE      ║",
    "        ║  4 ▌ INSERT KEYS         ║  I ▌ INDENTS & TABS              ║",
    "        ║  5 ▌ DELETE KEYS         ║  P ▌ IN-TEXT PRINTING COMMMANDS  ║",
    "        ║  6 ▌ PARAGRAPH KEYS      ║  W ▌ WINDOW COMMANDS             ║",
    "        ║  7 ▌ TEXT MARKERS        ║  B ▌ PAGE BREAK KEYS             ║",
    "        ║█████████████████████████████████████████████████████████████║",
    "        ║                                                             ║",
    "        ║        <S> SCAN                        <HOME> EXIT          ║",
    "        ╚═════════════════════════════════════════════════════════════╝",
};
constexpr const char* menu_title = " H E L P   S C R E E N   M E N U";
constexpr const char* menu_title_end = " ║            ║";

// All 25 rows of our console are always writable, so the screen setting the
// menu applies at start and after Home on a page has nothing to change.
void apply_screen_setting(Console&) {}

// The menu rows and the title's end in code page 437, converted once: the
// menu is drawn again after every page the user leaves.
struct MenuGlyphs {
    std::array<std::string, menu_rows.size()> rows;
    std::string title_end;
};

const MenuGlyphs& menu_glyphs() {
    static const MenuGlyphs glyphs = [] {
        MenuGlyphs g;
        for (std::size_t i = 0; i < menu_rows.size(); ++i) g.rows[i] = utf8_to_cp437(menu_rows[i]);
        g.title_end = utf8_to_cp437(menu_title_end);
        return g;
    }();
    return glyphs;
}

void draw_menu(Console& con) {
    const MenuGlyphs& glyphs = menu_glyphs();
    con.locate(1, 1);
    con.set_colors(6, 0);
    con.clear();
    for (std::size_t i = 0; i < glyphs.rows.size(); ++i) {
        if (i == 1) {
            con.write(glyphs.rows[i]);
            con.set_colors(2, 0);
            con.write(menu_title);
            con.set_colors(6, 0);
            con.write_line(glyphs.title_end);
        } else {
            con.write_line(glyphs.rows[i]);
        }
    }
}

// The page a menu key shows; 0 for keys that are not topics.
int topic_page(const std::string& k) {
    if (k.size() != 1) return 0;
    const char c = k[0];
    if (c >= '1' && c <= '9') {
        constexpr std::array<int, 10> by_digit = {0, 1, 2, 2, 3, 3, 3, 3, 4, 5};
        return by_digit[static_cast<std::size_t>(c - '0')];
    }
    switch (c) {
    case 'E': case 'e': case 'B': case 'b': return 2;
    case 'I': case 'i': case 'W': case 'w': return 6;
    case 'P': case 'p': return 7;
    default: return 0;
    }
}

void show_page(Machine& m, int page) {
    Console& con = m.console;
    con.locate(1, 1);
    con.set_colors(6, 0);
    con.clear();
    const Page& p = pages[static_cast<std::size_t>(page)];
    for (int r = p.first; r <= p.last; ++r) {
        // The last record of the last page goes on the bottom row.
        if (r == 176) con.locate(25, 1);
        con.write(m.files.read_record(help_file, r));
    }
}

// Runs the menu until Home is pressed on it.
void menu_loop(Machine& m) {
    SharedBlock& b = m.block;
    Console& con = m.console;
    bool with_setting = true;
    for (;;) {
        if (with_setting) apply_screen_setting(con);
        draw_menu(con);

        int page = 0;
        while (page == 0) {
            const std::string k = con.wait_key();
            b.help_menu_mode = 1;
            if (key::is_scan(k, key::home_scan)) return;
            if (k == "S" || k == "s") {
                b.help_menu_mode = 0;
                page = 1;
            } else {
                page = topic_page(k);
            }
        }

        for (;;) {
            show_page(m, page);
            const std::string k = con.wait_key();
            if (page == last_page || key::is_scan(k, key::home_scan)) {
                with_setting = true;
                break;
            }
            if (b.help_menu_mode != 0) {
                with_setting = false;
                break;
            }
            ++page;  // scanning: on to the next page
        }
    }
}

}  // namespace

void run_helpmenu(Machine& m) {
    // Any failure (no help file, a disk that cannot be read) leaves quietly.
    (void)trapped_job(m, [&] {
        m.files.open(help_file, "HELP.QV", FileMode::Records, record_length);
        menu_loop(m);
    });
    (void)trapped([&] { m.files.close(help_file); });
    m.block.help_menu_mode = 0;
    m.block.request_code = to_editor::whole_screen;
    hand_off(m, "TORVALE.EXE");
}

}  // namespace tv
