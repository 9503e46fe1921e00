// The characters that mean something in a document's text: marks the editor
// puts in, the printer's own controls and the characters that stand for
// installed printer strings. Every program names them from here.
#pragma once

#include <cstdint>

namespace tv::chars {

inline constexpr char paragraph_mark = '\x14';      // 20: ends a paragraph (the line end the user typed)
inline constexpr char footnote_reference = '\x15';  // 21: where a footnote's number goes
inline constexpr char soft_hyphen = '\x16';         // 22: a word may break here; printed only at a line's end
inline constexpr char footnote_start = '\x18';      // 24: marks a footnote's number in its text
inline constexpr char footnote_mark_2 = '\x19';     // 25: the other footnote mark plain print raises
inline constexpr char fixed_blank = '\xAF';         // 175: a blank that is never stretched or broken
inline constexpr char cell_separator = '\xB3';      // 179: between the cells of a column line
inline constexpr char wheel_mark = '\xED';          // 237: change the print wheel; on a comment line, a table entry
inline constexpr char raise_mark = '\xF1';          // 241: text between two of them is raised
inline constexpr char underline_on = '\xF2';        // 242: underlined up to the next underline_off
inline constexpr char underline_off = '\xF3';       // 243
inline constexpr char lower_mark = '\xF6';          // 246: text between two of them is lowered
inline constexpr char page_break = '\xF7';          // 247: a line starting with it starts a new page
inline constexpr char end_of_line_mark = '\xFE';    // 254: ends a line: after its text on the screen, and
                                                    // after its text and each attribute in a document file
inline constexpr char record_mark = '\xFF';         // 255: starts a document file's format record

// The printer codes the editor types for bold (F7 D, F8 D) and shadow print
// (F7 T, F8 T); what they send is the installed driver's business.
inline constexpr char bold_on = '\xE1';     // 225
inline constexpr char bold_off = '\xE8';    // 232
inline constexpr char shadow_on = '\xE3';   // 227
inline constexpr char shadow_off = '\xF0';  // 240

// Characters from 225 on stand for the printer strings of an installed
// driver (`code_chars`).
inline constexpr std::uint8_t first_code_char = 225;

// A character as the unsigned byte value code that works on bytes compares with.
constexpr std::uint8_t code(char c) { return static_cast<std::uint8_t>(c); }

}  // namespace tv::chars
