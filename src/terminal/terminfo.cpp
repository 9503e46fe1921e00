#include "terminal/terminfo.hpp"

// Before the terminfo headers, whose macros (tab, lines, ...) would clash.
#include "shared/base/keys.hpp"

#include <curses.h>
#include <term.h>
#include <unistd.h>

namespace tv {
namespace {

std::string string_capability(const char* name) {
    const char* v = tigetstr(name);
    if (v == nullptr || v == reinterpret_cast<const char*>(-1)) return {};
    return v;
}

}  // namespace

std::optional<TerminalProfile> read_terminfo(const std::string& term) {
    if (term.empty()) return std::nullopt;
    int status = 0;
    // The library keeps the entry it loads as its current terminal; it is
    // read here and let go at once.
    if (setupterm(term.c_str(), STDOUT_FILENO, &status) != OK) {
        // Status 1: the entry is there and says a printing terminal (the
        // library refuses those); 0: no entry, or too little to be of use.
        if (status == 1) return TerminalProfile{};
        return std::nullopt;
    }
    TerminalProfile p;
    p.addressable = !string_capability("cup").empty() && tigetflag("hc") <= 0;
    p.colours = tigetnum("colors");
    p.enter_screen = string_capability("smcup");
    p.exit_screen = string_capability("rmcup");
    p.acs_on = string_capability("smacs");
    p.acs_off = string_capability("rmacs");
    p.acs_pairs = string_capability("acsc");
    p.acs_enable = string_capability("enacs");
    const std::pair<const char*, int> keys[] = {
        {"kcuu1", key::up_scan},   {"kcud1", key::down_scan}, {"kcub1", key::left_scan}, {"kcuf1", key::right_scan},
        {"khome", key::home_scan}, {"kend", key::end_scan},   {"kpp", key::pgup_scan},   {"knp", key::pgdn_scan},
        {"kich1", key::ins_scan},  {"kdch1", key::del_scan},  {"kf1", key::f1_scan},     {"kf2", key::f1_scan + 1},
        {"kf3", key::f1_scan + 2}, {"kf4", key::f1_scan + 3}, {"kf5", key::f1_scan + 4}, {"kf6", key::f1_scan + 5},
        {"kf7", key::f1_scan + 6}, {"kf8", key::f1_scan + 7}, {"kf9", key::f1_scan + 8}, {"kf10", key::f1_scan + 9},
    };
    for (const auto& [name, scan] : keys) {
        std::string seq = string_capability(name);
        // Only escape sequences: a key that sends a plain control byte is that byte.
        if (seq.size() >= 2 && seq[0] == '\x1b') p.keys.emplace_back(std::move(seq), scan);
    }
    del_curterm(cur_term);
    return p;
}

TerminalProfile builtin_vt_profile() {
    TerminalProfile p;
    p.addressable = true;
    p.colours = 8;
    p.enter_screen = "\x1b[?1049h";
    p.exit_screen = "\x1b[?1049l";
    p.acs_on = "\x1b(0";
    p.acs_off = "\x1b(B";
    p.acs_pairs = "``aaffggiijjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~";
    return p;
}

}  // namespace tv
