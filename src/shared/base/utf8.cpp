/*
 * Turns code points into UTF-8 bytes and back, one character a call and with no state kept between
 * calls, so a reader walks a text by adding each returned length to its position.
 */
#include "shared/base/utf8.hpp"

namespace tv {

// The ranges are tried from the smallest up, so a code point gets its shortest form: U+20AC
// becomes E2 82 AC.
void append_utf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

Utf8Char decode_utf8(std::string_view s, std::size_t at) {
    using Kind = Utf8Char::Kind;
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80) return {Kind::valid, lead, 1};
    // The length a lead byte starts, and the range its second byte must be
    // in: narrower after E0 and F0 (no overlong forms), ED (no surrogates)
    // and F4 (nothing past U+10FFFF).
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF) length = 3;
    else if (lead >= 0xF0 && lead <= 0xF4) length = 4;
    // Bytes 80..C1 and F5..FF start nothing.
    if (length == 0) return {Kind::bad, 0, 1};
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
    // Keeps the lead's payload bits: the mask is 1F, 0F or 07 for length 2, 3 or 4.
    char32_t cp = lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
        if (at + k >= s.size()) return {Kind::cut, 0, k};
        const unsigned char c = byte(at + k);
        // The offending byte is not counted, so the next call reads it afresh: E2 41 gives bad
        // with length 1, then "A".
        if (c < low || c > high) return {Kind::bad, 0, k};
        cp = (cp << 6) | (c & 0x3F);
        // Only the second byte has a narrowed range.
        low = 0x80, high = 0xBF;
    }
    return {Kind::valid, cp, length};
}

}  // namespace tv
