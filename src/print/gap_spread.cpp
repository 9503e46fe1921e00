/*
 * Decides where a justified line may stretch and how much each gap receives, and swaps fixed
 * blanks for printable text. The functions share no state; a caller combines the start position
 * with the list of extras itself.
 */
#include "print/gap_spread.hpp"

#include <cassert>
#include <numeric>

#include "shared/block/text_limit.hpp"
#include "shared/base/chars.hpp"

namespace tv {

// For "  ab cd" the result is 4, the blank after "ab". A text without a later blank gives its
// size, so nothing is left to stretch.
std::size_t stretch_start(std::string_view text) {
    std::size_t start = 0;
    if (const auto fb = text.find(chars::fixed_blank); fb != std::string_view::npos) start = fb + 1;
    while (start < text.size() && text[start] == ' ') ++start;
    while (start < text.size() && text[start] != ' ') ++start;
    return start;
}

std::vector<int> spread_over_gaps(int total, int gaps) {
    std::vector<int> extras;
    spread_over_gaps(total, gaps, extras);
    return extras;
}

void spread_over_gaps(int total, int gaps, std::vector<int>& extras) {
    extras.clear();
    if (gaps < 1 || total < 1) return;
    int per_gap = total / gaps;
    // Gaps are dropped from the right until each gets a step: 3 steps over 5 gaps become 1, 1, 1.
    // The loop ends at one gap at the latest, because the total is at least 1.
    while (per_gap < 1) {
        --gaps;
        per_gap = total / gaps;
    }
    const int rest = total - per_gap * gaps;
    extras.assign(static_cast<std::size_t>(gaps), per_gap);
    // Seven steps over five gaps leave a rest of 2, which goes to gaps 3 and 4: 1, 1, 2, 2, 1. The
    // rest is smaller than the number of gaps, so the index stays inside the list.
    for (int k = 1; k <= rest; ++k) ++extras[static_cast<std::size_t>(k + (gaps - rest + 1) / 2 - 1)];
    assert(std::accumulate(extras.begin(), extras.end(), 0) == total);
}

void replace_fixed_blanks(std::string& text, const std::string& blank, std::size_t* position) {
    if (text.find(chars::fixed_blank) == std::string::npos) return;
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == chars::fixed_blank) {
            if (position && i < *position) *position += blank.size() - 1;
            append_checked(out, blank, "a printed line");
        } else {
            out += text[i];
        }
    }
    text = std::move(out);
}

}  // namespace tv
