// Column copy and move to a cursor near the end of the line: a piece that
// would reach past column 255 is refused like a box that does not fit, and
// nothing changes.
#include <gtest/gtest.h>

#include "format_rig.hpp"

namespace tv {
namespace {

using namespace testing;

// Runs column copy whole, with a two-line block and the cursor ever further right, to pin the
// limit to the exact column. Each case sets the window, the cursor and the width of the piece; the
// text and the line length are then read back. A piece that fits is moved, and one that does not
// leaves the text alone and puts a message on row 25.
TEST(ColumnCopyRightEdge, PiecesPastColumn255AreRefused) {
    struct Case {
        const char* name;
        int first_column, cursor_column, width;
        bool copied;
    };
    // The target column is first_column + cursor_column - 1. Six characters from 250 end at 255
    // and fit; from 251 they would end at 256. The scrolled window gives 200 + 60 - 1 = 259, past
    // the limit before the width is even added.
    const Case cases[] = {
        {"the piece ends at column 255", 1, 250, 6, true},
        {"one column further", 1, 251, 6, false},
        {"the window scrolled sideways", 200, 60, 6, false},
        {"a cursor far out", 1, 30000, 2, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        const auto r = run_docformat(
            dir,
            {"--function", "12", "--set", "block_first=1", "--set", "block_last=2", "--set", "block_column=1", "--set",
             "block_width=" + std::to_string(c.width), "--set", "first_column=" + std::to_string(c.first_column), "--set",
             "cursor_column=" + std::to_string(c.cursor_column), "--set", "current_line=2", "--set", "last_line=4",
             "--set", "doc_lines[1]=abcdefgh", "--set", "doc_lines[2]=ijklmnop", "--set", "doc_lines[3]=target",
             "--set", "doc_lines[4]=tail", "--set", "line_attr[3][1]=60", "--keys", c.copied ? "Y" : "x"},
            {"doc_lines[1]", "doc_lines[3]", "doc_lines[4]", "line_attr[3][1]", "last_line", "request_code"});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.get("request_code"), "20");
        EXPECT_EQ(r.get("last_line"), "4");
        if (c.copied) {
            // Six letters and 243 blanks make 249, so the piece fills columns 250 to 255.
            EXPECT_EQ(r.get("doc_lines[3]"), "target" + std::string(243, ' ') + "abcdef");
            // The line length was set to 60 and has to grow to take in the new text.
            EXPECT_EQ(r.get("line_attr[3][1]"), "255");
            EXPECT_EQ(r.get("doc_lines[1]"), "      gh");  // moved
        } else {
            EXPECT_NE(r.row(25).find("BUFFER*FULL"), std::string::npos);
            EXPECT_EQ(r.get("doc_lines[1]"), "abcdefgh");
            EXPECT_EQ(r.get("doc_lines[3]"), "target");
            EXPECT_EQ(r.get("doc_lines[4]"), "tail");
        }
    }
}

}  // namespace
}  // namespace tv
