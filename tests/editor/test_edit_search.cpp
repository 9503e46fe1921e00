// Finding and replacing text in the document lines: where a search starts,
// going round the end, letters of either case, and replacing every place.
#include <gtest/gtest.h>

#include "editor/edit_search.hpp"
#include "host/editor_defaults.hpp"

namespace tv::editor {
namespace {

SharedBlock document(const std::vector<std::string>& lines) {
    SharedBlock b = fresh_block();
    b.last_line = static_cast<int16_t>(lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) b.doc_lines[i + 1] = lines[i];
    return b;
}

TEST(EditSearch, FindsFromTheCursorAndGoesRoundTheEnd) {
    const SharedBlock b = document({"one cat", "no", "CAT cat", "caT\x8E"});
    struct Case {
        Position from;
        SearchRange range;
        Wrap wrap;
        std::optional<Match> want;
    };
    const Case cases[] = {
        {{1, 0}, {1, 4}, Wrap::AtEnd, Match{1, 4, 3}},
        {{1, 5}, {1, 4}, Wrap::AtEnd, Match{3, 0, 3}},   // any case
        {{3, 1}, {1, 4}, Wrap::AtEnd, Match{3, 4, 3}},
        {{4, 1}, {1, 4}, Wrap::AtEnd, std::nullopt},
        {{4, 1}, {1, 4}, Wrap::Round, Match{1, 4, 3}},   // round the end to the top
        {{1, 5}, {1, 1}, Wrap::Round, Match{1, 4, 3}},   // back on the starting line, before the start
        {{1, 4}, {2, 2}, Wrap::Round, std::nullopt},     // only the lines of the range
        {{2, 0}, {2, 4}, Wrap::AtEnd, Match{3, 0, 3}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(find_text(b, "cat", c.from, c.range, c.wrap), c.want) << c.from.line << "," << c.from.pos;
    EXPECT_EQ(find_text(b, "", {1, 0}, {1, 4}, Wrap::Round), std::nullopt);
    // The code page's accented capitals match their small letters.
    EXPECT_EQ(find_text(b, "t\x84", {1, 0}, {1, 4}, Wrap::AtEnd), (Match{4, 2, 2}));
}

TEST(EditSearch, ReplaceAllGoesOnAfterEachReplacement) {
    SharedBlock b = document({"aaa", "xaax", "a"});
    EXPECT_EQ(replace_all(b, "aa", "a", {1, 3}), 2);
    EXPECT_EQ(b.doc_lines[1], "aa");  // "aa" then "a": not replaced again
    EXPECT_EQ(b.doc_lines[2], "xax");
    EXPECT_EQ(b.doc_lines[3], "a");
    EXPECT_EQ(replace_all(b, "A", "bb", {2, 3}), 2);
    EXPECT_EQ(b.doc_lines[1], "aa");
    EXPECT_EQ(b.doc_lines[2], "xbbx");
    b.doc_lines[1] = "tab\xF2u\xF3";
    replace_match(b, {1, 0, 3}, "x");
    EXPECT_EQ(b.doc_lines[1], "x\xF2u\xF3");
}

}  // namespace
}  // namespace tv::editor
