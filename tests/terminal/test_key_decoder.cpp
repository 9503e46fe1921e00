#include "terminal/key_decoder.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "shared/base/keys.hpp"

namespace tv {
namespace {

using Keys = std::vector<std::string>;

Keys drain(KeyDecoder& d) {
    Keys out;
    while (auto k = d.pop_key()) out.push_back(*k);
    return out;
}

Keys decode(std::string_view bytes) {
    KeyDecoder d;
    d.feed(bytes);
    return drain(d);
}

std::string ext(int scan) { return key::extended(scan); }
std::string byte(int b) { return std::string(1, static_cast<char>(b)); }

struct Case {
    std::string_view bytes;
    std::string key;
};

const std::vector<Case>& extended_keys() {
    static const std::vector<Case> cases = {
        {"\x1b[A", ext(72)},    {"\x1bOA", ext(72)},    {"\x1b[B", ext(80)},    {"\x1bOB", ext(80)},
        {"\x1b[D", ext(75)},    {"\x1bOD", ext(75)},    {"\x1b[C", ext(77)},    {"\x1bOC", ext(77)},
        {"\x1b[H", ext(71)},    {"\x1b[1~", ext(71)},   {"\x1b[7~", ext(71)},   {"\x1bOH", ext(71)},
        {"\x1b[F", ext(79)},    {"\x1b[4~", ext(79)},   {"\x1b[8~", ext(79)},   {"\x1bOF", ext(79)},
        {"\x1b[5~", ext(73)},   {"\x1b[6~", ext(81)},   {"\x1b[2~", ext(82)},   {"\x1b[3~", ext(83)},
        {"\x1bOP", ext(59)},    {"\x1bOQ", ext(60)},    {"\x1bOR", ext(61)},    {"\x1bOS", ext(62)},
        {"\x1b[11~", ext(59)},  {"\x1b[12~", ext(60)},  {"\x1b[13~", ext(61)},  {"\x1b[14~", ext(62)},
        {"\x1b[15~", ext(63)},  {"\x1b[17~", ext(64)},  {"\x1b[18~", ext(65)},  {"\x1b[19~", ext(66)},
        {"\x1b[20~", ext(67)},  {"\x1b[21~", ext(68)},  {"\x1b[[A", ext(59)},   {"\x1b[[E", ext(63)},
        // With Shift, Alt or Ctrl held: the plain key.
        {"\x1b[1;5A", ext(72)}, {"\x1b[1;2D", ext(75)}, {"\x1b[1;3H", ext(71)}, {"\x1b[1;5F", ext(79)},
        {"\x1b[3;5~", ext(83)}, {"\x1b[5;2~", ext(73)}, {"\x1b[1;2P", ext(59)}, {"\x1b[15;5~", ext(63)},
        {"\x1b[21;2~", ext(68)}, {"\x1bO5S", ext(62)},
    };
    return cases;
}

TEST(KeyDecoder, EscapeSequencesGiveExtendedKeys) {
    for (const Case& c : extended_keys()) EXPECT_EQ(decode(c.bytes), Keys{c.key}) << testing::PrintToString(c.bytes);
}

// Sequences from terminfo come before the built-in table, also cut across reads.
TEST(KeyDecoder, TerminalsOwnSequences) {
    KeyDecoder d;
    d.add_sequence("\x1b[Z9", 59);   // not CSI-shaped: the table alone would take ESC [ Z
    d.add_sequence("\x1bOw", 79);
    d.add_sequence("\x01", 72);      // not an escape sequence: ignored, Ctrl-A stays a key
    d.feed("\x1b[Z9\x1bOw\x01\x1b[A");
    EXPECT_EQ(drain(d), (Keys{ext(59), ext(79), byte(1), ext(72)}));
    d.feed("\x1b[Z");
    EXPECT_EQ(drain(d), Keys{});
    d.feed("9");
    EXPECT_EQ(drain(d), Keys{ext(59)});
}

TEST(KeyDecoder, SequenceCutAcrossReadsIsCompleted) {
    for (const Case& c : extended_keys()) {
        for (std::size_t cut = 1; cut < c.bytes.size(); ++cut) {
            KeyDecoder d;
            d.feed(c.bytes.substr(0, cut));
            EXPECT_TRUE(drain(d).empty());
            EXPECT_TRUE(d.has_pending());
            d.feed(c.bytes.substr(cut));
            EXPECT_EQ(drain(d), Keys{c.key}) << testing::PrintToString(c.bytes) << " cut at " << cut;
            EXPECT_FALSE(d.has_pending());
        }
    }
}

TEST(KeyDecoder, OrdinaryBytes) {
    const std::vector<Case> cases = {
        {"a", "a"},         {"\x7f", byte(8)}, {"\x08", byte(8)}, {"\r", byte(13)},
        {"\n", byte(10)},   {"\t", byte(9)},   {"\x0e", byte(14)}, {"\x1a", byte(26)},
        {"<", "<"},         {"~", "~"},
    };
    for (const Case& c : cases) EXPECT_EQ(decode(c.bytes), Keys{c.key}) << testing::PrintToString(c.bytes);
    EXPECT_EQ(decode(std::string_view("\0x", 2)), Keys{"x"}) << "a NUL byte is no key";
    EXPECT_EQ(decode("ab\x1b[Ac"), (Keys{"a", "b", ext(72), "c"}));
}

TEST(KeyDecoder, Utf8CharactersBecomeTheirCodePage437Byte) {
    const std::vector<Case> cases = {
        {"\xc3\xa9", byte(130)},       // é
        {"\xc3\xbc", byte(129)},       // ü
        {"\xe2\x94\x80", byte(196)},   // box drawing horizontal
        {"\xe2\x96\x88", byte(219)},   // full block
        {"\xc2\xbd", byte(171)},       // one half
        {"\xe2\x82\xac", ""},          // euro sign: not in code page 437
        {"\xf0\x9f\x98\x80", ""},      // emoji
    };
    for (const Case& c : cases) {
        EXPECT_EQ(decode(c.bytes), c.key.empty() ? Keys{} : Keys{c.key}) << testing::PrintToString(c.bytes);
        KeyDecoder d;  // the same, one byte a read
        for (char b : c.bytes) d.feed(std::string_view(&b, 1));
        EXPECT_EQ(drain(d), c.key.empty() ? Keys{} : Keys{c.key}) << testing::PrintToString(c.bytes);
    }
    // Bytes that are not UTF-8 and not a meta-bit Alt key stand for themselves.
    EXPECT_EQ(decode("\x82"), Keys{byte(0x82)});
    EXPECT_EQ(decode("\xffx"), (Keys{byte(0xff), "x"}));
    // An overlong form, a surrogate and a code point past U+10FFFF are no
    // characters: their bytes come as bytes, never as the letter spelt.
    EXPECT_EQ(decode("\xe0\x81\x81"), (Keys{byte(0xe0), byte(0x81), byte(0x81)}));
    EXPECT_EQ(decode("\xed\xa0\x80"), (Keys{ext(50), byte(0xa0), byte(0x80)}));  // meta-bit m first
    EXPECT_EQ(decode("\xf4\x90\x80\x80"), (Keys{ext(20), byte(0x90), byte(0x80), byte(0x80)}));  // meta-bit t
}

// Alt with a letter or a digit comes as ESC before the key or as the key with
// the eighth bit set; either gives 0 and the PC's scan code of the Alt key.
TEST(KeyDecoder, AltKeys) {
    const std::vector<Case> cases = {
        {"\x1bu", ext(22)}, {"\x1bU", ext(22)}, {"\x1b" "e", ext(18)}, {"\x1bw", ext(17)},
        {"\x1br", ext(19)}, {"\x1b" "1", ext(120)}, {"\x1b" "0", ext(129)}, {"\x1bm", ext(50)},
        {"\xf5", ext(22)},  // meta-bit u
        {"\xe5", ext(18)},  // meta-bit e: a UTF-8 lead byte with nothing after it
        {"\xb1", ext(120)}, // meta-bit 1
    };
    for (const Case& c : cases) {
        KeyDecoder d;
        d.feed(c.bytes);
        d.flush_pending_escape();
        EXPECT_EQ(drain(d), Keys{c.key}) << testing::PrintToString(c.bytes);
    }
    EXPECT_EQ(decode("\xe9x"), (Keys{ext(23), "x"})) << "meta-bit i, then x";
    EXPECT_EQ(decode("\x1b\x1b" "a"), (Keys{byte(27), ext(30)})) << "Esc, then Alt-A";
    EXPECT_EQ(decode("\x1b-"), (Keys{byte(27), "-"})) << "Alt with a key that has no Alt code";
    // A terminal of 8-bit characters sends text that way: the byte stays text.
    KeyDecoder eight_bit;
    eight_bit.set_meta_bit_is_alt(false);
    eight_bit.feed("\xe9x\xf5");
    eight_bit.flush_pending_escape();
    EXPECT_EQ(drain(eight_bit), (Keys{byte(0xe9), "x", byte(0xf5)}));
}

TEST(KeyDecoder, LoneEscIsEscOnlyOnceNothingFollows) {
    KeyDecoder d;
    d.feed("\x1b");
    EXPECT_TRUE(drain(d).empty());
    EXPECT_TRUE(d.has_pending());
    d.flush_pending_escape();
    EXPECT_EQ(drain(d), Keys{byte(27)});
    EXPECT_FALSE(d.has_pending());

    struct Flushed {
        std::string_view fed;
        Keys before, after;
    };
    const std::vector<Flushed> cases = {
        {"\x1b\x1b", {byte(27)}, {byte(27)}},      // Esc twice
        {"\x1bx", {ext(45)}, {}},                  // Alt+x
        {"\x1b[", {}, {byte(27), "["}},            // Esc, then "[" typed
        {"\x1bO", {}, {ext(24)}},                  // Alt+O: no SS3 sequence came
        {"\x1b[1;", {}, {byte(27), "[", "1", ";"}},
        {"\xc3", {}, {ext(46)}},                   // a cut UTF-8 character: meta-bit Alt-C
    };
    for (const Flushed& c : cases) {
        KeyDecoder k;
        k.feed(c.fed);
        EXPECT_EQ(drain(k), c.before) << testing::PrintToString(c.fed);
        k.flush_pending_escape();
        EXPECT_EQ(drain(k), c.after) << testing::PrintToString(c.fed);
        EXPECT_FALSE(k.has_pending());
    }
}

TEST(KeyDecoder, UnknownSequencesAreSwallowedWhole) {
    const std::vector<Case> cases = {
        {"\x1b[99~z", "z"},           // no such key
        {"\x1b[<0;12;5Mz", "z"},      // a mouse report
        {"\x1b[?1;2cz", "z"},         // a device attributes answer
        {"\x1b[E" "z", "z"},          // keypad 5
        {"\x1bOxz", "z"},
        {"\x1b[1;5Xz", "z"},
    };
    for (const Case& c : cases) EXPECT_EQ(decode(c.bytes), Keys{c.key}) << testing::PrintToString(c.bytes);
    EXPECT_EQ(decode("\x1b[200~hi\x1b[201~"), (Keys{"h", "i"})) << "bracketed paste markers";
}

}  // namespace
}  // namespace tv
