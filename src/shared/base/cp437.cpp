/*
 * Translates single code page 437 bytes into Unicode, plain ASCII or VT100 line-drawing
 * characters, and Unicode back into bytes. Three constant tables of 256 entries are indexed by the
 * byte itself, so a lookup needs no range check. The way back searches a copy of the glyph table
 * sorted by code point, built on first use. The two string functions go through their text one
 * character at a time, and a character that cannot be turned into a byte comes out as a question
 * mark.
 */
#include "shared/base/cp437.hpp"

#include <algorithm>
#include <array>
#include <utility>

namespace tv {
namespace {

// The glyph of every CP437 code as a Unicode code point (0 shows as a blank).
constexpr std::array<char32_t, 256> glyphs = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};


// A plain ASCII stand-in for every CP437 code, for terminals that show
// neither UTF-8 nor line drawings: box lines become "+", "-", "=" and "|",
// shades and blocks "#", accented letters their base letter.
constexpr std::string_view ascii_glyphs =
    " oo*****#o#*****><|!PS_|^v><L-^v !\"#$%&'()*+,-./0123456789:;<=>?"
    "@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~^"
    "CueaaaaceeeiiiAAEaAooouuyOUcLYPfaiounNao?--%%!<>###|++++++|+++++"
    "++++-++++++++=+++++++++++++#####aBGpSsutFTOd8fen=+><||/~o..Vn2# ";
// The lookup indexes this text by byte without a bounds check, so a glyph dropped or added by an
// edit has to stop the build. A swap that keeps the length still passes: each position must equal
// its code, as with "A" at 65.
static_assert(ascii_glyphs.size() == 256);

// The VT100 line-drawing character (as terminfo's acsc names them) that
// shows a CP437 code, or 0: double lines are drawn single.
constexpr std::array<char, 256> line_drawing = [] {
    // Starts as all zeros, so a code that no group names keeps 0, the answer for "none".
    std::array<char, 256> t{};
    const std::pair<const char*, char> groups[] = {
        {"\xC4\xCD", 'q'},
        {"\xB3\xBA", 'x'},
        {"\xC9\xD5\xD6\xDA", 'l'},
        {"\xB7\xB8\xBB\xBF", 'k'},
        {"\xC0\xC8\xD3\xD4", 'm'},
        {"\xBC\xBD\xBE\xD9", 'j'},
        {"\xC3\xC6\xC7\xCC", 't'},
        {"\xB4\xB5\xB6\xB9", 'u'},
        {"\xC2\xCB\xD1\xD2", 'w'},
        {"\xC1\xCA\xCF\xD0", 'v'},
        {"\xC5\xCE\xD7\xD8", 'n'},
        {"\xB0\xB1\xB2", 'a'},
        {"\xDB\xDC\xDD\xDE\xDF\xFE", '0'},
        {"\xF8", 'f'},
        {"\xF1", 'g'},
        {"\xF3", 'y'},
        {"\xF2", 'z'},
        {"\xE3", '{'},
        {"\x9C", '}'},
        {"\x07\xF9\xFA", '~'},
        {"\x04", '`'},
        {"\x18\x1E", '-'},
        {"\x19\x1F", '.'},
        {"\x10\x1A", '+'},
        {"\x11\x1B", ','},
    };
    // Codes from 128 up can be negative as plain char, hence the cast before indexing. The inner
    // loop stops at the string's closing zero, so byte 0 cannot be listed in a group. 0xC4 (single
    // line) and 0xCD (double line) both get 'q'.
    for (const auto& [codes, acs] : groups)
        for (const char* c = codes; *c; ++c) t[static_cast<unsigned char>(*c)] = acs;
    return t;
}();

}  // namespace

void append_cp437_glyph(std::string& out, uint8_t c) { append_utf8(out, glyphs[c]); }

std::string cp437_to_utf8(std::string_view text) {
    std::string out;
    for (const char c : text) append_cp437_glyph(out, static_cast<uint8_t>(c));
    return out;
}

int cp437_from_code_point(char32_t cp) {
    // A blank gives 32 here, although byte 0 has the same glyph. 127 is left out because byte 127
    // shows U+2302, not a control character.
    if (cp >= 32 && cp < 127) return static_cast<int>(cp);
    static const auto reverse = [] {
        std::array<std::pair<char32_t, uint8_t>, 256> r{};
        for (int i = 0; i < 256; ++i) r[static_cast<std::size_t>(i)] = {glyphs[static_cast<std::size_t>(i)], static_cast<uint8_t>(i)};
        std::sort(r.begin(), r.end());
        return r;
    }();
    // Byte 0 in the search pair sorts before every other byte, so the search lands on the first
    // entry for cp if there is one: U+00E9 finds the pair with 130. Control characters such as
    // U+000A have no entry and give -1.
    auto it = std::lower_bound(reverse.begin(), reverse.end(), std::pair<char32_t, uint8_t>{cp, 0});
    if (it != reverse.end() && it->first == cp && cp != U' ') return it->second;
    return -1;
}

std::string utf8_to_cp437(std::string_view utf8) {
    std::string out;
    for (std::size_t i = 0; i < utf8.size();) {
        const Utf8Char c = decode_utf8(utf8, i);
        // The loop advances only by this length, so it has to be at least 1 for malformed input
        // too.
        i += c.length;
        // Malformed input and characters without a glyph both become -1 here, so each decoded
        // piece adds exactly one byte to the result.
        const int b = c.kind != Utf8Char::Kind::valid ? -1 : c.code_point == U' ' ? ' ' : cp437_from_code_point(c.code_point);
        out.push_back(b < 0 ? '?' : static_cast<char>(b));
    }
    return out;
}

char cp437_ascii_glyph(uint8_t c) { return ascii_glyphs[c]; }

// A result such as 'q' draws a line only while the terminal has its line-drawing set switched on;
// otherwise it shows as the letter.
char cp437_line_drawing(uint8_t c) { return line_drawing[c]; }

}  // namespace tv
