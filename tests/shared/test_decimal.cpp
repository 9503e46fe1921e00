// The number reading rule shared by typed answers and document files, and how
// fractions become block integers.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "shared/base/decimal.hpp"
#include "shared/base/errors.hpp"

namespace tv {
namespace {

// Checks two conversions: read_decimal, which skips leading spaces, takes the longest decimal
// number at the front of a text and gives 0 when there is none, and whole_number, which rounds a
// double to a 16-bit value. Both raise a RunError with err::overflow when the result does not fit
// its type.
TEST(ReadDecimal, TakesTheLongestLeadingDecimalNumber) {
    const struct {
        const char* text;
        double value;
    } cases[] = {
        {"", 0},         {"12AB", 12},   {" 7", 7},       {"   -3.25x", -3.25}, {"+2", 2},    {".5", 0.5},
        {"-.5", -0.5},   {"5.", 5},      {"1 2", 1},      {"1E3", 1},          {"-", 0},     {".", 0},
        {"+.", 0},       {"abc", 0},     {"--1", 0},      {"00012", 12},       {"1.2.3", 1.2}, {"\t5", 0},
        {"  -0", 0},     {"32767", 32767}, {"-32768.75", -32768.75},
    };
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(read_decimal(c.text), c.value) << '"' << c.text << '"';
    // EXPECT_DOUBLE_EQ takes -0.0 and 0.0 as equal, so the sign needs a check of its own.
    EXPECT_FALSE(std::signbit(read_decimal("-0.0")));
}

TEST(ReadDecimal, HugeAndTinyNumbers) {
    // 400 digits go far past the largest double, about 1.8e308, so these must throw and not return
    // infinity.
    for (const std::string& huge : std::vector<std::string>{std::string(400, '9'), "-" + std::string(400, '9'), " 1" + std::string(400, '0') + ".5"}) {
        try {
            read_decimal(huge);
            ADD_FAILURE() << huge;
        } catch (const RunError& e) {
            EXPECT_EQ(e.number, err::overflow);
        }
    }
    EXPECT_DOUBLE_EQ(read_decimal("0." + std::string(400, '0') + "1"), 0.0);
    EXPECT_DOUBLE_EQ(read_decimal(std::string(100000, '0') + "42"), 42.0);
}

TEST(WholeNumber, RoundsHalvesAwayFromZeroAndRefusesWhatDoesNotFit) {
    const struct {
        double v;
        int whole;
    } cases[] = {{2.5, 3}, {-2.5, -3}, {2.4999, 2}, {0.5, 1}, {-0.5, -1}, {0.49, 0}, {32767.4, 32767}, {-32768.4, -32768}};
    for (const auto& c : cases) EXPECT_EQ(whole_number(c.v), c.whole) << c.v;
    // The limits hold after rounding: 32767.4 still gives 32767, while 32767.5 would become 32768.
    for (double bad : {32767.5, -32768.5, 1e10, -1e300}) {
        try {
            whole_number(bad);
            ADD_FAILURE() << bad;
        } catch (const RunError& e) {
            EXPECT_EQ(e.number, err::overflow);
        }
    }
}

}  // namespace
}  // namespace tv
