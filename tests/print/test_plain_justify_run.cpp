// plainprint's justification through `torvale run plainprint`, on the exact
// bytes of the printed line: "/JF" inserts blanks from the middle gap
// outwards, "/MS 12" spreads the missing characters' units over the gaps by
// motion commands, and a paragraph's last line is never stretched.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/run_torvale.hpp"

namespace tv {
namespace {

using testing::run_torvale;
using testing::ScratchDir;

// Escape, 31, n: move by n - 1 units after the blank that follows.
std::string motion(int n) { return std::string("\x1B\x1F") + static_cast<char>(n); }

std::string gaps(const std::vector<std::string>& words, const std::vector<int>& blanks) {
    std::string s = words[0];
    for (std::size_t k = 1; k < words.size(); ++k) s += std::string(static_cast<std::size_t>(blanks[k - 1]), ' ') + words[k];
    return s;
}

TEST(PlainJustifyRun, PrintedLineBytes) {
    const std::vector<std::string> nine_gaps = {"aaaa", "aaaa", "aaaa", "aaaa", "aaaa", "aaaa", "aaaa", "aaaa", "aaaa", "bbbbb"};
    const std::string fifty = gaps(nine_gaps, std::vector<int>(9, 1));
    // 10 units a character under "/MS 12"; 3 characters short: 7, 8, 8, 7 units.
    const auto unit_gap = [](int share) { return motion(10 + share + 1) + " " + motion(11); };
    const struct {
        const char* name;
        std::string command, line;
        int length;
        std::string printed;
    } cases[] = {
        {"/JF: 50 characters, room 60, 9 gaps", "/JF", fifty, 60, gaps(nine_gaps, {2, 2, 2, 2, 2, 3, 2, 2, 2})},
        {"/JF: the paragraph's last line stays", "/JF", fifty + "<020>", 60, fifty},
        {"/MS 12 spreads 30 units", "/MS 12", "aa bb cc dd ee", 17,
         "aa" + unit_gap(7) + "bb" + unit_gap(8) + "cc" + unit_gap(8) + "dd" + unit_gap(7) + "ee"},
        {"/FJ: no justification", "/FJ", "aa bb", 17, "aa bb"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        const auto r = run_torvale(dir, {"run", "plainprint", "--request", "2", "--keys", "<idle:40>x", "--set",
                                         "command_prefix=<027>", "--set", "doc_lines[1]=" + c.command, "--set",
                                         "doc_lines[2]=" + c.line, "--set", "line_attr[2][0]=1", "--set",
                                         "line_attr[2][1]=" + std::to_string(c.length), "--set", "last_line=2"});
        ASSERT_EQ(r.status, 0) << r.err;
        // The top margin of 6 empty lines, then the line at column 1.
        const std::string top = "\r\n\r\n\r\n\r\n\r\n\r\n";
        EXPECT_EQ(r.printer.substr(0, top.size() + c.printed.size() + 2), top + c.printed + "\r\n");
    }
}

}  // namespace
}  // namespace tv
