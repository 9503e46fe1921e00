// Arguments of `torvale run` that put a document into the block: its lines
// at column 10, 60 columns long (texts with byte escapes).
#pragma once

#include <string>
#include <vector>

namespace tv::print_test {

using Args = std::vector<std::string>;

inline Args document(const std::vector<std::string>& lines) {
    Args a;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string n = std::to_string(i + 1);
        a.insert(a.end(), {"--set", "doc_lines[" + n + "]=" + lines[i], "--set", "line_attr[" + n + "][0]=10", "--set",
                           "line_attr[" + n + "][1]=60"});
    }
    a.insert(a.end(), {"--set", "last_line=" + std::to_string(lines.size())});
    return a;
}

inline Args with(Args a, const Args& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

}  // namespace tv::print_test
