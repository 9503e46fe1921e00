// Documents for the speed checks, made the same way every time: ordinary
// justified paragraphs, filled to 60 columns as the editor fills them.
#pragma once

#include <string>

#include "host/editor_defaults.hpp"
#include "shared/block/shared_block.hpp"
#include "shared/base/width_table.hpp"

namespace tv {

// Paragraphs of 3 to 9 lines from column 10 with line length `length`,
// each line filled with words while `fits` holds for it.
template <class Fits> SharedBlock paragraph_document(int lines, int length, const Fits& fits) {
    SharedBlock b = fresh_block();
    static const char* const words[] = {"the",    "printer", "moves",   "from",  "middle", "of",        "one",
                                        "letter", "to",      "next",    "while", "every",  "paragraph", "keeps",
                                        "its",    "words",   "spacing", "and",   "width",  "justified", "a"};
    unsigned seed = 12345;
    auto next = [&] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7FFF; };
    int line = 1;
    while (line <= lines) {
        const int paragraph = 3 + static_cast<int>(next() % 7);
        for (int k = 0; k < paragraph && line <= lines; ++k, ++line) {
            std::string text;
            for (;;) {
                const std::string w = words[next() % (sizeof words / sizeof *words)];
                const std::string candidate = text.empty() ? w : text + " " + w;
                if (!fits(candidate)) break;
                text = candidate;
            }
            if (k == paragraph - 1 || line == lines) text += "\x14";
            b.doc_lines[static_cast<std::size_t>(line)] = text;
            b.attr(line, 0) = 10;
            b.attr(line, 1) = static_cast<int16_t>(length);
        }
    }
    b.last_line = static_cast<int16_t>(lines);
    return b;
}

// Paragraphs of 3 to 9 lines, filled to 60 columns as the editor fills them.
inline SharedBlock justified_document(int lines) {
    return paragraph_document(lines, 60, [](const std::string& t) { return text_width(t) <= column_width(60); });
}

// Paragraphs filled to `columns` characters, as for fixed-pitch printing.
inline SharedBlock fixed_pitch_document(int lines, int columns) {
    return paragraph_document(lines, columns, [columns](const std::string& t) { return static_cast<int>(t.size()) <= columns; });
}

}  // namespace tv
