#include "shared/base/decimal.hpp"

#include <charconv>
#include <cmath>
#include <string>
#include <system_error>

#include "shared/base/errors.hpp"

namespace tv {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

double read_decimal(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    const std::size_t start = i;
    while (i < text.size() && is_digit(text[i])) ++i;
    std::size_t digits = i - start;
    if (i < text.size() && text[i] == '.') {
        const std::size_t point = i++;
        while (i < text.size() && is_digit(text[i])) ++i;
        digits += i - point - 1;
    }
    if (digits == 0) return 0.0;  // a sign or a point alone is not a number
    if (i - start == digits && digits <= 15) {
        // Whole numbers of up to 15 digits are exact in a double: summed
        // here without the general parser (most numbers read are these).
        long long whole = 0;
        for (std::size_t k = start; k < i; ++k) whole = whole * 10 + (text[k] - '0');
        if (whole == 0) return 0.0;
        return negative ? -static_cast<double>(whole) : static_cast<double>(whole);
    }
    double value = 0.0;
    const auto [end, ec] = std::from_chars(text.data() + start, text.data() + i, value, std::chars_format::fixed);
    (void)end;
    if (ec == std::errc::result_out_of_range) {
        // Either too large for a double (overflow) or so small that it is 0.
        for (std::size_t k = start; k < i && text[k] != '.'; ++k)
            if (text[k] != '0') throw RunError(err::overflow, "number too large");
        value = 0.0;
    }
    if (value == 0.0) return 0.0;  // no "-0"
    return negative ? -value : value;
}

double round_half_away(double v) { return std::round(v); }

int16_t whole_number(double v) {
    const double r = round_half_away(v);
    if (!(r >= -32768.0 && r <= 32767.0))
        throw RunError(err::overflow, "the number " + std::to_string(v) + " does not fit a 16-bit integer");
    return static_cast<int16_t>(r);
}

}  // namespace tv
