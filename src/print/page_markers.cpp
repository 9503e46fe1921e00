/*
 * Builds page marker lines, opens a gap in the document's line array to insert one, and strips
 * them all again by compacting the array in place, keeping `last_line` in step.
 */
#include "print/page_markers.hpp"
#include "shared/base/chars.hpp"

#include <string>
#include <utility>

namespace tv {

Text page_marker_text(int page) {
    const std::string number = page < 0 ? std::to_string(page) : " " + std::to_string(page);
    return "/\xDF\xDF Pg" + number + " \xDF\xDF\x14";
}

void insert_page_marker(SharedBlock& b, int line, int page) {
    const int last = b.last_line;
    // With `line` equal to last + 1 the loop moves nothing and the marker is appended; a full
    // array leaves the document unchanged.
    if (line < 1 || line > last + 1 || last + 1 >= doc_line_count) return;
    // Runs from the end down, so no line is overwritten before it has moved.
    for (int i = last; i >= line; --i) {
        b.doc_lines[static_cast<std::size_t>(i + 1)] = std::move(b.doc_lines[static_cast<std::size_t>(i)]);
        for (int j = 0; j < 3; ++j) b.attr(i + 1, j) = b.attr(i, j);
    }
    b.doc_lines[static_cast<std::size_t>(line)] = page_marker_text(page);
    b.last_line = static_cast<int16_t>(last + 1);
}

void remove_page_markers(SharedBlock& b) {
    const int last = std::min<int>(b.last_line, doc_line_count - 1);
    int kept = 1;
    for (int i = 1; i <= last; ++i) {
        if (classify(b.doc_lines[static_cast<std::size_t>(i)]) == LineClass::PageMarker) continue;
        // Until the first marker is found both indexes agree, and a line must not be moved onto
        // itself.
        if (kept != i) {
            b.doc_lines[static_cast<std::size_t>(kept)] = std::move(b.doc_lines[static_cast<std::size_t>(i)]);
            for (int j = 0; j < 3; ++j) b.attr(kept, j) = b.attr(i, j);
        }
        ++kept;
    }
    // For text, marker, text, `kept` ends at 3: slot 3 is emptied and `last_line` becomes 2.
    for (int i = kept; i <= last; ++i) {
        b.doc_lines[static_cast<std::size_t>(i)].clear();
        for (int j = 0; j < 3; ++j) b.attr(i, j) = 0;
    }
    if (kept - 1 < last) b.last_line = static_cast<int16_t>(kept - 1 < 1 ? 1 : kept - 1);
}

}  // namespace tv
