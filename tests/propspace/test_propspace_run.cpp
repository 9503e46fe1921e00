// The proportional-spacing preparation run whole through `torvale run
// propspace`: the row-25 label, the job letters, the cursor brought back, the
// page markers and the "/PS" mark, on the block after the run.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/run_names.hpp"

namespace tv {
namespace {

// Lines at column 10 with line length 10 (60 units, twelve "a"); texts take byte escapes.
Args document(const std::vector<std::string>& lines) { return testing::document_args(lines, 10, 10); }

// Requests four block values on each run; lines_to_get adds doc_lines[1] up to that number. The
// caller's arguments come last, after the --get options.
TorvaleRun propspace(const ScratchDir& dir, const std::string& job, Args more, int lines_to_get = 0) {
    Args a = with({"run", "propspace", "--file-name", job}, get_args({"last_line", "current_line", "cursor_row", "request_code"}));
    for (int k = 1; k <= lines_to_get; ++k) a.insert(a.end(), {"--get", "doc_lines[" + std::to_string(k) + "]"});
    return run_torvale(dir, with(a, more));
}

std::vector<std::string> repeated(const std::string& line, int n) { return std::vector<std::string>(static_cast<std::size_t>(n), line); }

TEST(PropspaceRun, SmallJobLabelAndHandBack) {
    // Row 25 reads "PROP SMALL * ": the words fill columns 1 to 11 and the star stands in column
    // 12, which is why the colours are checked in two parts.
    ScratchDir dir;
    const auto r = propspace(dir, "O", document({"aa<020>"}));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.trace, (std::vector<std::string>{"TORVALE.EXE"}));
    EXPECT_EQ(r.row(25).substr(0, 13), "PROP SMALL * ");
    for (int c = 1; c <= 11; ++c) EXPECT_EQ(r.attr(25, c), 0x70) << c;  // 0 on back_color 7
    // Colour 28 is 16 + 12: the 16 becomes the blink bit 0x80 and the 12 the low digit C, giving
    // 0x8C on background 0.
    EXPECT_EQ(r.attr(25, 12), 0x8C);                                     // colour 28 on 0: blinking
    EXPECT_EQ(r.get("request_code"), "2");
}

TEST(PropspaceRun, LabelForEachJobLetter) {
    // Of these letters just "O" gives the small label; "J", the unknown "X" and an empty job all
    // show "PROP ALL".
    const std::pair<const char*, const char*> cases[] = {{"J", "PROP ALL  *"}, {"O", "PROP SMALL *"}, {"X", "PROP ALL  *"}, {"", "PROP ALL  *"}};
    for (const auto& [job, label] : cases) {
        SCOPED_TRACE(job);
        ScratchDir dir;
        const auto r = propspace(dir, job, document({"aa<020>"}));
        EXPECT_EQ(r.row(25).substr(0, std::string(label).size()), label);
    }
}

TEST(PropspaceRun, CursorComesBackNearItsLine) {
    struct Case {
        int line, row;
        std::string back_line, back_row;
    };
    const Case cases[] = {{30, 5, "27", "5"}, {23, 5, "0", "1"}, {25, 3, "22", "3"}, {10, 4, "0", "1"}, {24, 22, "0", "1"}, {40, 22, "37", "22"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        ScratchDir dir;
        // 45 lines, so that the highest line set, 40, lies inside the document.
        Args a = document(repeated("aa<020>", 45));
        a.insert(a.end(), {"--set", "current_line=" + std::to_string(c.line), "--set", "cursor_row=" + std::to_string(c.row)});
        const auto r = propspace(dir, "O", a);
        EXPECT_EQ(r.get("current_line"), c.back_line);
        EXPECT_EQ(r.get("cursor_row"), c.back_row);
    }
}

TEST(PropspaceRun, WholeDocumentSplitMarkersGoneAndMarked) {
    ScratchDir dir;
    // Without its three markers the document has 3 lines. "aaaa aaaa aaaa" measures 70 units
    // against 60, so its last word moves down and is filled to "aaaa bb bb" (50 units; another "
    // bb" would make 65). That gives 4 lines, and "/PS" is the fifth. The mark entered as <020> is
    // printed as <20>.
    const auto r = propspace(dir, "J",
                             document({"/<223><223>page 1", "aaaa aaaa aaaa", "bb bb bb<020>", "/<223><223>", "cc<020>",
                                       "/<223><223>page 2"}),
                             6);
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(fields_are(r, {{"last_line", "5"}, {"doc_lines[1]", "aaaa aaaa"}, {"doc_lines[2]", "aaaa bb bb"},
                               {"doc_lines[3]", "bb<20>"}, {"doc_lines[4]", "cc<20>"}, {"doc_lines[5]", "/PS<20>"},
                               {"doc_lines[6]", ""}}));
}

TEST(PropspaceRun, NoSecondMark) {
    ScratchDir dir;
    const auto r = propspace(dir, "J", document({"aa<020>", "/PS<020>"}), 3);
    EXPECT_EQ(r.get("last_line"), "2");
    EXPECT_EQ(r.get("doc_lines[3]"), "");
}

TEST(PropspaceRun, SmallJobRewrapsOnlyTheScreen) {
    ScratchDir dir;
    // 30 paragraphs each too wide by its last word; the screen is lines 1..23.
    const auto r = propspace(dir, "O", document(repeated("aaaa aaaa aaaa<020>", 30)), 48);
    EXPECT_TRUE(fields_are(r, {{"last_line", std::to_string(30 + 23 + 1)}, {"doc_lines[45]", "aaaa aaaa"},
                               {"doc_lines[46]", "aaaa<20>"}, {"doc_lines[47]", "aaaa aaaa aaaa<20>"},
                               {"doc_lines[48]", "aaaa aaaa aaaa<20>"}}));
}

}  // namespace
}  // namespace tv
