// Helpers that spell printer bytes the way the rules describe them.
#pragma once

#include <string>
#include <vector>

namespace tv::print_test {

// Escape, 31, n: the width command.
inline std::string W(int n) { return std::string("\x1B\x1F") + static_cast<char>(n); }
// The line end in proportional mode, and carriage return with line feed.
inline const std::string prop_end = std::string("\x1F\x1B\x00 \r\n", 6);
inline const std::string crlf = "\r\n";
// The line start at `column` in proportional mode: base pitch, then blanks.
inline std::string start_at(int column) { return W(13) + " " + std::string(static_cast<std::size_t>(column > 2 ? column - 2 : 0), ' '); }
// How often `what` occurs in `bytes` (occurrences may overlap).
inline long count(const std::string& bytes, const std::string& what) {
    long n = 0;
    for (auto at = bytes.find(what); at != std::string::npos; at = bytes.find(what, at + 1)) ++n;
    return n;
}
inline std::string times(const std::string& s, int n) {
    std::string out;
    for (int k = 0; k < n; ++k) out += s;
    return out;
}

// The printer lines of a run, each without its width commands and line-end bytes.
inline std::vector<std::string> printer_rows(const std::string& bytes) {
    std::vector<std::string> rows;
    std::string row;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c == '\x1B' && i + 2 < bytes.size() && bytes[i + 1] == '\x1F') {
            i += 2;
        } else if (c == '\x1F' && bytes.compare(i, 6, prop_end) == 0) {
            rows.push_back(row);
            row.clear();
            i += 5;
        } else if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
            rows.push_back(row);
            row.clear();
            ++i;
        } else {
            row += c;
        }
    }
    if (!row.empty()) rows.push_back(row);
    for (auto& r : rows) r.erase(0, r.find_first_not_of(' ') == std::string::npos ? r.size() : r.find_first_not_of(' '));
    return rows;
}

}  // namespace tv::print_test
