// The built-in width table and the width of a text.
#include <gtest/gtest.h>

#include <string>

#include "shared/base/width_table.hpp"

namespace tv {
namespace {

TEST(WidthTable, CharacterWidths) {
    const struct {
        char c;
        int width;
    } cases[] = {
        {' ', 5}, {'0', 5}, {'9', 5}, {'M', 8}, {'W', 8}, {'@', 8}, {'i', 3}, {'l', 3}, {'j', 3}, {'I', 3},
        {'!', 3}, {'.', 3}, {'\\', 4}, {'a', 5}, {'b', 5}, {'m', 8}, {'w', 7}, {'~', 5}, {'}', 6}, {'A', 7},
    };
    for (const auto& c : cases) EXPECT_EQ(char_width(static_cast<uint8_t>(c.c)), Units(c.width)) << c.c;
    // Outside 32..126 there is no entry.
    for (const int code : {0, 20, 31, 127, 175, 179, 225, 255}) EXPECT_EQ(char_width(static_cast<uint8_t>(code)), Units(0));
}

TEST(WidthTable, TextWidth) {
    EXPECT_EQ(text_width(""), Units(0));
    EXPECT_EQ(text_width("ab"), Units(10));
    EXPECT_EQ(text_width("Mi "), Units(16));
    // The fixed blank measures as a blank; control characters and printer codes take nothing.
    EXPECT_EQ(text_width("a\xAF" "b"), Units(15));
    EXPECT_EQ(text_width("a\x14\x1B\xE1" "b"), Units(10));
    // The soft hyphen counts only where the mail merge's line split asks for it.
    EXPECT_EQ(text_width("a\x16"), Units(5));
    EXPECT_EQ(text_width("a\x16", SoftHyphen::CountsAsHyphen), Units(9));
    // The printable range sums to the table total.
    std::string all;
    for (int c = 32; c <= 126; ++c) all += static_cast<char>(c);
    EXPECT_EQ(text_width(all), Units(497));
}

}  // namespace
}  // namespace tv
