// Key codes: an ordinary key is one CP437 byte; an extended key is the byte 0
// followed by its scan code.
#pragma once

#include <string>
#include <string_view>

namespace tv::key {

inline constexpr int home_scan = 71, up_scan = 72, pgup_scan = 73, left_scan = 75, right_scan = 77,
                     end_scan = 79, down_scan = 80, pgdn_scan = 81, ins_scan = 82, del_scan = 83;
inline constexpr int f1_scan = 59;

inline std::string extended(int scan) { return std::string{'\0', static_cast<char>(scan)}; }
inline bool is_extended(std::string_view k) { return k.size() == 2 && k[0] == '\0'; }
inline bool is_scan(std::string_view k, int scan) { return is_extended(k) && static_cast<unsigned char>(k[1]) == scan; }

inline constexpr char enter = 13, esc = 27, tab = 9, backspace = 8;

// Alt with a letter or a digit: 0 and the PC's scan code of that key (Alt-Q
// is 16, Alt-A 30, Alt-Z 44, Alt-1 120 .. Alt-9 128, Alt-0 129).
inline constexpr int alt_scan(char c) {
    constexpr std::string_view rows[] = {"QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"};
    constexpr int row_scans[] = {16, 30, 44};
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c >= '1' && c <= '9') return 120 + (c - '1');
    if (c == '0') return 129;
    for (int r = 0; r < 3; ++r)
        if (const auto at = rows[r].find(c); at != std::string_view::npos) return row_scans[r] + static_cast<int>(at);
    return 0;
}
inline bool is_alt(std::string_view k, char c) { return alt_scan(c) != 0 && is_scan(k, alt_scan(c)); }

}  // namespace tv::key
