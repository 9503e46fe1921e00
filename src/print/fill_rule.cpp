/*
 * Recognises a text built on one repeated character and rewrites it as a longer or shorter run.
 * One pass finds the fill character and rejects mixed texts; then the last character decides
 * whether the run length comes from the caller's count or from the line's width. Both ways check
 * the resulting length before they join the pieces.
 */
#include "print/fill_rule.hpp"

#include <cstdint>

#include "shared/block/text_limit.hpp"
#include "shared/base/width_table.hpp"
#include "shared/base/chars.hpp"

namespace tv {
namespace {

bool counts_for_rule(uint8_t c) { return c >= 33 && c <= 126 && !(c >= '0' && c <= '9'); }

}  // namespace

std::string fill_rule(const std::string& text, int length, int run_count) {
    // The fill character: the first character that is not a digit, a blank
    // or outside 33..126; every other such character must be the same.
    std::size_t p = std::string::npos;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<uint8_t>(text[i]);
        if (!counts_for_rule(c)) continue;
        if (p == std::string::npos)
            p = i;
        else if (text[i] != text[p])
            return text;
    }
    if (p == std::string::npos) return text;

    // Reading the last character needs a text that is not empty, which holds here because a fill
    // character was found.
    if (text.back() == chars::fixed_blank) {
        std::string t = text.substr(0, text.size() - 1);
        for (std::size_t i = 0; i < t.size(); ++i) {
            const auto c = static_cast<uint8_t>(t[i]);
            // Digits count here, unlike in the search above: with a count of 3, "1==" before the
            // fixed blank becomes "111==".
            if (c >= 33 && c <= 126) {
                const std::string run(run_count > 0 ? static_cast<std::size_t>(run_count) : 0, t[i]);
                check_text_length(t.size() - 1 + run.size(), "a ruled line");
                return t.substr(0, i) + run + t.substr(i + 1);
            }
        }
        return t;
    }

    const char c = text[p];
    std::size_t m = 0;
    for (std::size_t i = p; i < text.size(); ++i)
        if (text[i] == c) ++m;
    // The division rounds down, so the run itself is not wider than the line: a width of 100 with
    // a character 12 wide gives 8 copies.
    const int copies = column_width(length).value / char_width(static_cast<uint8_t>(c)).value;
    const std::size_t rest = p + m < text.size() ? p + m : text.size();
    check_text_length(p + static_cast<std::size_t>(copies > 0 ? copies : 0) + (text.size() - rest), "a ruled line");
    return text.substr(0, p) + std::string(copies > 0 ? static_cast<std::size_t>(copies) : 0, c) + text.substr(rest);
}

}  // namespace tv
