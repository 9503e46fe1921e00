// The printer model on small streams: where each profile puts characters,
// what it skips, and that no stream at all can upset it.
#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "preview/printer_model.hpp"
#include "preview/text_preview.hpp"
#include "shared/base/escapes.hpp"

namespace tv::preview {
namespace {

using namespace std::string_literals;

// Feeds short byte streams to interpret under the daisy-wheel and dot-matrix profiles and compares
// the marks it returns with boxes worked out by hand. Positions start at 0, with 12 units to a
// base-pitch column and 8 to a line. The table tests reduce a Printout to Placed values so that a
// whole line is compared at once, while styles, skipped bytes, sheet breaks and profile choice are
// read from the Printout directly. Later tests run the example driver strings, random bytes and
// cut-off lines through the same call and check general rules instead of exact positions.
const Profile& daisy() { return *find_profile("daisy"); }
// find_profile gives null for a name it does not know, so this dereference holds only while
// "dotmatrix" stays a known name.
const Profile& dot() { return *find_profile("dotmatrix"); }

// Escape, 31, n: the width command.
std::string W(int n) { return "\x1B\x1F"s + static_cast<char>(n); }

// The parts of a mark that decide where and how wide it prints. Style is left out, so a table case
// that passes says nothing about bold, underline or italic.
struct Placed {
    char ch;
    int sheet, left, width, y;
    Face face;
    bool operator==(const Placed&) const = default;
};
// GoogleTest prints a failed comparison with this operator. It finds it by the argument's
// namespace, so it has to stay in the same one as Placed.
std::ostream& operator<<(std::ostream& o, const Placed& p) {
    return o << "'" << p.ch << "' sheet " << p.sheet << " box " << p.left << "+" << p.width << " y " << p.y
             << (p.face == Face::Proportional ? " proportional" : " fixed");
}

std::vector<Placed> placed(const Printout& p) {
    std::vector<Placed> out;
    // The cast to char lets a code above 127 compare equal to a literal such as '\x82'. The order
    // of the marks is kept, so the expected lists depend on it too.
    for (const Mark& m : p.marks) out.push_back({static_cast<char>(m.ch), m.sheet, m.left, m.width, m.y, m.face});
    return out;
}

constexpr Face F = Face::Fixed, P = Face::Proportional;

// A stream that holds a zero byte needs the s suffix on its literal; without it the string would
// end at that byte and the case would test less than it shows.
struct Case {
    const char* what;
    std::string stream;
    std::vector<Placed> expected;
};

// A letter is centred on the print point: at base pitch "a" at 0 fills -6 to 6. A width command n
// sets a motion of n - 1: W(5) and a blank move 4, then W(11) sets 10, so a proportional "a", 10
// wide, starts at 4 - 5 = -1 and "b" at 14 - 5 = 9. The blank that closes the proportional line
// end does not move the carriage. A form feed changes the sheet but not the column, hence "b" at
// 6.
TEST(PrinterModel, DaisyWheelPlacesEveryCharacter) {
    const std::vector<Case> cases = {
        {"base pitch, centred on the print point", "ab", {{'a', 0, -6, 12, 0, F}, {'b', 0, 6, 12, 0, F}}},
        {"blanks move the carriage a column", "  a", {{'a', 0, 18, 12, 0, F}}},
        {"carriage return and line feed", "a\r\nb", {{'a', 0, -6, 12, 0, F}, {'b', 0, -6, 12, 8, F}}},
        // The proportional output's "ab": half of a before it, then the move
        // from the middle of a to the middle of b.
        {"width commands: proportional, centred, as wide as the table says", W(5) + " " + W(11) + "ab",
         {{'a', 0, -1, 10, 0, P}, {'b', 0, 9, 10, 0, P}}},
        {"motion 0 and 1 do not move", W(0) + "ab" + W(1) + "c", {{'a', 0, -5, 10, 0, P}, {'b', 0, -5, 10, 0, P}, {'c', 0, -5, 10, 0, P}}},
        {"the carriage return brings the base pitch back", W(30) + "a\rbc",
         {{'a', 0, -5, 10, 0, P}, {'b', 0, -6, 12, 0, F}, {'c', 0, 6, 12, 0, F}}},
        {"the proportional line end sets no motion", W(5) + " a\x1F\x1B\x00 b"s, {{'a', 0, -1, 10, 0, P}, {'b', 0, 3, 10, 0, P}}},
        {"half a line down and up", "a\x1BUb\x1B" "Dc", {{'a', 0, -6, 12, 0, F}, {'b', 0, 6, 12, 4, F}, {'c', 0, 18, 12, 0, F}}},
        {"reverse feeds move the paper back", "\n\n\x1B" "D\x1B" "Da", {{'a', 0, -6, 12, 8, F}}},
        {"backspace: an overstrike", "a\b_", {{'a', 0, -6, 12, 0, F}, {'_', 0, -6, 12, 0, F}}},
        {"a form feed starts the next sheet", "a\fb", {{'a', 0, -6, 12, 0, F}, {'b', 1, 6, 12, 0, F}}},
        {"the paper never goes above the first sheet", "\x1B" "D\x1B" "Da", {{'a', 0, -6, 12, 0, F}}},
        {"code page 437 characters print", "\x82", {{'\x82', 0, -6, 12, 0, F}}},
        {"the printer check, stop mark and passed-through marks take no room", "\0a\x14\x18\x7F" "b"s,
         {{'a', 0, -6, 12, 0, F}, {'b', 0, 6, 12, 0, F}}},
    };
    for (const Case& c : cases) {
        const Printout p = interpret(c.stream, daisy());
        EXPECT_EQ(placed(p), c.expected) << c.what;
        // A byte dropped as unknown could still leave the right boxes, so the count is checked as
        // well.
        EXPECT_EQ(p.skipped, 0) << c.what;
    }
}

// Here a letter's box begins at the print point. The spacing byte counts by its low seven bits in
// 1/72 inch: \x86 is 6, half a line or 4 units, and \x8C is 12, a full 8. It takes effect at
// escape 2, so the lines fall at 0, 4, 12 and 20. In the microspaced case "a" ends at 12, the
// blank moves 16 - 1 = 15, and "b" starts at 27.
TEST(PrinterModel, DotMatrixPitchesSpacingAndPrefix) {
    const std::vector<Case> cases = {
        {"pica from the print point to the right", "ab", {{'a', 0, 0, 12, 0, F}, {'b', 0, 12, 12, 0, F}}},
        {"elite and back", "\x1BMab\x1BPc", {{'a', 0, 0, 10, 0, F}, {'b', 0, 10, 10, 0, F}, {'c', 0, 20, 12, 0, F}}},
        {"condensed", "\x0F" "ab\x12" "c", {{'a', 0, 0, 7, 0, F}, {'b', 0, 7, 7, 0, F}, {'c', 0, 14, 12, 0, F}}},
        {"expanded until the line feed", "\x0E" "ab\r\nc", {{'a', 0, 0, 24, 0, F}, {'b', 0, 24, 24, 0, F}, {'c', 0, 0, 12, 8, F}}},
        {"half-line spacing, then normal again", "a\x1B" "A\x86\x1B" "2\r\nb\x1B" "A\x8C\x1B" "2\r\nc\r\nd",
         {{'a', 0, 0, 12, 0, F}, {'b', 0, 0, 12, 4, F}, {'c', 0, 0, 12, 12, F}, {'d', 0, 0, 12, 20, F}}},
        {"spacing waits for its command", "\x1B" "A\x86\r\na", {{'a', 0, 0, 12, 8, F}}},
        {"microspaced blank", "a\x1B\x1F\x10 \x1B\x1F\x0D" "b", {{'a', 0, 0, 12, 0, F}, {'b', 0, 27, 12, 0, F}}},
        {"styles take no room", "\x1B" "Ea\x1B" "F\x1B" "4b\x1B" "5", {{'a', 0, 0, 12, 0, F}, {'b', 0, 12, 12, 0, F}}},
    };
    for (const Case& c : cases) {
        const Printout p = interpret(c.stream, dot());
        EXPECT_EQ(placed(p), c.expected) << c.what;
        EXPECT_EQ(p.skipped, 0) << c.what;
    }
    // Another command prefix.
    ModelOptions o;
    o.command_prefix = '@';
    // With @ as prefix, @M gives "a" 10 units and @P gives "b" 12. The escape is then an unknown
    // byte, so the M after it prints as a letter at 22 and pushes "c" to 34.
    const Printout p = interpret("@Ma@Pb\x1BMc", dot(), o);
    EXPECT_EQ(placed(p), (std::vector<Placed>{{'a', 0, 0, 10, 0, F}, {'b', 0, 10, 12, 0, F}, {'M', 0, 22, 12, 0, F}, {'c', 0, 34, 12, 0, F}}));
    EXPECT_EQ(p.skipped, 1);  // the escape, which this printer does not take as a prefix
}

// Each printer has two commands that give bold. On the dot-matrix printer both are switched on,
// and both are switched off before "c" is expected plain.
TEST(PrinterModel, StylesFollowTheCommands) {
    const Printout d = interpret("\x1BOa\x1B&b\x1B" "Ec\x1BRd\x1BWe", daisy());
    ASSERT_EQ(d.marks.size(), 5u);
    const std::vector<uint8_t> daisy_styles = {bold, plain, underline, plain, bold};
    for (std::size_t k = 0; k < 5; ++k) EXPECT_EQ(d.marks[k].style, daisy_styles[k]) << k;
    const Printout m = interpret("\x1B" "Ea\x1B" "Gb\x1B" "F\x1B" "Hc\x1B" "4d", dot());
    const std::vector<uint8_t> dot_styles = {bold, bold, plain, italic};
    ASSERT_EQ(m.marks.size(), 4u);
    for (std::size_t k = 0; k < 4; ++k) EXPECT_EQ(m.marks[k].style, dot_styles[k]) << k;
}

TEST(PrinterModel, UnknownBytesAreSkippedAndCounted) {
    const Printout p = interpret("a\x09" "b\x1B" "Zc\x1B", daisy());
    EXPECT_EQ(placed(p), (std::vector<Placed>{{'a', 0, -6, 12, 0, F}, {'b', 0, 6, 12, 0, F}, {'c', 0, 18, 12, 0, F}}));
    // The four are the tab at 1, the escape and Z at 3 and 4, and the last escape at 6. Both bytes
    // of an unknown command count, and none moves the carriage: "c" stands right after "b".
    EXPECT_EQ(p.skipped, 4);
    ASSERT_EQ(p.first_skips.size(), 4u);
    EXPECT_EQ(p.first_skips[0].offset, 1u);
    EXPECT_EQ(p.first_skips[0].byte, 9);
    EXPECT_EQ(p.first_skips[1].offset, 3u);
    EXPECT_EQ(p.first_skips[3].offset, 6u);  // the escape the stream ends with
    // An unfinished width command at the end.
    EXPECT_EQ(interpret("a\x1B\x1F", daisy()).skipped, 2);
}

TEST(PrinterModel, PassedThroughControlCharactersAndEmptySetUpBytesTakeNoRoom) {
    // The document's printer control characters, the set-up bytes a driver
    // left 0 (escape, 0) and, on the dot-matrix printer, the proportional
    // line end: "a" and "b" stand side by side with nothing skipped.
    const std::string between[] = {"\x01\x02\x03\x04\x05\x07\x0B", "\x10\x11\x13\x15\x16\x17\x19\x1A", "\x1C\x1D\x1E\x7F",
                                   "\x1B" + std::string(1, '\0'), "\x1F"};
    for (const Profile* profile : {&daisy(), &dot()}) {
        for (const std::string& codes : between) {
            const Printout p = interpret("a" + codes + "b", *profile);
            EXPECT_EQ(p.skipped, 0) << profile->name << " " << codes.size();
            ASSERT_EQ(p.marks.size(), 2u);
            // The distance is compared, not the position, because the two profiles place a
            // letter's box differently around the print point.
            EXPECT_EQ(p.marks[1].x - p.marks[0].x, 12) << profile->name;
        }
    }
    const Printout line_end = interpret("ab\x1F\x1B" + std::string(1, '\0') + " \r\n", dot());
    EXPECT_EQ(line_end.skipped, 0);
}

TEST(PrinterModel, SheetsFollowTheFormLength) {
    ModelOptions o;
    // Three lines make a sheet of 24 units, so the third line feed puts "b" at the top of sheet 1.
    // The three feeds after "b" reach a further sheet, but nothing is printed there and the count
    // stays 2.
    o.form_length = 3 * line_feed;
    const Printout p = interpret("a\r\n\r\n\r\nb\r\n\r\n\r\n", daisy(), o);
    EXPECT_EQ(p.sheets, 2);
    ASSERT_EQ(p.sheet(0).size(), 1u);
    ASSERT_EQ(p.sheet(1).size(), 1u);
    EXPECT_EQ(p.sheet(1)[0].y, 0);
    EXPECT_TRUE(p.sheet(2).empty());
    // A reverse feed back over the top of a sheet prints on the sheet before.
    const Printout back = interpret("\r\n\r\n\r\n\x1B" "D\x1B" "Da", daisy(), o);
    // Three feeds reach 24, the top of sheet 1; two half-line reverse feeds go back 8 to 16, which
    // is the third line of sheet 0.
    ASSERT_EQ(back.marks.size(), 1u);
    EXPECT_EQ(back.marks[0].sheet, 0);
    EXPECT_EQ(back.marks[0].y, 2 * line_feed);
    EXPECT_EQ(interpret("", daisy()).sheets, 0);
}

TEST(PrinterModel, ProfileDetection) {
    const struct {
        std::string stream;
        std::optional<int> installed;
        std::string_view profile;
    } cases[] = {
        // An installed driver names the printer, whatever the stream holds.
        {"\x1F\x1B\x00 \r\n"s, 0, "dotmatrix"},
        {"\x1B" "A\x8C\x1B" "2", 2, "daisy"},
        {"plain text\r\n", 0, "dotmatrix"},
        {"plain text\r\n", 2, "daisy"},
        // Without one, the stream's own commands.
        {"\x1F\x1B\x00 \r\n"s, std::nullopt, "daisy"},
        {"\x1B" "A\x8C\x1B" "2", std::nullopt, "dotmatrix"},
        {"text\x0F" "small", std::nullopt, "dotmatrix"},
        {"plain text\r\n", std::nullopt, "daisy"},
        // A width command of motion 27 (escape, 31, escape) is no proportional line end.
        {"\x1B\x1F\x1B" "a\x1B" "A\x86\x1B" "2\r\n", std::nullopt, "dotmatrix"},
    };
    for (const auto& c : cases) EXPECT_EQ(detect_profile(c.stream, c.installed).name, c.profile) << format_byte_escapes(c.stream);
    // The addresses are compared: a driver name or another letter case must lead to the same
    // profile object, not to a copy.
    EXPECT_EQ(find_profile("DRIVER2"), &dot());
    EXPECT_EQ(find_profile("Daisy"), &daisy());
    EXPECT_EQ(find_profile("laser"), nullptr);
}

// The strings of the example driver files, in the order of the file: each
// must be a command its profile knows.
std::vector<std::string> driver_strings(const std::string& file) {
    // Binary mode keeps the carriage returns, which are taken off below. A file that cannot be
    // opened gives an empty list.
    std::ifstream in(file, std::ios::binary);
    std::vector<std::string> out;
    int items = 0;
    // The limit counts lines read, not strings kept: an empty entry is passed over by continue but
    // still uses up one of the 22.
    for (std::string line; items < 22 && std::getline(in, line); ++items) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line == "\"\"" || line.empty()) continue;
        std::string bytes;
        std::stringstream codes(line);
        // A line holds decimal byte values parted by dots, so 27.79 becomes the two bytes escape
        // and O. std::stoi throws on a part that is not a number, which fails the test.
        for (std::string code; std::getline(codes, code, '.');) bytes += static_cast<char>(std::stoi(code));
        out.push_back(bytes);
    }
    return out;
}

TEST(PrinterModel, ProfilesKnowTheirDriverFiles) {
    for (const auto& [file, profile] : {std::pair{"DRIVER1.QV", &daisy()}, std::pair{"DRIVER2.QV", &dot()}}) {
        const std::string path = std::string(TV_SOURCE_DIR) + "/examples/drivers/" + file;
        if (!std::ifstream(path)) {
            // The skip leaves the whole test, so if the first file is absent the second is not
            // tried either.
            GTEST_SKIP() << path << " is not there yet";
        }
        const auto strings = driver_strings(path);
        EXPECT_FALSE(strings.empty()) << file;
        for (const std::string& s : strings) {
            const Printout p = interpret("a" + s + "b", *profile);
            EXPECT_EQ(p.skipped, 0) << file << ": a string of " << s.size() << " bytes, first " << int(uint8_t(s[0]));
            // Two marks, "a" and "b", mean the driver string itself printed nothing; a command
            // read too short would leave a letter behind as a third mark.
            EXPECT_EQ(p.marks.size(), 2u) << file;
        }
    }
}

// Any stream ends in a clean printout: marks in sheet order, inside their
// sheets, every skipped byte counted once.
void check_clean(const Printout& p, std::size_t stream_size) {
    for (std::size_t k = 0; k < p.marks.size(); ++k) {
        const Mark& m = p.marks[k];
        ASSERT_GE(m.sheet, 0);
        ASSERT_LT(m.sheet, p.sheets);
        ASSERT_GE(m.y, 0);
        ASSERT_LT(m.y, p.form_length);
        if (k) {
            // A reverse feed can print on an earlier sheet after a later one has been started, so
            // this order does not simply follow from the order of the stream.
            ASSERT_LE(p.marks[k - 1].sheet, m.sheet);
        }
    }
    // A byte ends as at most one mark or one skip. Blanks, feeds and known commands are neither,
    // so the sum may fall short of the stream's size but not pass it.
    ASSERT_LE(static_cast<std::size_t>(p.skipped) + p.marks.size(), stream_size);
}

TEST(PrinterModel, RandomAndCutStreamsEndCleanly) {
    // The fixed seed gives the same streams on each run, so a failure can be repeated.
    std::mt19937 rng(20261224);
    for (int round = 0; round < 400; ++round) {
        std::string s(rng() % 600, '\0');
        // Mostly commands and controls, so that the state machine is exercised.
        for (char& c : s) c = static_cast<char>(rng() % 3 == 0 ? static_cast<unsigned char>("\x1B\x1F\r\n\f\b\x0E\x0F" "AD2MPU"[rng() % 14]) : rng() % 256);
        for (const Profile* p : {&daisy(), &dot()}) {
            ModelOptions o;
            // Lengths run from 1 to 600 and are never 0. Below 8 a single line feed crosses one or
            // more whole sheets.
            o.form_length = 1 + static_cast<int>(rng() % 600);
            const Printout out = interpret(s, *p, o);
            check_clean(out, s.size());
            (void)text_preview(out, 0, std::min(out.sheets, 3) - 1);
        }
    }
    // Every cut of a real proportional line.
    const std::string line = W(13) + "         " + W(5) + " " + W(11) + "a" + W(16) + " " + W(9) + "i\x1F\x1B\x00 \r\n"s;
    // The cuts run from the empty string to the full line, so the stream also ends inside width
    // commands and inside the proportional line end.
    for (std::size_t n = 0; n <= line.size(); ++n)
        for (const Profile* p : {&daisy(), &dot()}) check_clean(interpret(line.substr(0, n), *p), n);
}

}  // namespace
}  // namespace tv::preview
