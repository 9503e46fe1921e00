// The console's writing rules and the scripted keyboard.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>

#include "shared/console/console.hpp"
#include "shared/base/errors.hpp"
#include "shared/base/escapes.hpp"
#include "shared/base/keys.hpp"
#include "shared/console/scripted_backend.hpp"

namespace tv {
namespace {

// Drives a Console over a ScriptedBackend and checks the results cell by cell through cell_char
// and cell_attr. scripted turns a key script into the backend's input, and row_text gathers cells
// into a string for comparison. Rows and columns count from 1 on a screen of 25 rows and 80
// columns, and the cursor carries over between writes, so each test places it with locate first
// where the position matters. The keyboard tests use the same Console through read_key, which
// looks once, and wait_key, which runs an idle step on empty reads.
Console scripted(const std::string& keys = "") {
    return Console(std::make_unique<ScriptedBackend>(parse_key_script(keys)));
}

// Both ends are included, so columns 1 to 6 give six characters; blank cells come back as spaces.
std::string row_text(const Console& c, int row, int from = 1, int to = 80) {
    std::string s;
    for (int col = from; col <= to; ++col) s.push_back(static_cast<char>(c.cell_char(row, col)));
    return s;
}

TEST(Console, StatusRowOfEightyBlanksDoesNotScroll) {
    Console c = scripted();
    c.locate(24, 1);
    c.write("row 24");
    c.set_colors(0, 7);
    c.clear_status_row();
    // If the 80th blank had scrolled the screen, this text would now stand in row 23.
    EXPECT_EQ(row_text(c, 24, 1, 6), "row 24");
    EXPECT_EQ(c.cursor_row(), 25);
    EXPECT_EQ(c.cursor_column(), 1);
    EXPECT_EQ(c.cell_attr(25, 80), 0x70);
    c.write("PROMPT");
    EXPECT_EQ(row_text(c, 25, 1, 6), "PROMPT");
}

TEST(Console, TextWrapsAfterColumnEightyAndStopsAtTheLastCell) {
    Console c = scripted();
    c.locate(3, 79);
    c.write("abc");
    EXPECT_EQ(row_text(c, 3, 79, 80), "ab");
    EXPECT_EQ(c.cell_char(4, 1), 'c');
    // A line that just filled its row ends there: the next line starts right below.
    c.locate(5, 1);
    c.write_line(std::string(80, 'x'));
    // Filling column 80 and ending the line count as one move down: row 6, not 7.
    EXPECT_EQ(c.cursor_row(), 6);
    // Past the last cell of the screen further text is dropped, nothing moves.
    c.locate(25, 79);
    c.write("XYZ");
    EXPECT_EQ(row_text(c, 25, 79, 80), "XY");
    // Row 3 still in its place shows that the overflow in row 25 did not scroll the screen.
    EXPECT_EQ(row_text(c, 3, 79, 80), "ab");
}

TEST(Console, CharactersThirtyOneAndTwentyNineMoveTheCursor) {
    Console c = scripted();
    c.locate(2, 5);
    // The literal is split because B is a hex digit and would be taken into the escape. After A
    // the cursor is at column 6, which is why B lands at row 3, column 6.
    c.write("A\x1f" "B");  // down one row, same column
    EXPECT_EQ(c.cell_char(2, 5), 'A');
    EXPECT_EQ(c.cell_char(3, 6), 'B');
    c.locate(4, 1);
    c.write("\x1d" "C");  // from column 1 to column 80 of the row above
    EXPECT_EQ(c.cell_char(3, 80), 'C');
    c.locate(6, 10);
    // D leaves the cursor at column 11, and two steps back bring it to 9.
    c.write("D\x1d\x1d" "E");
    EXPECT_EQ(c.cell_char(6, 9), 'E');
}

// The writing rules one character at a time, as a plain model: a character
// fills the cell and moves right, from column 80 to the next row (and past
// the last cell of row 25 nowhere: text is dropped); 31 moves down, 29 left
// (from column 1 to column 80 of the row above).
struct WritingModel {
    std::array<std::array<char, 80>, 25> cells{};
    int row, col;
    bool wrapped = false;
    void put(char ch) {
        wrapped = false;
        if (ch == 31) {
            row += row < 25;
        } else if (ch == 29) {
            col = std::min(col, 80);
            if (col > 1) --col;
            else if (row > 1) --row, col = 80;
        } else if (col <= 80) {
            cells[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(col - 1)] = ch;
            if (col < 80) ++col;
            else if (row < 25) ++row, col = 1, wrapped = true;
            else col = 81;
        }
    }
};

// Any text, from any position: the cells, the cursor, and whether the last
// character moved to the next row (which decides where write_line goes next).
TEST(Console, WritingFollowsTheRulesCharacterByCharacter) {
    std::mt19937 random(7);
    const char alphabet[] = {'a', 'b', ' ', '\xDB', '\x1d', '\x1f'};
    for (int round = 0; round < 400; ++round) {
        WritingModel model;
        for (auto& r : model.cells) r.fill(' ');
        model.row = 1 + static_cast<int>(random() % 25);
        model.col = 1 + static_cast<int>(random() % 80);
        std::string text(random() % 300, ' ');
        for (char& ch : text) ch = alphabet[random() % std::size(alphabet)];
        Console c = scripted();
        c.locate(model.row, model.col);
        const int pieces = 1 + static_cast<int>(random() % 3);  // one write, or two or three
        for (std::size_t at = 0, k = 0; k < static_cast<std::size_t>(pieces); ++k) {
            const std::size_t n = k + 1 == static_cast<std::size_t>(pieces) ? text.size() - at : random() % (text.size() - at + 1);
            c.write(std::string_view(text).substr(at, n));
            at += n;
        }
        for (char ch : text) model.put(ch);
        for (int r = 1; r <= 25; ++r)
            ASSERT_EQ(row_text(c, r), std::string(model.cells[static_cast<std::size_t>(r - 1)].data(), 80)) << "round " << round << " row " << r;
        ASSERT_EQ(c.cursor_row(), model.row) << "round " << round;
        ASSERT_EQ(c.cursor_column(), std::min(model.col, 80)) << "round " << round;
        c.write_line();
        ASSERT_EQ(c.cursor_row(), model.row + (!model.wrapped && model.row < 25)) << "round " << round;
    }
    // Blanks past the last cell are dropped as text is.
    Console c = scripted();
    c.locate(25, 70);
    c.blanks(200);
    EXPECT_EQ(c.cursor_column(), 80);
    c.write("x");
    EXPECT_EQ(c.cell_char(25, 80), ' ');
}

TEST(Console, NumbersAndPictures) {
    struct Case {
        double value;
        int width;  // 0: write_number
        const char* shown;
    };
    const Case cases[] = {
        {53, 0, " 53 "}, {-5, 0, "-5 "}, {0, 0, " 0 "},
        {7, 4, "   7"}, {2.5, 4, "   3"}, {-2.5, 4, "  -3"}, {1234.4, 4, "1234"}, {12345, 4, "%12345"}, {-0.4, 3, "  0"}, {1e20, 4, "%100000000000000000000"},
        {-999999999999999, 4, "%-999999999999999"}, {1e15, 4, "%1000000000000000"},
    };
    for (const Case& k : cases) {
        Console c = scripted();
        c.locate(1, 1);
        if (k.width == 0)
            c.write_number(static_cast<long>(k.value));
        else
            c.write_picture(k.value, k.width);
        const std::string want = k.shown;
        EXPECT_EQ(row_text(c, 1, 1, static_cast<int>(want.size())), want) << k.value;
        EXPECT_EQ(c.cursor_column(), static_cast<int>(want.size()) + 1) << k.value;
    }
}

TEST(Console, ColoursAttributesClearAndTab) {
    Console c = scripted();
    // 30 is 16 + 14: the 16 becomes the blink bit 0x80 and 14 stays as the colour.
    c.set_colors(30, 0);  // blinking yellow
    c.locate(1, 1);
    c.write("*");
    EXPECT_EQ(c.cell_attr(1, 1), 0x80 | 14);
    c.set_colors(0, 7);
    c.clear();
    EXPECT_EQ(c.cell_attr(12, 40), 112);
    EXPECT_EQ(c.cursor_row(), 1);
    c.set_colors(2, 0);
    c.write("ab");
    c.tab_to(10);
    EXPECT_EQ(c.cursor_column(), 10);
    // Column 9 had attribute 112 after the clear, so 2 shows that tab_to writes blanks in the
    // current colours.
    EXPECT_EQ(c.cell_attr(1, 9), 2);
    EXPECT_THROW(c.locate(26, 1), RunError);
    EXPECT_THROW(c.locate(1, 0), RunError);
    EXPECT_THROW(c.set_colors(32, 0), RunError);
}

TEST(ScriptedKeys, ReadsTokensIdleAndRunsOut) {
    Console c = scripted("a<Enter><Home><idle:3><0,59><<");
    EXPECT_EQ(c.read_key(), "a");
    EXPECT_EQ(c.read_key(), "\r");
    const std::string home = c.read_key();
    EXPECT_EQ(home, key::extended(71));
    EXPECT_LT(static_cast<unsigned char>(home[0]), ' ');  // never taken as text
    int idle_steps = 0;
    EXPECT_EQ(c.wait_key([&] { ++idle_steps; }), key::extended(59));
    EXPECT_EQ(idle_steps, 3);
    EXPECT_EQ(c.read_key(), "<");
    EXPECT_EQ(c.read_key(), "");  // a single look finds nothing
    EXPECT_THROW(c.wait_key(), KeysExhausted);
}

TEST(ScriptedKeys, IdleGivesExactlyNEmptyReadsEachWithItsIdleStep) {
    // Before a key, at the end of the script, and as the whole script.
    for (const char* script : {"<idle:4>x", "x<idle:4>", "<idle:4>", "<idle:1>"}) {
        Console c = scripted(script);
        // Only the last script contains ":1>"; the others ask for four idle reads.
        const int want = std::string(script).find(":1>") != std::string::npos ? 1 : 4;
        int idle_steps = 0;
        const auto step = [&] { ++idle_steps; };
        try {
            // The loop ends only when KeysExhausted is thrown, so idle steps at the very end of
            // the script are counted too.
            for (;;) (void)c.wait_key(step);
        } catch (const KeysExhausted&) {
        }
        EXPECT_EQ(idle_steps, want) << script;
    }
}

TEST(ScriptedKeys, BeepsAreCounted) {
    auto backend = std::make_unique<ScriptedBackend>();
    // Taken before the move, because the unique_ptr is empty afterwards.
    ScriptedBackend* raw = backend.get();
    Console c(std::move(backend));
    c.beep();
    c.beep();
    EXPECT_EQ(raw->beeps(), 2);
}

}  // namespace
}  // namespace tv
