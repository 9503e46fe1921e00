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
    // Control characters, the fixed blank (measured by text_width), box and
    // line characters and the printer codes from 225 on have no width.
    for (const int code : {0, 20, 31, 127, 175, 176, 179, 196, 205, 219, 223, 225, 237, 246, 255})
        EXPECT_EQ(char_width(static_cast<uint8_t>(code)), Units(0)) << code;
}

TEST(WidthTable, LettersAbove127MeasureAsTheirBaseLetter) {
    const struct {
        int code;
        char base;
    } letters[] = {
        {128, 'C'}, {129, 'u'}, {130, 'e'}, {131, 'a'}, {132, 'a'}, {133, 'a'}, {134, 'a'}, {135, 'c'}, {136, 'e'},
        {137, 'e'}, {138, 'e'}, {139, 'i'}, {140, 'i'}, {141, 'i'}, {142, 'A'}, {143, 'A'}, {144, 'E'}, {147, 'o'},
        {148, 'o'}, {149, 'o'}, {150, 'u'}, {151, 'u'}, {152, 'y'}, {153, 'O'}, {154, 'U'}, {159, 'f'}, {160, 'a'},
        {161, 'i'}, {162, 'o'}, {163, 'u'}, {164, 'n'}, {165, 'N'}, {168, '?'}, {173, '!'}, {174, '<'}, {224, 'a'},
    };
    for (const auto& l : letters)
        EXPECT_EQ(char_width(static_cast<uint8_t>(l.code)), char_width(static_cast<uint8_t>(l.base))) << l.code;
    // The ligatures as m and M, currency signs as "$", fractions as "%".
    for (const int code : {145, 146}) EXPECT_EQ(char_width(static_cast<uint8_t>(code)), Units(8)) << code;
    for (const int code : {155, 156, 157, 158}) EXPECT_EQ(char_width(static_cast<uint8_t>(code)), char_width('$')) << code;
    for (const int code : {171, 172}) EXPECT_EQ(char_width(static_cast<uint8_t>(code)), char_width('%')) << code;
    // A word with accents measures as the same word without them.
    EXPECT_EQ(text_width("Cr\x8Ame br\x96l\x82" "e M\x81ller"), text_width("Creme brulee Muller"));
}

TEST(WidthTable, TextWidth) {
    EXPECT_EQ(text_width(""), Units(0));
    EXPECT_EQ(text_width("ab"), Units(10));
    EXPECT_EQ(text_width("Mi "), Units(16));
    // The fixed blank measures as a blank; control characters and printer codes take nothing.
    EXPECT_EQ(text_width("a\xAF" "b"), Units(15));
    EXPECT_EQ(text_width("a\x14\x1B\xE1\xC4" "b"), Units(10));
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
