// Rendering the 80x25 screen to ANSI/VT text: a pure function from screens to
// bytes. Writing those bytes to a terminal is the terminal backend's business.
#pragma once

#include <string>

#include "shared/console/screen.hpp"

namespace tv {

// How the glyphs of the screen reach the terminal.
enum class GlyphSet {
    Utf8,         // CP437 glyphs as UTF-8
    LineDrawing,  // box lines and shades from the terminal's line-drawing set, the rest as ASCII
    Ascii,        // printable ASCII stand-ins only
};

struct RenderStyle {
    GlyphSet glyphs = GlyphSet::Utf8;
    // false: no colours; reverse video where the colours carry meaning (any
    // background, such as prompts and highlighted bars, and red errors).
    bool colour = true;
    // LineDrawing: the sequences that switch the line-drawing set on and off
    // (terminfo smacs, rmacs) and the terminal's own character for each VT100
    // line-drawing character (terminfo acsc, pairs; empty: the VT100 ones).
    std::string acs_on = "\x1b(0", acs_off = "\x1b(B", acs_pairs;
};

// The text that turns a terminal showing `previous` with `prev_cursor` into one
// showing `next` with `next_cursor`. previous == nullptr means the terminal's
// content is unknown: the whole terminal is cleared and every cell is written.
// Otherwise only the cells that differ are written ("" when nothing changed).
//
// The output positions explicitly (CSI row;col H) at the start of every run of
// cells and never writes past column 80, so it relies neither on auto-wrap nor
// on the terminal being exactly 80x25, and writing the last cell of row 25
// never scrolls. Colours use the PC palette mapped onto SGR 30-37/90-97 and
// 40-47, blink SGR 5. Each render begins by setting the colours in full, since
// it cannot know what the terminal was left with; after that only the changed
// SGR attributes are sent. The cursor ends hidden (CSI ?25l) or, when visible,
// shown as a steady block at its cell, which is positioned last.
std::string render_ansi(const Screen* previous, const Screen& next, const CursorView& prev_cursor,
                        const CursorView& next_cursor, const RenderStyle& style = {});

// The same for a frame of any size (the editor's whole-terminal view, or the
// screen centred in a larger terminal). A previous frame of another size
// counts as unknown content: the frame is drawn whole.
std::string render_frame(const Frame* previous, const Frame& next, const CursorView& prev_cursor,
                         const CursorView& next_cursor, const RenderStyle& style = {});

// A full-terminal notice for a terminal of `cols` x `rows` that is smaller than
// 80x25: the screen cleared, the cursor hidden, and the request to enlarge the
// window word-wrapped and centred.
std::string render_too_small(int cols, int rows);

}  // namespace tv
