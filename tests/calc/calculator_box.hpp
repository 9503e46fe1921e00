// The calculator's box as the screen shows it (rows 12 to 22, columns 1 to
// 31), in UTF-8 glyphs: the tests' own statement of it.
#pragma once

namespace tv {

inline const char* const calculator_box[] = {
    "╔═════════════════════════════╗", "║╔═══════════════════════════╗║", "║║                           ║║",
    "║╚═══════════════════════════╝║", "║┌───────────────────────────┐║", "║│ 7  8  9  /   C-Ce  Memory │║",
    "║│ 4  5  6  x   P %    Rm C  │║", "║│ 1  2  3  -   S √    M -   │║", "║│ 0  · ENT +          M +   │║",
    "║└───────────────────────────┘║", "╚═════════════════════════════╝",
};

}  // namespace tv
