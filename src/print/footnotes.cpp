/*
 * Works out how many lines footnotes need and divides them among pages, and reads the footnote
 * file and the line that declares it. The lengths are computed first; each reference on a text
 * line then adds to a reserve held by the caller, and the page-end function draws it down. What
 * remains after the last page is used up by repeated calls for extra pages.
 */
#include "print/footnotes.hpp"

#include <algorithm>
#include <cmath>

#include "print/command_number.hpp"
#include "print/page_markers.hpp"
#include "shared/document_file.hpp"
#include "shared/base/chars.hpp"

namespace tv {
namespace {

using chars::record_mark;
using chars::paragraph_mark;

// A number of a footnote file or a reference, kept within the block's integers.
int bounded(const NumberScan& s) {
    if (!s.found) return 0;
    // Clamping comes before the conversion, so a number such as 40000 becomes 32767 and the cast
    // stays in range.
    const double v = std::clamp(std::round(s.value), -32768.0, 32767.0);
    return static_cast<int>(v);
}

}  // namespace

int FootnoteCounts::length_of(int n) const {
    return n >= 0 && static_cast<std::size_t>(n) < lengths.size() ? lengths[static_cast<std::size_t>(n)] : 0;
}

std::vector<int> footnote_lengths(const std::vector<Text>& lines) {
    // Entry 0 is a placeholder that keeps the index equal to the footnote number. A start line
    // with two more lines, then a start line alone, gives 0, 4, 3.
    std::vector<int> lengths(1, 0);
    bool any = false;
    for (const Text& line : lines) {
        if (line.find(footnote_start) != Text::npos) {
            lengths.push_back(2);
            any = true;
        } else if (any) {
            ++lengths.back();
        }
    }
    if (any) ++lengths.back();
    return lengths;
}

int footnote_number(const Text& line, std::size_t at) { return bounded(scan_number(line, at + 1)); }

void count_references(Text& line, FootnoteCounts& counts, int& reserve) {
    // The number is read before the mark is overwritten, and the search resumes one character
    // further on.
    for (auto at = line.find(footnote_reference); at != Text::npos; at = line.find(footnote_reference, at + 1)) {
        const int n = footnote_number(line, at);
        line[at] = footnote_start;
        counts.last_reference = n;
        // Saturating: a reserve this large already outlasts the most pages a job may have.
        reserve = static_cast<int>(std::min<long>(static_cast<long>(reserve) + counts.length_of(n), max_footnote_reserve));
        // The empty line is added once a page, since the page end resets the count. With lengths 4
        // and 3 and no reserve, the first reference gives 5 and the second 8.
        if (++counts.references_on_page == 1 && reserve < max_footnote_reserve) ++reserve;  // the empty line above the footnotes
    }
}

int footnote_room_at_page_end(FootnoteCounts& counts, int& reserve, int lines_at_line_start, int lines_per_page) {
    counts.references_on_page = 0;
    if (lines_per_page < 1) reserve = 0;  // no page could ever take them
    if (reserve < 1) return 0;
    // The reserve includes the empty line, which is not part of the returned room. With 50 text
    // lines on a page of 60, a reserve of 5 fits and returns 4.
    if (reserve + lines_at_line_start - 1 < lines_per_page) {
        const int room = reserve - 1;
        reserve = 0;
        return room;
    }
    // With the same page and a reserve of 15, the room is 9, one line is the empty one, and 5 are
    // carried over.
    const int room = lines_per_page - lines_at_line_start - 1;
    reserve = lines_at_line_start - lines_per_page + reserve;
    return std::max(room, 0);
}

int footnote_room_on_extra_page(int& reserve, int lines_per_page) {
    if (lines_per_page < 1) {  // no page could ever take them
        reserve = 0;
        return 0;
    }
    // One line of each full page is again kept out of the room: a reserve of 130 on pages of 60
    // gives 59, 59 and 10, and then nothing is left.
    if (reserve >= lines_per_page) {
        reserve -= lines_per_page;
        return lines_per_page - 1;
    }
    const int room = std::max(reserve, 0);
    reserve = 0;
    return room;
}

std::optional<FootnoteDeclaration> find_footnote_declaration(const SharedBlock& b) {
    if (b.last_line < 1) return std::nullopt;
    int i = 1;
    if (classify(b.doc_lines[1]) == LineClass::PageMarker && b.last_line >= 2) i = 2;
    const Text& line = b.doc_lines[static_cast<std::size_t>(i)];
    const auto open = line.find('[');
    const auto close = line.find(']');
    // Only the first bracket of each kind counts, so a "]" ahead of the first "[" means no
    // declaration.
    if (line.find("/FOOTNOTE") == Text::npos || open == Text::npos || close == Text::npos || close < open)
        return std::nullopt;
    FootnoteDeclaration d;
    d.file_name = line.substr(open + 1, close - open - 1);
    if (!d.file_name.empty() && d.file_name.back() == paragraph_mark) d.file_name.pop_back();
    d.wheel_exchange = line.find(chars::wheel_mark) != Text::npos;
    return d;
}

FootnoteFile parse_footnote_file(const std::vector<std::string>& raw_lines) {
    FootnoteFile f;
    if (raw_lines.empty()) return f;
    const std::string& first = raw_lines.front();
    // Scanning starts two characters after the start of the record mark, and a negative count is
    // raised to 0.
    if (const auto record = first.find(record_mark); record != std::string::npos)
        f.count = std::max(bounded(scan_number(first, record + 2)), 0);
    f.lines.reserve(raw_lines.size());
    for (std::size_t k = 0; k < raw_lines.size(); ++k) {
        // Read as the document reader reads a line: text, then its three attributes.
        const DocumentLine d = split_document_line(raw_lines[k], "footnote file line " + std::to_string(k + 1));
        f.lines.push_back(FootnoteLine{d.text, d.attrs[0], d.attrs[1]});
    }
    return f;
}

}  // namespace tv
