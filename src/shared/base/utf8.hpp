// UTF-8, the one reader and writer of it: text from today's files and
// terminals, and the glyphs of code page 437 written for them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tv {

// Appends a code point in UTF-8.
void append_utf8(std::string& out, char32_t cp);

// What stands at one place of UTF-8 text.
struct Utf8Char {
    enum class Kind {
        valid,  // a well-formed character
        bad,    // bytes that are no character: a stray or impossible byte, an
                // overlong form, a surrogate, a code point past U+10FFFF, a
                // character broken off by a byte that does not continue it
        cut,    // the start of a character that the end of the text cuts off
    };
    Kind kind = Kind::bad;
    char32_t code_point = 0;  // for a valid character
    // The bytes taken: the whole character; for bad and cut, the lead byte
    // and the continuation bytes that could still have followed it (at least
    // one byte, so that a reader always moves on).
    std::size_t length = 1;
};

// The character that starts at byte `at` of `s` (`at` < s.size()). Only the
// well-formed sequences of the standard are characters: a reader can never
// be led by an overlong form to a byte it would refuse written plainly.
Utf8Char decode_utf8(std::string_view s, std::size_t at);

}  // namespace tv
