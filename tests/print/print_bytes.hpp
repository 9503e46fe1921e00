// Helpers that spell printer bytes the way the rules describe them.
#pragma once

#include <string>

namespace tv::print_test {

// Escape, 31, n: the width command.
inline std::string W(int n) { return std::string("\x1B\x1F") + static_cast<char>(n); }
// The line end in proportional mode, and carriage return with line feed.
inline const std::string prop_end = std::string("\x1F\x1B\x00 \r\n", 6);
inline const std::string crlf = "\r\n";
// The line start at `column` in proportional mode: base pitch, then blanks.
inline std::string start_at(int column) { return W(13) + " " + std::string(column > 2 ? column - 2 : 0, ' '); }
inline std::string times(const std::string& s, int n) {
    std::string out;
    for (int k = 0; k < n; ++k) out += s;
    return out;
}

}  // namespace tv::print_test
