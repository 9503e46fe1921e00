// Convert on sources whose lines are longer than a whole part: such a line
// is ended at the part's character limit, so no part passes the limit, no
// character is lost and memory stays bounded by one part.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "support/run_torvale.hpp"
#include "window/convert.hpp"

namespace tv {
namespace {

// The parts a source converts into, each as its lines.
std::vector<std::vector<std::string>> parts_of(const std::string& bytes) {
    std::istringstream in(bytes);
    std::vector<std::vector<std::string>> parts;
    convert_stream(in, PartSink{[&](int) { parts.emplace_back(); }, [&](std::string_view l) { parts.back().emplace_back(l); }});
    return parts;
}

TEST(ConvertLongLines, EndedAtThePartLimit) {
    const std::size_t limit = part_char_limit;
    const std::string full(limit, 'a');
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<std::vector<std::string>> parts;
    };
    const Case cases[] = {
        {"a line of exactly the limit stays one line", full + "\r\nnext\r\n", {{full}, {"next"}}},
        {"a removed control character after it adds no line", full + "\x01\x02\r\n", {{full}}},
        {"one character more starts a second line", full + "b\n", {{full}, {"b"}}},
        {"no line end at all", std::string(2 * limit + 10, 'c'),
         {{std::string(limit, 'c')}, {std::string(limit, 'c'), std::string(10, 'c')}}},
        {"control characters do not count", std::string(limit, '\t') + "short\n", {{"short"}}},
        {"a CR-only source", "one\rtwo\r" + full, {{"onetwo" + full.substr(6)}, {"aaaaaa"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto parts = parts_of(c.bytes);
        EXPECT_EQ(parts, c.parts);
    }
}

TEST(ConvertLongLines, AMegabyteLineRunWhole) {
    testing::ScratchDir d;
    std::string source = "first\r\n";
    for (int i = 0; i < (1 << 20); ++i) source += static_cast<char>('a' + i % 26);
    source += "\r\nlast\r\n";
    d.write("LONG.TXT", source);
    const auto r = testing::run_torvale(d, {"run", "filewindow", "--file-name", "U", "--keys", "1long.txt<Enter>4",
                                            "--set", "doc_lines[1]=kept", "--set", "last_line=1", "--get", "doc_lines[1]",
                                            "--get", "last_line"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.get("doc_lines[1]"), "kept");
    EXPECT_EQ(r.get("last_line"), "1");
    // The parts joined give the source's text back; none passes the limit.
    std::string joined;
    int parts = 0;
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        const std::string name = std::string("TEMP") + letter + ".QV";
        if (!std::filesystem::exists(d / name)) break;
        const std::string part = d.read(name);
        ++parts;
        std::size_t chars = 0;
        for (char ch : part) chars += ch != '\r' && ch != '\n';
        // A part's counts start again after the line that opens it.
        EXPECT_LE(chars, 2 * static_cast<std::size_t>(part_char_limit)) << name;
        joined += part;
    }
    // "first"; 30 full lines, two a part; the rest of the long line and "last".
    EXPECT_EQ(parts, 17);
    std::string text;
    for (char ch : joined)
        if (ch != '\r' && ch != '\n') text += ch;
    std::string expected;
    for (char ch : source)
        if (ch != '\r' && ch != '\n') expected += ch;
    EXPECT_EQ(text, expected);
}

}  // namespace
}  // namespace tv
