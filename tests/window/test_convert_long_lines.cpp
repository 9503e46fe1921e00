// Convert on sources whose lines are as long as a part or far longer: every
// line stays whole in the part the line and character counts choose, and
// every printable byte of the source comes out in order, line by line and
// as the part files' bytes alike.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "support/run_torvale.hpp"
#include "window/convert.hpp"

namespace tv {
namespace {

using Lines = std::vector<std::string>;

// The parts a source converts into, each as its lines.
std::vector<Lines> parts_of(const std::string& bytes) {
    std::istringstream in(bytes);
    std::vector<Lines> parts;
    std::string open;
    convert_stream(in, PartSink{[&](int) { parts.emplace_back(); }, [&](std::string_view t) { open += t; },
                                [&] { parts.back().push_back(std::exchange(open, {})); }});
    return parts;
}

// The part rule applied to whole lines: a line opens a new part when, with
// it, the part's lines pass 1070 or its characters 34000; the line that
// opens a part is not counted in it.
std::vector<Lines> parts_by_rule(const Lines& lines) {
    std::vector<Lines> parts(1);
    long count = 0, chars = 0;
    for (const auto& l : lines) {
        ++count;
        chars += static_cast<long>(l.size());
        if (count > part_line_limit || chars > part_char_limit) {
            parts.emplace_back();
            count = chars = 0;
        }
        parts.back().push_back(l);
    }
    return parts;
}

// Lines of `length` printable characters, a control character and a byte
// above 126 mixed in (they are removed and do not count).
std::string source_line(std::size_t length) {
    std::string s;
    for (std::size_t i = 0; i < length; ++i) {
        s += static_cast<char>('a' + i % 26);
        if (i % 1000 == 7) s += "\t\xE9";
    }
    return s;
}

std::string cleaned(const std::string& s) {
    std::string out;
    for (const char c : s)
        if (c >= 32 && c <= 126) out += c;
    return out;
}

TEST(ConvertLongLines, EveryLineStaysWholeInThePartTheRuleChooses) {
    const std::size_t mb = std::size_t{1} << 20;
    struct Case {
        const char* name;
        std::vector<std::size_t> lengths;
        const char* ending;
        bool last_ended;
    };
    const Case cases[] = {
        {"each length once", {0, 1, 33999, 34000, 34001, mb, 0, 1}, "\r\n", true},
        {"LF only, long lines back to back", {34001, 34001, mb, mb, 5}, "\n", true},
        {"a part filled to the character", {33999, 1, 1, 34000, 2}, "\r\n", true},
        {"no line end at all: one megabyte", {mb}, "", false},
        {"no line end after the last of several", {10, 34000, 3}, "\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string source;
        Lines lines;
        for (std::size_t i = 0; i < c.lengths.size(); ++i) {
            const std::string l = source_line(c.lengths[i]);
            source += l;
            if (c.last_ended || i + 1 < c.lengths.size()) source += c.ending;
            lines.push_back(cleaned(l));
        }
        const auto parts = parts_of(source);
        EXPECT_TRUE(parts == parts_by_rule(lines));
        // Every printable byte, in order.
        std::string all;
        for (const auto& p : parts)
            for (const auto& l : p) all += l;
        EXPECT_EQ(all, cleaned(source));
        // The same parts as the part files hold them (the bytes form).
        std::istringstream in(source);
        std::vector<std::string> files;
        convert_stream(in, PartBytesSink{[&](int) { files.emplace_back(); }, [&](std::string_view b) { files.back() += b; }});
        ASSERT_EQ(files.size(), parts.size());
        for (std::size_t i = 0; i < parts.size(); ++i) {
            std::string joined;
            for (const auto& l : parts[i]) joined += l + "\r\n";
            EXPECT_TRUE(files[i] == joined) << "part " << i;
        }
    }
}

TEST(ConvertLongLines, AMegabyteLineIsOneLineOfItsPart) {
    testing::ScratchDir d;
    const std::string long_line = source_line(std::size_t{1} << 20);
    const std::string source = "first\r\n" + long_line + "\r\nlast";
    d.write("LONG.TXT", source);
    const auto r = testing::run_torvale(d, {"run", "filewindow", "--file-name", "U", "--keys", "1long.txt<Enter>4",
                                            "--set", "doc_lines[1]=kept", "--set", "last_line=1", "--get", "doc_lines[1]",
                                            "--get", "last_line"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.get("doc_lines[1]"), "kept");
    EXPECT_EQ(r.get("last_line"), "1");
    EXPECT_EQ(d.read("TEMPA.QV"), "first\r\n");
    EXPECT_TRUE(d.read("TEMPB.QV") == cleaned(long_line) + "\r\nlast\r\n");
    EXPECT_FALSE(std::filesystem::exists(d / "TEMPC.QV"));
}

}  // namespace
}  // namespace tv
