// Proportional output: width commands, justification with the gap table,
// table cells, embedded printer commands, translation and the microspace
// method of printer type 3.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/editor_defaults.hpp"
#include "print/line_output.hpp"
#include "print/translate.hpp"
#include "print_bytes.hpp"

namespace tv {
namespace {

using print_test::W;

// A driver lists characters 225 to 246 as the printer codes 0 to 21.
SharedBlock with_printer_codes(SharedBlock b) {
    for (std::size_t k = 0; k < b.code_chars.size(); ++k) b.code_chars[k] = static_cast<int16_t>(225 + k);
    return b;
}

struct Rig {
    SharedBlock b = with_printer_codes(fresh_block());
    BufferPrinterPort port;
    int wheel_stops = 0;
    PrinterLineOutput out{b, port, [this] { ++wheel_stops; }};

    std::string line(const std::string& text, int length, LineFacts facts = {}, JustifyModes modes = {}) {
        port.clear();
        out.proportional().proportional_line(text, length, facts, modes);
        return port.bytes();
    }
    std::vector<int> gaps() const {
        std::vector<int> g;
        for (const HalfUnits h : const_cast<Rig*>(this)->out.proportional().gap_extras()) g.push_back(h.value);
        return g;
    }
};

TEST(Proportional, UnjustifiedTextMovesFromMiddleToMiddle) {
    Rig r;
    // "ab": half of a first, then a with a + b + 1, then b alone.
    EXPECT_EQ(r.line("ab", 60), W(5) + " " + W(11) + "a" + "b");
    // A word gap in an unjustified line: next width + 0 extra + 6.
    EXPECT_EQ(r.line("a i", 60), W(5) + " " + W(11) + "a" + W(9) + " " + "i");
    // An empty text prints two blanks.
    EXPECT_EQ(r.line("", 60), W(5) + " " + W(11) + " " + " ");
}

TEST(Proportional, WhenALineIsStretched) {
    const struct {
        const char* name;
        std::string text;
        int length;
        LineFacts facts;
        JustifyModes modes;
        bool stretched;
    } cases[] = {
        {"ordinary line", "a i a", 5, {}, {}, true},
        {"exactly as wide as its line", "a a#i", 4, {}, {}, false},
        {"last line of a paragraph", "a i a", 5, {true, {}, 1}, {}, false},
        {"under a third of the line", "a i a", 16, {}, {}, false},
        {"justify-all stretches paragraph ends", "a i a ", 6, {true, {}, 1}, {true, false}, true},
        {"right alignment stretches short lines", "a i a", 16, {}, {false, true}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Rig r;
        r.line(c.text, c.length, c.facts, c.modes);
        EXPECT_EQ(!r.gaps().empty(), c.stretched);
    }
}

TEST(Proportional, GapTable) {
    const struct {
        const char* name;
        std::string text;
        int length;
        JustifyModes modes;
        std::vector<int> gaps;
    } cases[] = {
        // 7 units short, 6 gaps: 14 half units, 2 each, the 2 left over to gaps 3 and 4.
        {"rest to the middle gaps", "a i i i i i i", 10, {}, {2, 2, 3, 3, 2, 2}},
        // Two gaps, 7 units: 7 half units each.
        {"even share", "a i a", 5, {}, {7, 7}},
        // 1 unit short with 5 gaps: too little for every gap, so the leftmost two take it.
        {"fewer half units than gaps", "a a a a a i", 9, {}, {1, 1}},
        // 14 half units over 3 gaps: the rest goes to gaps 1.5 and 2.5, halves rounded up.
        {"rest with a half", "a i i i", 6, {}, {4, 5, 5}},
        // Justify-all leaves the blank before the paragraph mark alone.
        {"justify-all uses one gap less", "a i a \x14", 6, {true, false}, {8, 8}},
        // After a fixed blank only the blanks after the next word stretch.
        {"fixed blank keeps the label", "a i\xAF" "a i a", 9, {}, {13, 13}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Rig r;
        r.line(c.text, c.length, {}, c.modes);
        EXPECT_EQ(r.gaps(), c.gaps);
    }
}

TEST(Proportional, JustifiedBytes) {
    Rig r;
    // "a i a" to 5 columns: each gap gets 7 half units on top of next width + 6.
    EXPECT_EQ(r.line("a i a", 5), W(5) + " " + W(11) + "a" + W(3 + 7 + 6) + " " + W(9) + "i" + W(5 + 7 + 6) + " " + "a");
}

TEST(Proportional, AccentedLettersMoveTheCarriageByTheirBaseLetter) {
    Rig r;
    // "Müller": every letter gets the motion to the next one, the ü as a u
    // (before, the ü measured 0 and the "M" moved straight to the first "l").
    EXPECT_EQ(r.line("M\x81ller", 60), W(8) + " " + W(8 + 5 + 1) + "M" + W(5 + 3 + 1) + "\x81" + W(3 + 3 + 1) + "l" +
                                           W(3 + 5 + 1) + "l" + W(5 + 4 + 1) + "e" + "r");
    // Lines with accents go out as the same lines without them, the letters
    // aside: unjustified, justified, centred and right-aligned alike.
    const struct {
        std::string accented, plain;
        int length;
        JustifyModes modes;
    } cases[] = {
        {"Cr\x8Ame br\x96l\x82" "e", "Creme brulee", 60, {}},
        {"Cr\x8Ame br\x96l\x82" "e and M\x81ller's \x85 la carte", "Creme brulee and Muller's a la carte", 34, {}},
        {"\x8E\x90\x99\x9A \xA4" "a\xA5" "o \x87\x80 \x91\x92", "AEOU naNo cC mM", 30, {}},
        {"se\xA4" "or \xA8qu\x82?", "senor ?que?", 20, {false, true}},
    };
    // The motions of a stream (each escape, 31, n) and the bytes printed between them.
    const auto split = [](const std::string& bytes) {
        std::pair<std::vector<int>, std::string> out;
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            if (bytes[i] == '\x1B' && i + 2 < bytes.size() && bytes[i + 1] == '\x1F') {
                out.first.push_back(static_cast<uint8_t>(bytes[i + 2]));
                i += 2;
            } else {
                out.second += bytes[i];
            }
        }
        return out;
    };
    for (const auto& c : cases) {
        const auto plain = split(r.line(c.plain, c.length, {}, c.modes));
        const std::vector<int> plain_gaps = r.gaps();
        const auto accented = split(r.line(c.accented, c.length, {}, c.modes));
        EXPECT_EQ(accented.first, plain.first) << c.plain;
        EXPECT_EQ(r.gaps(), plain_gaps) << c.plain;
        EXPECT_EQ(plain.second.substr(plain.second.size() - c.plain.size()), c.plain);
        EXPECT_EQ(accented.second, plain.second.substr(0, plain.second.size() - c.plain.size()) + c.accented) << c.plain;
    }
}

TEST(Proportional, CentredLineGivesItsRestToTheFirstBlank) {
    Rig r;
    EXPECT_EQ(r.line("  ab", 60, {true, HalfUnits(7), 1}),
              W(5) + " " + W(5 + 7 + 6) + " " + W(5 + 6) + " " + W(11) + "a" + "b");
}

TEST(Proportional, EmbeddedPrinterCommand) {
    Rig r;
    // Escape and its letter are sent without motion; then the motion to the
    // two printable characters after it.
    EXPECT_EQ(r.line("a\x1B" "Eb", 60), W(5) + " " + W(5 + 5 + 1) + "a" + W(0) + "\x1B" "E" + W(5 + 0 + 1) + "b");
    // At the very start the half move of the first character comes first; a
    // command below 32 takes the byte after it too.
    EXPECT_EQ(r.line("\x1B\x1F\x05" "ab", 60), W(5) + " " + W(0) + "\x1B\x1F\x05" + W(5 + 5 + 1) + W(11) + "a" + "b");
}

TEST(Proportional, TranslationOfControlCharactersAndPrinterCodes) {
    Rig r;
    r.b.control_print_codes[1] = 'x';             // character 2 prints as "x"
    r.b.code_strings[0] = "\x1B" "E";             // character 225 switches bold on
    std::size_t pos = 2;
    EXPECT_EQ(translate("\x02\xE1" "ab\xE2", r.b, &pos), "x\x1B" "Eab");
    EXPECT_EQ(pos, 3u);  // the "a" moved one place right
    r.b.code_chars[3] = 0;  // 228 no longer listed: sent as it is
    EXPECT_EQ(translate("\xE4", r.b), "\xE4");
}

// The check made line after line answers as translates() does: plain lines
// and lines with a control character or a listed code, a control code that
// is itself a plain letter, and code lists that change between two lines.
TEST(Proportional, TheLineByLineTranslationCheckFollowsTheBlock) {
    SharedBlock b = with_printer_codes(fresh_block());
    TranslationCheck check;
    const std::vector<std::string> texts = {"",
                                            "plain words of a line, 32 to 126 ~",
                                            "a longer plain line that runs past several words of eight",
                                            "seven b",
                                            std::string("ends with a control character ") + '',
                                            " at the start",
                                            "a printer code á inside",
                                            "ä",
                                            "an unlisted ú high byte",
                                            " delete",
                                            "with a letter a in it"};
    const auto agree = [&](const char* state) {
        for (const auto& t : texts) EXPECT_EQ(check.translates(t, b), translates(t, b)) << state << ": [" << t << "]";
    };
    agree("driver codes");
    b.control_codes[2] = 'a';  // a plain letter that prints as something else
    agree("a letter among the control codes");
    b.control_codes[2] = 3;
    b.code_chars[3] = 0;  // 228 no longer listed
    agree("228 unlisted");
    b.code_chars[5] = 250;
    agree("250 listed");
}

TEST(Proportional, PrinterCodeBeforeTheFirstGapKeepsTheStretchOnTheRightBlanks) {
    Rig r;
    r.b.code_strings[0] = "\x1B" "E\x1B" "F";
    // The label "a b" before the fixed blank keeps its spacing; 9 units go
    // to the two blanks after "c", however far the codes in front expand.
    const std::string bytes = r.line("\xE1" "a b\xAF" "c d e", 9);
    const std::string tail = W(11) + " " + W(11) + "c" + W(5 + 9 + 6) + " " + W(11) + "d" + W(5 + 9 + 6) + " " + "e";
    ASSERT_GE(bytes.size(), tail.size());
    EXPECT_EQ(bytes.substr(bytes.size() - tail.size()), tail);
}

TEST(Proportional, VeryWideGapIsCappedAtTheLargestMotion) {
    Rig r;
    // One gap 300 units short would need a motion of 600 + ...: the printer gets 255.
    const std::string text = "aaaaaaaaaaaaaaaaaaaaaaaaaaaaa a";
    const std::string bytes = r.line(text, 75);
    EXPECT_NE(bytes.find(W(255) + " "), std::string::npos);
}

TEST(Proportional, TableLine) {
    Rig r;
    // Three cells in 60 columns: (60 - 9 + 3) / 3 = 18 columns each.
    r.port.clear();
    r.out.proportional().table_line("a b\xB3 c\xB3 d", 60, 10, {});
    const int gap = 2 * (18 * 6 - 15);  // "a b" stretched to 108 units
    const std::string cell1 = W(5) + " " + W(11) + "a" + W(5 + gap + 6) + " " + W(11) + "b" + W(11) + " " + " ";
    const std::string cell_c = W(5) + " " + W(11) + "c" + W(11) + " " + " ";
    const std::string cell_d = W(5) + " " + W(11) + "d" + W(11) + " " + " ";
    EXPECT_EQ(r.port.bytes(), cell1 + cell_c + cell_d);
}

TEST(Proportional, TableCellEndingAParagraphStaysLeftAligned) {
    Rig r;
    r.port.clear();
    // "ab" + paragraph mark in an 18-column cell: the mark becomes a fixed
    // blank and (108 - 15) / 5 = 18 blanks fill the cell.
    r.out.proportional().table_line("ab\x14\xB3", 60 - 2 * 21, 10, {});
    // One cell of (18 - 3 + 3) / 1 = 18 columns.
    const std::string sent = r.port.bytes();
    const std::string expected = W(5) + " " + W(11) + "a" + W(11) + "b" + W(11) + " " +
                                 print_test::times(W(11) + " ", 18) + W(11) + " " + " ";
    EXPECT_EQ(sent, expected);
}

TEST(Proportional, Type3PrinterMicrospacesAndPrintsInFixedPitch) {
    Rig r;
    r.b.printer_type = 3;
    r.b.command_prefix = "\x1B";
    // 13 half units a gap: pieces of 9 and 4, each behind the prefix.
    EXPECT_EQ(r.line("a i a", 6, {false, {}, 10}), std::string(9, ' ') + "a\x1B\x09\x1B\x04 i\x1B\x09\x1B\x04 a");
    // The text is translated, the microspace counts are not: character 2
    // prints as "x" here, a count of 2 stays 2.
    r.b.control_print_codes[1] = 'x';
    EXPECT_EQ(r.line("\x02" "a i a a", 6, {false, {}, 10}), std::string(9, ' ') + "xa\x1B\x02 i\x1B\x02 a\x1B\x02 a");
    r.b.control_print_codes[1] = 2;
    // A line that is not stretched goes out in fixed pitch as well, without width commands.
    EXPECT_EQ(r.line("a i", 60, {false, {}, 10}), std::string(9, ' ') + "a i");
    EXPECT_EQ(r.line("last a", 6, {true, {}, 5}), std::string(4, ' ') + "last a");
    // The line start sends nothing for this printer.
    r.port.clear();
    r.out.proportional().line_start(10, OutputMode::Proportional);
    EXPECT_EQ(r.port.bytes(), "");
}

TEST(Proportional, LineStartAndLineEnds) {
    Rig r;
    r.out.proportional().line_start(10, OutputMode::Proportional);
    EXPECT_EQ(r.port.bytes(), W(13) + std::string(9, ' '));
    r.port.clear();
    r.out.line_end(OutputMode::Proportional);
    r.out.line_end(OutputMode::Fixed);
    EXPECT_EQ(r.port.bytes(), print_test::prop_end + "\r\n");
}

TEST(Proportional, SetupLine) {
    Rig r;
    r.out.setup_line({});
    EXPECT_EQ(r.port.bytes(), W(13) + std::string(9, ' ') + W(5) + " " + print_test::times(W(11) + " ", 59) + " ");
}

TEST(FixedPitch, ColumnBlanksAndWheelExchange) {
    Rig r;
    r.b.code_chars[12] = 0;  // 237 stands for no printer string here
    r.out.text_line(OutputMode::Fixed, PrintLine{"ab\xB3" "c\xED" "de", false, 4, 60, {}, {}});
    EXPECT_EQ(r.port.bytes(), "   ab c" "de");
    EXPECT_EQ(r.wheel_stops, 1);
}

}  // namespace
}  // namespace tv
