#include "print/word_count.hpp"
#include "shared/base/chars.hpp"

namespace tv {

int line_words(const Text& line, const Text& blank_string) {
    if (line.empty() || line[0] == '/' || line == "\xF7" || line == "\x14") return 0;
    int n = 0;
    if (blank_string.empty() || line.compare(0, blank_string.size(), blank_string) != 0) ++n;
    // A blank at the very end is followed by nothing, which is not a blank.
    for (std::size_t i = 0; i < line.size(); ++i)
        if (line[i] == ' ' && (i + 1 == line.size() || line[i + 1] != ' ')) ++n;
    const bool hyphen = line.back() == chars::soft_hyphen;
    const bool blank_end = line.back() == ' ' || (line.size() >= 2 && line[line.size() - 2] == ' ' && line.back() == chars::paragraph_mark);
    if (hyphen || blank_end) --n;
    return n;
}

}  // namespace tv
