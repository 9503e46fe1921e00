// Ranges of pages and lines as options write them.
#include <gtest/gtest.h>

#include "shared/base/number_range.hpp"

namespace tv {
namespace {

// Runs a table of texts through parse_number_range, each with its own upper limit and open-end
// setting, and compares both ends of the result or expects no result at all.
TEST(NumberRange, EveryFormAndEveryWayToGetItWrong) {
    // Neither sentinel can clash with a real end, because numbers start at 1: "0" and "0-3" are
    // refused.
    constexpr int none = -1, open = 0;  // `last`: not a range; "A-"
    const struct {
        const char* text;
        // The limit is inclusive: with 1083, "1-1083" parses while "1084" and "1-1084" do not.
        int most;
        // Decides "3-" alone: a range from 3 when allowed, no range when refused.
        OpenEnd open_end;
        int first, last;
    } cases[] = {
        {"7", 1083, OpenEnd::refused, 7, 7},
        {"2-6", 1083, OpenEnd::refused, 2, 6},
        {"4-4", 1083, OpenEnd::refused, 4, 4},
        {"1-1083", 1083, OpenEnd::refused, 1, 1083},
        {"0007", 1083, OpenEnd::refused, 7, 7},
        {"3-", 999999, OpenEnd::allowed, 3, open},
        {"999999", 999999, OpenEnd::allowed, 999999, 999999},
        // not ranges
        {"", 1083, OpenEnd::refused, 0, none},
        {"-", 1083, OpenEnd::allowed, 0, none},
        {"-5", 1083, OpenEnd::refused, 0, none},
        {"0", 1083, OpenEnd::refused, 0, none},
        {"0-3", 1083, OpenEnd::refused, 0, none},
        {"1084", 1083, OpenEnd::refused, 0, none},
        {"1-1084", 1083, OpenEnd::refused, 0, none},
        {"1000000", 999999, OpenEnd::allowed, 0, none},
        {"99999999999999999999", 999999, OpenEnd::allowed, 0, none},
        {"5-2", 1083, OpenEnd::refused, 0, none},
        {"3-", 1083, OpenEnd::refused, 0, none},
        {"1-2-3", 1083, OpenEnd::refused, 0, none},
        {"+2", 1083, OpenEnd::refused, 0, none},
        {" 2", 1083, OpenEnd::refused, 0, none},
        {"2 ", 1083, OpenEnd::refused, 0, none},
        {"2-x", 1083, OpenEnd::refused, 0, none},
        {"1.5", 1083, OpenEnd::refused, 0, none},
        {"\xB3", 1083, OpenEnd::refused, 0, none},
    };
    for (const auto& c : cases) {
        const auto r = parse_number_range(c.text, c.most, c.open_end);
        // Refused rows stop here, so the 0 they carry as `first` is never compared.
        if (c.last == none) {
            EXPECT_FALSE(r) << '"' << c.text << '"';
            continue;
        }
        // Must be an ASSERT, since the next lines dereference r.
        ASSERT_TRUE(r) << c.text;
        EXPECT_EQ(r->first, c.first) << c.text;
        // An open end comes back as an empty `last`, not as the limit: "3-" gives 3 and nullopt.
        EXPECT_EQ(r->last, c.last == open ? std::nullopt : std::optional<int>(c.last)) << c.text;
    }
}

}  // namespace
}  // namespace tv
