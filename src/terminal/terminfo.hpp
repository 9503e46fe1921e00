// What the terminal named by TERM can do, from its terminfo entry: whether it
// is a screen at all, its colours, its alternate screen, its line-drawing set
// and the sequences its keys send.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tv {

struct TerminalProfile {
    bool addressable = false;  // it can move the cursor anywhere (a screen, not a printing terminal)
    int colours = 0;           // -1 or 0: none
    std::string enter_screen, exit_screen;       // smcup, rmcup (alternate screen)
    std::string acs_on, acs_off, acs_pairs;      // smacs, rmacs, acsc
    std::string acs_enable;                      // enacs: makes the line-drawing set available
    std::vector<std::pair<std::string, int>> keys;  // a key's sequence and its scan code
};

// The profile of terminal type `term`; nullopt when terminfo does not know it
// (a printing terminal it knows is a profile that is not addressable).
std::optional<TerminalProfile> read_terminfo(const std::string& term);

// The built-in profile of a VT100/xterm-compatible terminal (what the common
// emulators understand): cursor addressing, 8 colours, the alternate screen,
// the DEC line-drawing set. Its keys are the key decoder's own table. Used
// for a TERM that terminfo does not know (a newer emulator whose entry the
// system lacks, typical over ssh).
TerminalProfile builtin_vt_profile();

}  // namespace tv
