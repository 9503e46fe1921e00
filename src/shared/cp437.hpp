// Code page 437: the glyph of each byte, as Unicode for today's terminals.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tv {

// Appends the glyph of a byte in UTF-8; byte 0 shows as a blank.
void append_cp437_glyph(std::string& out, uint8_t c);
// The CP437 byte that shows this code point, or -1 when none does.
int cp437_from_code_point(char32_t cp);
// UTF-8 text as CP437 bytes (for texts written in the source as their glyphs);
// a character without a CP437 glyph becomes "?".
std::string utf8_to_cp437(std::string_view utf8);

}  // namespace tv
