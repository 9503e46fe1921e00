// The file window's engines called directly: slot reading, the room check,
// the convert stream and its part names, and driver code strings.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "host/editor_defaults.hpp"
#include "shared/console/console.hpp"
#include "shared/console/scripted_backend.hpp"
#include "window/convert.hpp"
#include "window/driver.hpp"
#include "window/viewer.hpp"

namespace tv {
namespace {

// A fresh block behind a scripted backend lets the room checks run on a whole Machine without a
// real screen or keyboard.
Machine machine() {
    return Machine(fresh_block(), std::make_unique<ScriptedBackend>(), nullptr, MachineSettings{}, nullptr);
}

TEST(WindowSlot, ReadsPlainAndDocumentLines) {
    struct Case {
        std::string line;
        WindowSlot slot;
    };
    // The literals are split after \xFE because a hex escape takes in every hex digit that follows
    // it. A line without \xFE is plain text and gets 1, 255, 0. Otherwise the text ends at the
    // first \xFE and each of the three numbers needs its own closing \xFE. Blanks and signs are
    // accepted, and 2.5 becomes 3.
    const Case cases[] = {
        {"plain text", {"plain text", {1, 255, 0}}},
        {"", {"", {1, 255, 0}}},
        {"doc\xFE" "10\xFE" "60\xFE" "2\xFE", {"doc", {10, 60, 2}}},
        {"doc\xFE" "10\xFE" "60\xFE" "2\xFE" "tail\xFE" "9", {"doc", {10, 60, 2}}},  // after the third number: ignored
        {"\xFE" " 5\xFE" "-3\xFE" "2.5\xFE", {"", {5, -3, 3}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(slot_from_line(c.line), c.slot);
    }
    // Refused with RunError: a third number that is not closed by \xFE, a number as large as
    // 99999, and a line of 40000 characters.
    for (const std::string& bad : {std::string("a\xFE" "1\xFE" "2"), std::string("a\xFE" "99999\xFE" "1\xFE" "1\xFE"),
                                  std::string(40000, 'x')}) {
        EXPECT_THROW(slot_from_line(bad), RunError);
    }
}

TEST(WindowSlot, LivesInTheScratchTables) {
    SharedBlock b;
    set_window_slot(b, 3, WindowSlot{"text", {4, 50, 7}});
    EXPECT_EQ(b.header_fields[3], "text");
    EXPECT_EQ(b.slot_attrs[3], 4);
    // The second attribute shares slot_attrs with the first, nine entries further on, one for each
    // window row: slot 3 uses entries 3 and 12.
    EXPECT_EQ(b.slot_attrs[12], 50);
    EXPECT_EQ(b.pair_code_differences[3], 7);
    EXPECT_EQ(window_slot(b, 3), (WindowSlot{"text", {4, 50, 7}}));
}

TEST(WindowRoom, AllowanceLessUseLessReserve) {
    Machine m = machine();
    m.block.free_space_base = 5000;
    // The baseline is taken before any text is added, so only growth after this point counts as
    // use.
    const long base = window_baseline(m);
    EXPECT_EQ(window_room(m, base), 5000 - 3050);
    // The room is 5000 - 3050 = 1950, so 1950 more characters bring it to exactly 0, which still
    // passes; one more makes it negative and fails.
    m.block.doc_lines[2] = std::string(1950, 'x');
    EXPECT_EQ(window_room(m, base), 0);
    EXPECT_TRUE(window_room_ok(m, base));
    m.block.doc_lines[2] += "x";
    EXPECT_FALSE(window_room_ok(m, base));
    m.block.doc_lines[2].clear();
    // With the text cleared there is room again, so only the line count decides: 1079 passes and
    // 1080 is full.
    m.block.last_line = 1079;
    EXPECT_TRUE(window_room_ok(m, base));
    m.block.last_line = 1080;
    EXPECT_FALSE(window_room_ok(m, base));
}

TEST(WindowSearch, CaseSignificantSubstring) {
    EXPECT_TRUE(line_matches("say hello", "hello"));
    EXPECT_FALSE(line_matches("SAY HELLO", "hello"));
    EXPECT_TRUE(line_matches("ab ab", "ab"));
    EXPECT_FALSE(line_matches("", "a"));
}

// ---- convert ----

struct Parts {
    // Outer index is the part, inner index the line within it.
    std::vector<std::vector<std::string>> lines;
    std::string open;  // the line being received
    // The callbacks hold this, so the Parts object must stay in place until the stream has been
    // converted.
    PartSink sink() {
        // Parts must be announced in order from 0, each before its first line, since the line-end
        // callback writes to lines.back().
        return PartSink{[this](int part) {
                            EXPECT_EQ(part, static_cast<int>(lines.size()));
                            EXPECT_TRUE(open.empty()) << "a part begun inside a line";
                            lines.emplace_back();
                        },
                        [this](std::string_view t) { open += t; },
                        [this] {
                            lines.back().push_back(open);
                            open.clear();
                        }};
    }
};

Parts convert(const std::string& bytes) {
    std::istringstream in(bytes);
    Parts p;
    convert_stream(in, p.sink());
    return p;
}

TEST(ConvertStream, RemovesEveryCharacterOutsidePrintables) {
    struct Case {
        std::string bytes;
        std::vector<std::string> lines;
    };
    // Only LF ends a line. CR is dropped like any other control character, so CR LF still counts
    // as one end. The NUL case passes its length because a C string would stop at the first NUL.
    const Case cases[] = {
        {"a\tb\x0c" "c\r\n", {"abc"}},
        {"\x01\x02\x1b\x7f\x80\xff\r\n", {""}},  // only control characters: an empty line
        {"one\ntwo\n", {"one", "two"}},
        {"no line end", {"no line end"}},    // the last line is kept
        {"cr\ronly\r", {"cronly"}},          // CR is no line end: removed
        {std::string("n\0u\0l\n", 6), {"nul"}},
        {"\n", {""}},
        {"~ and blank\n", {"~ and blank"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        const Parts p = convert(c.bytes);
        ASSERT_EQ(p.lines.size(), 1u);
        EXPECT_EQ(p.lines[0], c.lines);
    }
}

TEST(ConvertStream, EmptySourceFailsOnTheFirstRead) {
    std::istringstream in("");
    Parts p;
    // Caught by hand because the error number is checked too, not just the type.
    try {
        convert_stream(in, p.sink());
        FAIL() << "no error";
    } catch (const RunError& e) {
        EXPECT_EQ(e.number, 62);
    }
}

TEST(ConvertStream, SplitsAtTheLineAndCharacterLimits) {
    std::string many;
    for (int i = 0; i < 2500; ++i) many += "x\r\n";
    Parts p = convert(many);
    ASSERT_EQ(p.lines.size(), 3u);
    // The first part holds one line less than a later one: 1070, then 1071, leaving 359 of the
    // 2500.
    EXPECT_EQ(p.lines[0].size(), 1070u);
    EXPECT_EQ(p.lines[1].size(), 1071u);
    EXPECT_EQ(p.lines[2].size(), 2500u - 1070 - 1071);

    // 100-character lines: the 341st passes 34000 characters and opens part B.
    std::string wide;
    for (int i = 0; i < 700; ++i) wide += std::string(100, 'w') + "\n";
    p = convert(wide);
    ASSERT_EQ(p.lines.size(), 3u);
    // 340 lines of 100 characters reach 34000 exactly and still fit. The next part again takes one
    // more, 341, leaving 19 of the 700.
    EXPECT_EQ(p.lines[0].size(), 340u);
    EXPECT_EQ(p.lines[1].size(), 341u);
    EXPECT_EQ(p.lines[2].size(), 19u);
}

TEST(ConvertParts, LettersAfterZGoOnWithTwo) {
    EXPECT_EQ(part_letters(0), "A");
    EXPECT_EQ(part_letters(25), "Z");
    EXPECT_EQ(part_letters(26), "AA");
    EXPECT_EQ(part_letters(27), "AB");
    // There is no zero digit: 52 / 26 - 1 = 1 gives B, and the remainder 0 gives A.
    EXPECT_EQ(part_letters(26 + 26), "BA");
    SharedBlock b;
    EXPECT_EQ(data_drive(b), "C:");
    b.drive_flag = "X";
    EXPECT_EQ(data_drive(b), "B:");
}

// ---- driver ----

TEST(DriverCodes, CodeStringsBecomeCharacters) {
    struct Case {
        const char* item;
        std::string chars;
    };
    // Numbers are separated by dots and each gives one character. 0 becomes \xff, the same as 255,
    // and so does an empty place between two dots, but a dot at the end adds nothing.
    const Case cases[] = {
        {"27.0.1", std::string("\x1b\xff\x01", 3)},
        {"", ""},
        {"7", "\x07"},
        {"27.69", "\x1b" "E"},
        {"abc", "\xff"},          // no number: counts as 0
        {"27..1", std::string("\x1b\xff\x01", 3)},
        {"27.", "\x1b"},
        {" 12 ", "\x0c"},
        {"255", "\xff"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        EXPECT_EQ(decode_code_string(c.item), c.chars);
    }
    // The range is checked for each number, so 27.300 fails although 27 is valid.
    for (const char* bad : {"256", "-1", "27.300"}) EXPECT_THROW(decode_code_string(bad), RunError) << bad;
}

TEST(DriverCodes, InstallListsTheCharactersWithStrings) {
    SharedBlock b;
    // A stale value, to show that installing clears entries whose code string is not set.
    b.code_chars[3] = 99;
    DriverSetup d;
    d.code_strings[0] = "\x1b" "E";
    d.code_strings[14] = "\x1b" "D";
    d.printer_bytes = {1, 2, 3, 4};
    d.print_words = {0, 233, 235};
    d.printer_type = 2;
    install_driver(b, d, "1.QV");
    // An entry with a code string gets 225 plus its index, so entry 14 gets 239.
    EXPECT_EQ(b.code_chars[0], 225);
    EXPECT_EQ(b.code_chars[3], 0);
    EXPECT_EQ(b.code_chars[14], 239);
    // Taken from the character after the escape in code string 14.
    EXPECT_EQ(b.reverse_feed_code, 'D');
    EXPECT_EQ(b.driver_name, "1.QV");
    EXPECT_EQ(b.printer_bytes[3], 4);
    EXPECT_EQ(b.print_words[2], 235);

    // Printer type 0 keeps the reverse-feed code; a one-character string gives its own code.
    b.reverse_feed_code = 5;
    d.printer_type = 0;
    install_driver(b, d, "2.QV");
    EXPECT_EQ(b.reverse_feed_code, 5);
    d.printer_type = 1;
    d.code_strings[14] = "\x0a";
    install_driver(b, d, "2.QV");
    EXPECT_EQ(b.reverse_feed_code, 10);
    // The name must match exactly, capitals included; anything else gives no suffix.
    EXPECT_EQ(driver_suffix("DRIVER1"), "1.QV");
    EXPECT_EQ(driver_suffix("DRIVER2"), "2.QV");
    EXPECT_EQ(driver_suffix("DRIVER3"), std::nullopt);
    EXPECT_EQ(driver_suffix("driver1"), std::nullopt);
}

}  // namespace
}  // namespace tv
