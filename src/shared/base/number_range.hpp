// A range of numbers as a command line writes it: "A-B", "A" or, where the
// end may stay open, "A-" (from A to the end). Page and line options read
// their ranges through this one parser.
#pragma once

#include <optional>
#include <string_view>

namespace tv {

struct NumberRange {
    int first = 1;
    std::optional<int> last;  // none: "A-", up to the end
};

// Whether "A-" may be written.
enum class OpenEnd { refused, allowed };

// The range `text` writes, its numbers from 1 to `most`; none when it is not
// one: no digits, a sign or other characters, a number out of bounds, B
// before A, or "A-" where the end may not stay open.
std::optional<NumberRange> parse_number_range(std::string_view text, int most, OpenEnd open_end);

}  // namespace tv
