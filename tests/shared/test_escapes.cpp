// Key scripts and byte escapes, the text forms of keys and CP437 bytes.
#include <gtest/gtest.h>

#include "shared/base/escapes.hpp"
#include "shared/base/keys.hpp"

namespace tv {
namespace {

// Flattens a parsed script into plain strings so that one comparison covers keys and pauses. An
// item with an empty key is a pause and becomes "idle" plus its count, so <idle:5> gives "idle5".
// The NUL key is a string of length one, not an empty one, and stays a key.
std::vector<std::string> keys_of(const std::string& script) {
    std::vector<std::string> out;
    for (const auto& item : parse_key_script(script)) out.push_back(item.key.empty() ? "idle" + std::to_string(item.idle) : item.key);
    return out;
}

TEST(KeyScript, EveryToken) {
    struct Case {
        const char* script;
        std::vector<std::string> keys;
    };
    // Codes in angle brackets are decimal: <254> is "\xfe", and the pair <0,59> is the same key as
    // <F1>. The expected NUL needs an explicit length, since "\0" as a C string would be empty.
    const Case cases[] = {
        {"ab", {"a", "b"}},
        {"<Enter><Esc><Tab><Backspace>", {"\r", "\x1b", "\t", "\b"}},
        {"<Home><End><Up><Down>", {key::extended(71), key::extended(79), key::extended(72), key::extended(80)}},
        {"<Left><Right><PgUp><PgDn>", {key::extended(75), key::extended(77), key::extended(73), key::extended(81)}},
        {"<Ins><Del><F1><F10>", {key::extended(82), key::extended(83), key::extended(59), key::extended(68)}},
        {"<F7><F8>", {key::extended(65), key::extended(66)}},
        {"<Ctrl-A><Ctrl-Z><Ctrl-f>", {"\x01", "\x1a", "\x06"}},
        // Alt keys by the PC's scan codes of the three letter rows and the digit row.
        {"<Alt-Q><Alt-P><Alt-A><Alt-L><Alt-Z><Alt-M>",
         {key::extended(16), key::extended(25), key::extended(30), key::extended(38), key::extended(44),
          key::extended(50)}},
        {"<Alt-u><Alt-E><Alt-1><Alt-9><Alt-0>",
         {key::extended(22), key::extended(18), key::extended(120), key::extended(128), key::extended(129)}},
        {"<0><254><0,59>", {std::string(1, '\0'), "\xfe", key::extended(59)}},
        {"<<x<idle:5>", {"<", "x", "idle5"}},
    };
    for (const Case& c : cases) EXPECT_EQ(keys_of(c.script), c.keys) << c.script;
}

TEST(KeyScript, MistakesAreReported) {
    // 256 and 300 do not fit in a byte, "abc<" never closes its token, and <Ctrl-1> fails although
    // <Alt-1> is a key.
    for (const char* bad : {"<Enterr>", "<256>", "<idle:x>", "abc<", "<Ctrl-1>", "<0,300>", "<Alt-%>", "<Alt-UU>"})
        EXPECT_THROW(parse_key_script(bad), EscapeError) << bad;
}

TEST(ByteEscapes, RoundTripEveryByte) {
    std::string all;
    // The counter is an int because an 8-bit one could never reach 256 and end the loop.
    for (int i = 0; i < 256; ++i) all.push_back(static_cast<char>(i));
    const std::string text = format_byte_escapes(all);
    EXPECT_EQ(parse_byte_escapes(text), all);
    // "<" opens an escape, so it is written as its own code, 60, while ">" stays as it is.
    EXPECT_EQ(format_byte_escapes("A<b>\x14"), "A<60>b><20>");
    // The parser also takes "<<" for "<", a spelling the formatter does not produce here.
    EXPECT_EQ(parse_byte_escapes("A<<b<20>"), "A<b\x14");
    EXPECT_THROW(parse_byte_escapes("<300>"), EscapeError);
    EXPECT_THROW(parse_byte_escapes("a<b"), EscapeError);
}

}  // namespace
}  // namespace tv
