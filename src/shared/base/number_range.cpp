/*
 * Reads "A", "A-B" or "A-" by splitting at the first dash and checking each side as a bounded
 * number.
 */
#include "shared/base/number_range.hpp"

namespace tv {
namespace {

// A number of digits only, from 1 to `most`.
std::optional<int> number_within(std::string_view t, int most) {
    if (t.empty()) return std::nullopt;
    long n = 0;
    for (const char c : t) {
        if (c < '0' || c > '9') return std::nullopt;
        n = n * 10 + (c - '0');
        // Checked after each digit, so a long run of digits is refused before `n` can overflow.
        if (n > most) return std::nullopt;
    }
    if (n < 1) return std::nullopt;
    return static_cast<int>(n);
}

}  // namespace

std::optional<NumberRange> parse_number_range(std::string_view text, int most, OpenEnd open_end) {
    const auto dash = text.find('-');
    // Without a dash, substr takes the whole text; "-5" leaves this side empty and is refused.
    const auto first = number_within(text.substr(0, dash), most);
    if (!first) return std::nullopt;
    if (dash == std::string_view::npos) return NumberRange{*first, *first};
    if (dash + 1 == text.size()) {
        if (open_end == OpenEnd::refused) return std::nullopt;
        return NumberRange{*first, std::nullopt};
    }
    const auto last = number_within(text.substr(dash + 1), most);
    if (!last || *last < *first) return std::nullopt;
    return NumberRange{*first, *last};
}

}  // namespace tv
