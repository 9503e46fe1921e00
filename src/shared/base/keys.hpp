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

}  // namespace tv::key
