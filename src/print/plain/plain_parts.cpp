/*
 * Prepares a header or footer text by counting characters and hands it to the plain line output at
 * the place the block sets for its kind. A text with "\" is finished once its blanks are in and
 * never reaches the rule step.
 */
#include "print/plain/plain_parts.hpp"

#include <algorithm>
#include <string>

#include "print/translate.hpp"
#include "shared/base/chars.hpp"
#include "shared/block/width_free.hpp"

namespace tv::plain {

Text plain_page_line(Text text, int page, int length, const SharedBlock& b) {
    if (const auto hash = text.find('#'); hash != Text::npos) text.replace(hash, 1, std::to_string(page));
    if (const auto split = text.find('\\'); split != Text::npos) {
        // Width-free characters are in the string but take no column, so their count is added
        // back. For length 60, 21 characters with the "\" and none width-free give 40 blanks.
        const int width_free = width_free_count(b, text);
        // The "\" itself is not printed: the rest ends at the line's last column.
        const int blanks = length - (static_cast<int>(text.size()) - 1) + width_free;
        text.replace(split, 1, std::string(static_cast<std::size_t>(std::max(blanks, 0)), ' '));
        return text;
    }
    if (!text.empty() && text.back() == chars::fixed_blank) {
        text.pop_back();
        const auto rule = std::find_if(text.begin(), text.end(), [](char c) { return c >= 33 && c <= 126; });
        if (rule != text.end()) {
            const auto at = static_cast<std::size_t>(rule - text.begin());
            // Characters after the stretched one stay behind the run.
            text.replace(at, 1, std::string(static_cast<std::size_t>(std::max(length, 0)), *rule));
        }
    }
    return text;
}

void PlainPageParts::print_page_line(PageLineKind kind, const Text& text, OutputMode) {
    const bool header = kind == PageLineKind::Header;
    const int column = b_.format_values[header ? 0 : 2];
    const int length = b_.format_values[header ? 1 : 3];
    out_.page_line(plain_page_line(text, b_.page_counter, length, b_), column);
}

}  // namespace tv::plain
