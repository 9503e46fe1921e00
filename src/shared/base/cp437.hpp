// Code page 437: the glyph of each byte, as Unicode for today's terminals.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "shared/base/utf8.hpp"

namespace tv {

// Appends the glyph of a byte in UTF-8; byte 0 shows as a blank.
void append_cp437_glyph(std::string& out, uint8_t c);
// The glyphs of CP437 text in UTF-8.
std::string cp437_to_utf8(std::string_view text);
// The CP437 byte that shows this code point, or -1 when none does.
int cp437_from_code_point(char32_t cp);
// UTF-8 text as CP437 bytes (for texts written in the source as their glyphs);
// a character without a CP437 glyph becomes "?".
std::string utf8_to_cp437(std::string_view utf8);

// For terminals without UTF-8: the printable ASCII character that stands in
// for a byte's glyph ("+" for a box corner, "e" for an accented e).
char cp437_ascii_glyph(uint8_t c);
// The VT100 line-drawing character (terminfo's acsc name) that shows a
// byte's glyph, or 0 when the line-drawing set has none for it.
char cp437_line_drawing(uint8_t c);

}  // namespace tv
