// The plain-print line output: blank insertion, microspacing, cells, the
// print passes with half-line feeds, condensed regions, the character
// conversion and the printer commands, on exact printer bytes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/editor_defaults.hpp"
#include "print/plain/plain_output.hpp"
#include "print/plain/plain_parts.hpp"
#include "print/plain/plainprint.hpp"

namespace tv::plain {
namespace {

const std::string P = "\x1B";  // the command prefix of the tests
std::string motion(int n) { return P + "\x1F" + static_cast<char>(n); }
const std::string normal = P + "A\x8C" + P + "2";
const std::string half = P + "A\x86" + P + "2\r\n";

struct Rig {
    SharedBlock b = [] {
        SharedBlock s = fresh_block();
        s.command_prefix = "\x1B";
        s.printer_bytes = {'a', 'b', 'c', 'd'};
        return s;
    }();
    BufferPrinterPort port;
    PlainState st;
    PlainLineOutput out{b, port, [] {}, st};

    // One text line of `length` columns at column 5, with its line ends.
    std::string line(const std::string& text, int length = 40, int ends = 1, const std::string& next = "") {
        PrintLine pl;
        pl.text = text;
        pl.length = length;
        pl.start_column = 5;
        pl.paragraph_end = text.find('\x14') != std::string::npos;
        out.text_line(OutputMode::Fixed, pl);
        out.text_line_ends(OutputMode::Fixed, ends, next);
        std::string bytes = port.bytes();
        port.clear();
        return bytes;
    }
};

std::string words_with_gaps(const std::vector<std::string>& words, const std::vector<int>& gaps) {
    std::string s = words[0];
    for (std::size_t k = 1; k < words.size(); ++k) s += std::string(static_cast<std::size_t>(gaps[k - 1]), ' ') + words[k];
    return s;
}

TEST(PlainJustify, BlankInsertionFromTheMiddleOutwards) {
    // 50 characters, 9 gaps, room 60: gaps 5, 6, 4, 7, 3, 8, 2, 9, 1 get one
    // blank each, and the tenth goes to gap 6, where the walk to the right
    // starts again from the middle.
    const std::vector<std::string> words = {"aaaa", "aaaa", "aaaa", "aaaa", "aaaa", "aaaa", "aaaa", "aaaa", "aaaa", "bbbbb"};
    const std::string text = words_with_gaps(words, std::vector<int>(9, 1));
    ASSERT_EQ(text.size(), 50u);
    EXPECT_EQ(insert_blanks(text, 60, " "), words_with_gaps(words, {2, 2, 2, 2, 2, 3, 2, 2, 2}));
}

TEST(PlainJustify, BlankInsertionCases) {
    const struct {
        const char* name;
        std::string text;
        int room;
        std::string after;
    } cases[] = {
        {"already full", "aa bb", 5, "aa bb"},
        {"no blank", "aaaa", 8, "aaaa"},
        {"leading blanks do not stretch", "  aa bb", 9, "  aa   bb"},
        {"one gap takes everything", "aa bb", 8, "aa    bb"},
        {"after a fixed blank only", "1.\xAF" "aa bb cc", 12, "1. aa  bb cc"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(insert_blanks(c.text, c.room, " "), c.after);
    }
}

TEST(PlainJustify, MicrospaceSpreadsUnitsOverTheGaps) {
    Rig r;
    r.b.pitch_units = 10;  // "/MS 12"
    // Three characters short: 30 units over 4 gaps, 7 each and the 2 left to the middle gaps.
    const auto gap = [&](int share) { return motion(10 + share + 1) + " " + motion(11); };
    EXPECT_EQ(microspaced("aa bb cc dd ee", 17, r.b), "aa" + gap(7) + "bb" + gap(8) + "cc" + gap(8) + "dd" + gap(7) + "ee");
    // Printer type 3: microspace codes of at most 9 before each gap blank.
    r.b.printer_type = 3;
    EXPECT_EQ(microspaced("aa bb cc", 10, r.b), "aa" + P + "\x09" + P + "\x01" + " bb" + P + "\x09" + P + "\x01" + " cc");
}

TEST(PlainJustify, CellsJustifiedOneByOne) {
    Rig r;
    r.b.pitch_units = 12;
    // Two cells of 7 characters (the one before each separator is the margin):
    // "ab cd" stretched by 2 x 12 units, "ef" with a blank appended by 4 x 12.
    const std::string line = "ab cd   \xB3 ef      \xB3";
    const std::string cell1 = "ab" + motion(12 + 24 + 1) + " " + motion(13) + "cd";
    const std::string cell2 = "ef" + motion(12 + 48 + 1) + " " + motion(13);
    EXPECT_EQ(cell_line(line, 20, r.b), cell1 + "   " + cell2);
}

TEST(PlainPasses, UnderlineAndLowered) {
    const Passes p = split_passes("a \xF2word\xF3 \xF6lo\xF6 b", " ");
    EXPECT_EQ(p.raised, "");
    EXPECT_EQ(p.main, "a word    b");
    EXPECT_EQ(p.lower, "  ---- lo  ");
    const Passes up = split_passes("x\xF1up\xF1y", " ");
    EXPECT_EQ(up.raised, " up ");
    EXPECT_EQ(up.main, "x  y");
    EXPECT_EQ(up.lower, "");
}

TEST(PlainPasses, PrinterCommandsGoWholeIntoEveryPass) {
    // A bold command before an underlined word, and one inside a raised
    // part: each pass carries the commands whole (not "escape, blank"), and
    // the dashes stay under the word.
    const Passes p = split_passes("a \x1B" "E\xF2word\xF3\x1B" "F b", " ");
    EXPECT_EQ(p.main, "a \x1B" "Eword\x1B" "F b");
    EXPECT_EQ(p.lower, "  \x1B" "E----\x1B" "F  ");
    const Passes up = split_passes("x\x1B" "E\xF1up\x1B\x1F\x05\xF1y", " ");
    EXPECT_EQ(up.raised, " \x1B" "Eup\x1B\x1F\x05 ");
    EXPECT_EQ(up.main, "x\x1B" "E  \x1B\x1F\x05y");
}

TEST(PlainPasses, ThreePassesThenNormalSpacingAgain) {
    Rig r;
    // The text, half a line lower the underline, the paper half a line
    // further than normal; the next line starts with normal spacing.
    EXPECT_EQ(r.line("a \xF2word\xF3 b"), "    a word b" + half + "      ----  " + "\r\n");
    EXPECT_EQ(r.line("next"), normal + "    next\r\n");
    // With double spacing: one half line end, normal spacing, one whole line end.
    EXPECT_EQ(r.line("\xF2w\xF3", 40, 2), "    w" + half + "    -" + "\r\n" + normal + "\r\n");
    EXPECT_EQ(r.line("next"), "    next\r\n");
    // Raised text: half a line first, the raised part alone, then the line; normal spacing after it.
    EXPECT_EQ(r.line("x\xF1up\xF1y"), half + "     up \r\n" + "    x  y" + normal + "\r\n");
}

TEST(PlainPasses, FootnoteLinesWithAMarkOrAnUnderline) {
    Rig r;
    PrintLine pl;
    pl.start_column = 3;
    pl.length = 20;
    pl.justify = false;
    pl.text = "\x18" "1 note";
    r.out.text_line(OutputMode::Fixed, pl);
    EXPECT_EQ(r.port.bytes(), "  \x18" "1 note" + half + std::string(2 + 7, ' '));
    r.port.clear();
    r.st.justify_mode = 1;  // footnote lines are never justified
    pl.text = "plain note";
    r.out.text_line(OutputMode::Fixed, pl);
    EXPECT_EQ(r.port.bytes(), normal + "  plain note");
}

TEST(PlainPasses, OtherPrinterTypesPrintTheMarksInOnePass) {
    Rig r;
    r.b.printer_type = 2;
    EXPECT_EQ(r.line("a \xF2w\xF3"), "    a \xF2w\xF3\r\n");
}

TEST(PlainOutput, ConversionCondensedAndLayoutMarks) {
    Rig r;
    r.st.convert_chars = true;
    EXPECT_EQ(r.line("\x96\x83\xBF\xC0"), std::string("    \xB6\xA3\xDF\xC0\r\n"));
    r.st.convert_chars = false;
    // Condensed from the line with the on character up to the one with the off character.
    r.b.print_words[1] = 15;
    r.b.print_words[2] = 18;
    EXPECT_EQ(r.line("\x0Fon"), std::string(8, ' ') + "\x0Fon\r\n");  // column 5 x 1.7 = 8.5, rounded to 9
    EXPECT_EQ(r.line("in"), std::string(8, ' ') + "in\r\n");
    EXPECT_EQ(r.line("\x12off"), "    \x12off\r\n");
    EXPECT_EQ(r.line("out"), "    out\r\n");
    // Paragraph marks and cell separators print as blanks; a trailing mark not at all.
    EXPECT_EQ(r.line("a\xB3" "b\x14"), "    a b\r\n");
}

TEST(PlainOutput, FootnoteMarkOnTheNextLineTakesOneLineEnd) {
    Rig r;
    EXPECT_EQ(r.line("a", 40, 2, "b\x18"), "    a\r\n");
    r.b.printer_type = 1;
    EXPECT_EQ(r.line("a", 40, 2, "b\x18"), "    a\r\n\r\n");
}

TEST(PlainCommands, PitchAndSpacingBytes) {
    Rig r;
    const std::string off = P + "b" + P + "d";
    EXPECT_EQ(pitch_command(r.b, 0), off);
    EXPECT_EQ(pitch_command(r.b, 1), off + P + "c");
    EXPECT_EQ(pitch_command(r.b, 2), off + P + "a");
    EXPECT_EQ(pitch_command(r.b, 3), off + P + "c" + P + "a");
    EXPECT_EQ(pitch_command(r.b, 7), off + P + "c");
    EXPECT_EQ(normal_spacing(r.b), normal);
    EXPECT_EQ(half_spacing(r.b), half);
}

TEST(PlainLayoutRules, RightAlignmentByCharacters) {
    Rig r;
    PlainLayout layout(r.b, r.st, r.out);
    r.b.attr(1, 1) = 10;
    r.b.attr(1, 2) = 1;
    Text t = "abc";
    layout.right_align(t, r.b, 1);
    EXPECT_EQ(t, std::string(8, ' ') + "abc");
    Text m = "abc\x14";
    layout.right_align(m, r.b, 1);
    EXPECT_EQ(m, std::string(8, ' ') + "abc\x14");
}

TEST(PlainPageLines, PreparedByCharacters) {
    SharedBlock b = fresh_block();
    b.control_codes[0] = 2;
    const struct {
        const char* name;
        std::string text;
        std::string line;
    } cases[] = {
        {"page number", "Page #", "Page 12"},
        {"split to the right end", "Page #\\end", "Page 12" + std::string(10, ' ') + "end"},
        {"width-free characters take no room", "\x02a\\b", "\x02a" + std::string(18, ' ') + "b"},
        {"too long for the split: no blanks", std::string(25, 'x') + "\\y", std::string(25, 'x') + "y"},
        {"rule to the line length", "  =\xAF", "  " + std::string(20, '=')},
        {"plain text stays", "title", "title"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(plain_page_line(c.text, 12, 20, b), c.line);
    }
}

}  // namespace
}  // namespace tv::plain
