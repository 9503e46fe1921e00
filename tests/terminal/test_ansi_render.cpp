#include "terminal/ansi_render.hpp"
#include "shared/base/cp437.hpp"

#include <gtest/gtest.h>

#include <random>
#include <sstream>

#include "terminal/vt_replay.hpp"

namespace tv {
namespace {

using test::VirtualTerminal;

// A byte 0 shows as a blank.
Screen as_shown(Screen s) {
    for (auto& c : s.cells)
        if (c.ch == 0) c.ch = ' ';
    return s;
}

Screen random_screen(std::mt19937& rng) {
    Screen s;
    std::uniform_int_distribution<int> byte(0, 255);
    for (auto& c : s.cells) c = Cell{static_cast<uint8_t>(byte(rng)), static_cast<uint8_t>(byte(rng))};
    return s;
}

// `base` with `changes` random cells replaced; a few attributes only, so that
// runs of equal colours (and the rewriting of short gaps) occur.
Screen changed(Screen s, int changes, std::mt19937& rng) {
    std::uniform_int_distribution<int> cell(0, screen_rows * screen_cols - 1), byte(0, 255), pick(0, 3);
    const std::array<uint8_t, 4> attrs = {0x07, 0x02, 0x9e, 0x70};
    for (int i = 0; i < changes; ++i)
        s.cells[static_cast<std::size_t>(cell(rng))] =
            Cell{static_cast<uint8_t>(byte(rng)), attrs[static_cast<std::size_t>(pick(rng))]};
    return s;
}

CursorView random_cursor(std::mt19937& rng) {
    std::uniform_int_distribution<int> coin(0, 1), row(1, screen_rows), col(1, screen_cols);
    return CursorView{coin(rng) == 1, row(rng), col(rng)};
}

void expect_clean(const VirtualTerminal& vt) {
    EXPECT_TRUE(vt.problems.empty()) << vt.problems.front();
    EXPECT_EQ(vt.wraps, 0) << "relied on auto-wrap";
    EXPECT_EQ(vt.scrolls, 0);
}

void expect_cursor(const VirtualTerminal& vt, const CursorView& c) {
    EXPECT_EQ(vt.cursor_visible, c.visible);
    if (c.visible) {
        EXPECT_EQ(vt.cursor_shape, 2) << "steady block";
        EXPECT_EQ(vt.row, c.row);
        EXPECT_EQ(vt.col, c.col);
    }
}

TEST(AnsiRender, FullRedrawShowsEveryCellOnAnyTerminalSize) {
    std::mt19937 rng(7);
    for (auto [w, h] : {std::pair{80, 25}, std::pair{132, 43}}) {
        for (int round = 0; round < 20; ++round) {
            const Screen s = random_screen(rng);
            const CursorView cursor = random_cursor(rng);
            VirtualTerminal vt(w, h);
            vt.feed(std::string(static_cast<std::size_t>(w * 3), 'x'));  // leftovers a full redraw must clear
            vt.wraps = 0;
            vt.feed(render_ansi(nullptr, s, {}, cursor));
            expect_clean(vt);
            EXPECT_EQ(vt.screen(), as_shown(s));
            expect_cursor(vt, cursor);
            if (w > screen_cols) {
                EXPECT_EQ(vt.row_text(1).substr(screen_cols), std::string(static_cast<std::size_t>(w - screen_cols), ' '));
            }
        }
    }
}

// Replaying a full redraw of one screen and then the difference to another
// gives the same terminal as a full redraw of the other, whatever colours the
// terminal was left in between.
TEST(AnsiRender, DifferenceAfterFullRedrawEqualsFullRedraw) {
    std::mt19937 rng(2024);
    std::uniform_int_distribution<int> byte(0, 255);
    for (int changes : {0, 1, 3, 40, 400, 2000}) {
        for (int round = 0; round < 40; ++round) {
            const Screen prev = round % 2 ? random_screen(rng) : changed(Screen{}, 300, rng);
            const Screen next = changed(prev, changes, rng);
            const CursorView c1 = random_cursor(rng), c2 = random_cursor(rng);

            VirtualTerminal vt;
            vt.feed(render_ansi(nullptr, prev, {}, c1));
            vt.scramble_colours(static_cast<uint8_t>(byte(rng)));
            vt.feed(render_ansi(&prev, next, c1, c2));
            expect_clean(vt);
            ASSERT_EQ(vt.screen(), as_shown(next)) << changes << " changes, round " << round;
            expect_cursor(vt, c2);
        }
    }
}

TEST(AnsiRender, NothingChangedRendersNothing) {
    std::mt19937 rng(1);
    const Screen s = random_screen(rng);
    const CursorView c{true, 4, 9};
    EXPECT_EQ(render_ansi(&s, s, c, c), "");
    EXPECT_EQ(render_ansi(&s, s, {}, {}), "");
}

TEST(AnsiRender, EveryAttributeRoundTrips) {
    Screen s;
    for (std::size_t i = 0; i < s.cells.size(); ++i)
        s.cells[i] = Cell{static_cast<uint8_t>('A' + i % 26), static_cast<uint8_t>(i % 256)};
    VirtualTerminal vt;
    vt.feed(render_ansi(nullptr, s, {}, {}));
    expect_clean(vt);
    EXPECT_EQ(vt.screen(), s);
}

// The PC palette numbers colours differently from ANSI; a changed cell costs
// one position, the colours in full (a render cannot know the terminal's
// current colours) and the glyph.
TEST(AnsiRender, SingleCellDifferenceIsMinimal) {
    struct Case {
        int fg, bg;
        const char* sgr;
    };
    const Case cases[] = {
        {1, 0, "0;34;40"},    // blue
        {4, 6, "0;31;43"},    // red on brown
        {3, 5, "0;36;45"},    // cyan on magenta
        {8, 7, "0;90;47"},    // dark grey on light grey
        {14, 1, "0;93;44"},   // yellow on blue
        {30, 0, "0;93;40;5"}, // blinking yellow
        {9, 2, "0;94;42"},    // light blue on green
        {12, 4, "0;91;41"},   // light red on red
    };
    for (const Case& c : cases) {
        const Screen prev;
        Screen next;
        next.at(3, 5) = Cell{'X', make_attr(c.fg, c.bg)};
        EXPECT_EQ(render_ansi(&prev, next, {}, {}), std::string("\x1b[3;5H\x1b[") + c.sgr + "mX") << c.fg;
    }
}

TEST(AnsiRender, ColoursAreSentOnlyWhenTheyChange) {
    const Screen prev;
    Screen next;
    next.at(1, 1) = Cell{'a', make_attr(2, 0)};
    next.at(1, 2) = Cell{'b', make_attr(4, 0)};
    next.at(1, 3) = Cell{'c', make_attr(4, 1)};
    next.at(1, 4) = Cell{'d', make_attr(20, 1)};
    next.at(1, 5) = Cell{'e', make_attr(4, 1)};
    EXPECT_EQ(render_ansi(&prev, next, {}, {}), "\x1b[1;1H\x1b[0;32;40ma\x1b[31mb\x1b[44mc\x1b[5md\x1b[25me");

    Screen uniform;
    for (auto& c : uniform.cells) c = Cell{'#', make_attr(14, 1)};
    VirtualTerminal vt;
    vt.feed(render_ansi(nullptr, uniform, {}, {}));
    EXPECT_EQ(vt.sgr_count, 2) << "the reset before clearing and one colour change";
}

// Without UTF-8: box lines from the line-drawing set, everything else ASCII;
// the terminal is back in its ordinary set at the end of every render.
TEST(AnsiRender, LineDrawingAndAsciiGlyphs) {
    const Screen prev;
    Screen next;
    const uint8_t a = make_attr(2, 0);
    const std::string row = "\xC9\xCD\xBBx\x82\xB3\xFE";  // ╔═╗xé│■
    for (std::size_t i = 0; i < row.size(); ++i) next.at(1, static_cast<int>(i) + 1) = Cell{static_cast<uint8_t>(row[i]), a};
    RenderStyle vt100;
    vt100.glyphs = GlyphSet::LineDrawing;
    EXPECT_EQ(render_ansi(&prev, next, {}, {}, vt100), "\x1b(B\x1b[1;1H\x1b[0;32;40m\x1b(0lqk\x1b(Bxe\x1b(0x0\x1b(B");
    // A terminal that lists its own line-drawing characters (acsc) has only those.
    RenderStyle listed = vt100;
    listed.acs_on = "<on>";
    listed.acs_off = "<off>";
    listed.acs_pairs = "lLqQkK";
    EXPECT_EQ(render_ansi(&prev, next, {}, {}, listed), "<off>\x1b[1;1H\x1b[0;32;40m<on>LQK<off>xe|#");
    RenderStyle ascii;
    ascii.glyphs = GlyphSet::Ascii;
    EXPECT_EQ(render_ansi(&prev, next, {}, {}, ascii), "\x1b[1;1H\x1b[0;32;40m+=+xe|#");
    // Every byte has a printable ASCII stand-in.
    for (int c = 0; c < 256; ++c) {
        const char g = cp437_ascii_glyph(static_cast<uint8_t>(c));
        EXPECT_TRUE(g >= ' ' && g <= '~') << c;
    }
}

// Without colours: reverse video for any background (prompts, bars) and for
// red (errors), blink kept, nothing else marked.
TEST(AnsiRender, NoColourUsesReverseVideoWhereColoursMeanSomething) {
    const Screen prev;
    Screen next;
    next.at(1, 1) = Cell{'a', make_attr(2, 0)};   // normal text
    next.at(1, 2) = Cell{'b', make_attr(0, 7)};   // prompt
    next.at(1, 3) = Cell{'c', make_attr(4, 0)};   // error
    next.at(1, 4) = Cell{'d', make_attr(6, 0)};   // field brackets: plain again
    next.at(1, 5) = Cell{'e', make_attr(14, 0)};  // same look: nothing sent
    next.at(1, 6) = Cell{'f', make_attr(30, 0)};  // blinking
    next.at(1, 7) = Cell{'g', make_attr(20, 0)};  // blinking red
    RenderStyle mono;
    mono.colour = false;
    EXPECT_EQ(render_ansi(&prev, next, {}, {}, mono),
              "\x1b[1;1H\x1b[0ma\x1b[0;7mb" "c\x1b[0md" "e\x1b[0;5mf\x1b[0;7;5mg");
}

TEST(AnsiRender, LastCellOfTheScreenDoesNotScroll) {
    Screen prev;
    prev.at(1, 1) = Cell{'T', 0x07};
    Screen next = prev;
    next.at(25, 80) = Cell{'Z', 0x1f};
    next.at(25, 79) = Cell{'Y', 0x1f};
    for (const CursorView& cursor : {CursorView{}, CursorView{true, 1, 1}}) {
        VirtualTerminal vt;
        vt.feed(render_ansi(nullptr, prev, {}, {}));
        vt.feed(render_ansi(&prev, next, {}, cursor));
        expect_clean(vt);
        EXPECT_EQ(vt.screen(), next);
    }
}

TEST(AnsiRender, VisibleCursorIsPositionedLast) {
    const Screen prev;
    Screen next;
    next.at(10, 10) = Cell{'x', 0x07};
    const std::string out = render_ansi(&prev, next, {}, CursorView{true, 12, 34});
    EXPECT_TRUE(out.ends_with("\x1b[?25h\x1b[2 q\x1b[12;34H")) << out;
    // Hiding it again, with nothing else changed.
    EXPECT_EQ(render_ansi(&next, next, CursorView{true, 12, 34}, {}), "\x1b[?25l");
}

TEST(AnsiRender, TooSmallNoticeIsCentredAndFits) {
    for (auto [w, h] : {std::pair{60, 20}, std::pair{79, 25}, std::pair{30, 10}, std::pair{12, 4}}) {
        VirtualTerminal vt(w, h);
        vt.feed(std::string(static_cast<std::size_t>(w * h), '#'));  // what was there before
        vt.wraps = 0;
        vt.feed(render_too_small(w, h));
        EXPECT_TRUE(vt.problems.empty());
        EXPECT_EQ(vt.wraps, 0);
        EXPECT_FALSE(vt.cursor_visible);
        std::string text;
        int first = 0, last = 0;
        for (int r = 1; r <= h; ++r) {
            std::string line = vt.row_text(r);
            const auto b = line.find_first_not_of(' ');
            if (b == std::string::npos) continue;
            const auto e = line.find_last_not_of(' ');
            EXPECT_NEAR(static_cast<double>(b), static_cast<double>(w - 1) - static_cast<double>(e), 1.0) << "row " << r << " centred";
            if (!first) first = r;
            last = r;
            text += (text.empty() ? "" : " ") + line.substr(b, e - b + 1);
        }
        EXPECT_NEAR(first - 1, h - last, 1) << "centred vertically";
        if (w >= 30) {
            std::ostringstream want;
            want << "This program needs a terminal of at least 80 columns and 25 rows; this one has " << w << "x" << h
                 << ". Please enlarge the window.";
            EXPECT_EQ(text, want.str());
        }
    }
}

// A frame of the terminal's size: the screen centred in it, drawn whole, then
// only what changed; a frame of another size is drawn whole again.
TEST(AnsiRender, FramesOfTheTerminalsSizeAreDrawnWholeThenByDifference) {
    std::mt19937 rng(11);
    const Screen s = random_screen(rng), t = random_screen(rng);
    const Frame first = centred_frame(s, 120, 40), second = centred_frame(t, 120, 40);
    VirtualTerminal vt(120, 40);
    vt.feed(render_frame(nullptr, first, {}, {}));
    vt.feed(render_frame(&first, second, {}, {}));
    expect_clean(vt);
    for (int r = 1; r <= 40; ++r)
        for (int c = 1; c <= 120; ++c) {
            const bool inside = r > 7 && r <= 32 && c > 20 && c <= 100;
            EXPECT_EQ(vt.at(r, c).ch, inside ? as_shown(t).at(r - 7, c - 20).ch : ' ') << r << "," << c;
        }
    // Another size (the terminal was resized): the whole frame again, the old cells cleared.
    const Frame smaller = centred_frame(s, 100, 30);
    const std::string again = render_frame(&second, smaller, {}, {});
    VirtualTerminal fresh(120, 40);
    fresh.feed(std::string(500, 'x'));
    fresh.feed(again);
    EXPECT_EQ(fresh.at(1, 1).ch, ' ');
    EXPECT_EQ(fresh.at(3, 11).ch, as_shown(s).at(1, 1).ch);
}

}  // namespace
}  // namespace tv
