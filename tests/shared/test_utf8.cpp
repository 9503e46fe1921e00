// The one UTF-8 reader: what it takes as a character and what it refuses.
#include <gtest/gtest.h>

#include "shared/base/utf8.hpp"

namespace tv {
namespace {

using Kind = Utf8Char::Kind;

TEST(Utf8, WellFormedCharactersOnly) {
    const struct {
        const char* bytes;
        Kind kind;
        char32_t code_point;
        std::size_t length;
    } cases[] = {
        // one to four bytes, at the ends of each length's range
        {"A", Kind::valid, U'A', 1},
        {"\x7F", Kind::valid, 0x7F, 1},
        {"\xC2\x80", Kind::valid, 0x80, 2},
        {"\xC3\xA9", Kind::valid, 0xE9, 2},
        {"\xDF\xBF", Kind::valid, 0x7FF, 2},
        {"\xE0\xA0\x80", Kind::valid, 0x800, 3},
        {"\xE2\x94\x80", Kind::valid, 0x2500, 3},
        {"\xED\x9F\xBF", Kind::valid, 0xD7FF, 3},
        {"\xEE\x80\x80", Kind::valid, 0xE000, 3},
        {"\xEF\xBF\xBD", Kind::valid, 0xFFFD, 3},
        {"\xF0\x90\x80\x80", Kind::valid, 0x10000, 4},
        {"\xF0\x9F\x98\x80", Kind::valid, 0x1F600, 4},
        {"\xF4\x8F\xBF\xBF", Kind::valid, 0x10FFFF, 4},
        // overlong forms: the lead byte alone is refused, or at its second byte
        {"\xC0\xAF", Kind::bad, 0, 1},
        {"\xC1\xBF", Kind::bad, 0, 1},
        {"\xE0\x80\xAF", Kind::bad, 0, 1},
        {"\xE0\x9F\xBF", Kind::bad, 0, 1},
        {"\xF0\x80\x80\xAF", Kind::bad, 0, 1},
        {"\xF0\x8F\xBF\xBF", Kind::bad, 0, 1},
        // surrogates
        {"\xED\xA0\x80", Kind::bad, 0, 1},
        {"\xED\xBF\xBF", Kind::bad, 0, 1},
        // past U+10FFFF
        {"\xF4\x90\x80\x80", Kind::bad, 0, 1},
        {"\xF5\x80\x80\x80", Kind::bad, 0, 1},
        {"\xF7\xBF\xBF\xBF", Kind::bad, 0, 1},
        {"\xF8\x88\x80\x80\x80", Kind::bad, 0, 1},
        {"\xFF", Kind::bad, 0, 1},
        // a stray continuation byte
        {"\x80", Kind::bad, 0, 1},
        {"\xBF", Kind::bad, 0, 1},
        // broken off by a byte that does not continue it: the good part is taken
        {"\xC3" "A", Kind::bad, 0, 1},
        {"\xE2\x94" "A", Kind::bad, 0, 2},
        {"\xF0\x9F\x98" "A", Kind::bad, 0, 3},
        {"\xE2\xC3\xA9", Kind::bad, 0, 1},
        // cut off by the end of the text
        {"\xC3", Kind::cut, 0, 1},
        {"\xE2\x94", Kind::cut, 0, 2},
        {"\xF0\x9F\x98", Kind::cut, 0, 3},
        {"\xF4\x8F", Kind::cut, 0, 2},
    };
    for (const auto& c : cases) {
        const std::string_view text = c.bytes;
        const Utf8Char got = decode_utf8(text, 0);
        std::string hex;
        for (const char b : text) hex += std::to_string(static_cast<unsigned char>(b)) + " ";
        EXPECT_EQ(got.kind, c.kind) << hex;
        EXPECT_EQ(got.length, c.length) << hex;
        if (c.kind == Kind::valid) {
            EXPECT_EQ(static_cast<unsigned>(got.code_point), static_cast<unsigned>(c.code_point)) << hex;
        }
    }
}

// A character in the middle of a text: decoded from where it starts, and
// every code point written comes back the same.
TEST(Utf8, WhatIsWrittenReadsBack) {
    for (const char32_t cp : {char32_t{0}, char32_t{0x41}, char32_t{0x7FF}, char32_t{0x800}, char32_t{0xD7FF},
                              char32_t{0xE000}, char32_t{0xFFFF}, char32_t{0x10000}, char32_t{0x10FFFF}}) {
        std::string text = "x";
        append_utf8(text, cp);
        text += "y";
        const Utf8Char got = decode_utf8(text, 1);
        EXPECT_EQ(got.kind, Kind::valid) << static_cast<unsigned>(cp);
        EXPECT_EQ(static_cast<unsigned>(got.code_point), static_cast<unsigned>(cp));
        EXPECT_EQ(1 + got.length + 1, text.size());
    }
}

}  // namespace
}  // namespace tv
