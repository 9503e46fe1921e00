// Column block copy and move.
#include <gtest/gtest.h>

#include "format/column_block.hpp"
#include "format_rig.hpp"

namespace tv {
namespace {

using namespace format;
using namespace testing;

// Most of these tests call copy_column_block on a block made by document(), giving it the source
// lines and columns, the target line and column, and whether to blank the source. Expected lines
// come from a second fresh document or are built by hand. The last test goes through whole
// docformat runs, where the target comes from the cursor and a key chooses between copy and move.
const std::string row40 = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcd";  // 40 characters

SharedBlock document(int lines) {
    SharedBlock b = fresh_block();
    for (int i = 1; i <= lines; ++i) {
        line(b, i) = std::to_string(i % 10) + row40.substr(1);
        b.attr(i, 0) = 10;
        b.attr(i, 1) = 60;
    }
    b.last_line = static_cast<int16_t>(lines);
    b.active_left_margin = 10;
    b.active_line_length = 60;
    return b;
}

TEST(ColumnBlock, CopyAndMove) {
    for (bool erase : {false, true}) {
        SCOPED_TRACE(erase ? "move" : "copy");
        SharedBlock b = document(45);
        // Lines 5 to 7, columns 10 to 19, to line 40 column 30.
        copy_column_block(b, ColumnBlock{LineRange{5, 7}, 10, 10}, 40, 30, erase);
        for (int j = 0; j < 3; ++j) {
            EXPECT_EQ(line(b, 40 + j).substr(29, 10), "9ABCDEFGHI") << j;
            // Columns 1 to 29, before the target, must stay as they were.
            EXPECT_EQ(line(b, 40 + j).substr(0, 29), document(45).doc_lines[static_cast<std::size_t>(40 + j)].substr(0, 29));
            // A move fills the source columns with blanks and does not close the gap, so the text
            // to the right keeps its columns.
            EXPECT_EQ(line(b, 5 + j).substr(9, 10), erase ? std::string(10, ' ') : "9ABCDEFGHI");
        }
        EXPECT_EQ(line(b, 43), document(45).doc_lines[43]);
        EXPECT_EQ(b.last_line, 45);
    }
}

TEST(ColumnBlock, ShortTargetsAndSources) {
    SharedBlock b = document(4);
    line(b, 2) = "short";
    line(b, 3) = "tiny";
    // Lines 2 and 3 are shorter than column 6: their pieces are empty and
    // their target lines (3 and 4) are left alone; line 2 is filled with blanks.
    copy_column_block(b, ColumnBlock{LineRange{1, 3}, 6, 3}, 2, 12, false);
    EXPECT_EQ(line(b, 2), "short      567");
    EXPECT_EQ(line(b, 3), "tiny");
    EXPECT_EQ(line(b, 4), document(4).doc_lines[4]);
}

TEST(ColumnBlock, TargetInsideTheBlock) {
    SharedBlock inside = document(10);
    copy_column_block(inside, ColumnBlock{LineRange{3, 6}, 1, 5}, 4, 20, true);
    // The same pieces copied from a separate place give the same lines.
    SharedBlock apart = document(10);
    // Taken before the next loop blanks those columns, or the pieces would be blanks themselves.
    const std::vector<std::string> pieces{line(apart, 3).substr(0, 5), line(apart, 4).substr(0, 5),
                                          line(apart, 5).substr(0, 5), line(apart, 6).substr(0, 5)};
    for (int i = 3; i <= 6; ++i) line(apart, i).replace(0, 5, 5, ' ');
    for (int j = 0; j < 4; ++j) line(apart, 4 + j).replace(19, 5, pieces[static_cast<std::size_t>(j)]);
    for (int i = 1; i <= 10; ++i) EXPECT_EQ(line(inside, i), line(apart, i)) << i;
    EXPECT_EQ(inside.last_line, 10);
    EXPECT_TRUE(line(inside, 11).empty());
}

TEST(ColumnBlock, TargetPastTheLastLine) {
    SharedBlock b = document(6);
    // Differs from the 10 that document() gives its lines, so the check below can tell that a new
    // line takes the active margin.
    b.active_left_margin = 15;
    copy_column_block(b, ColumnBlock{LineRange{1, 3}, 1, 4}, 5, 3, false);
    EXPECT_EQ(b.last_line, 7);
    EXPECT_EQ(line(b, 7), "  3123");
    EXPECT_EQ(b.attr(7, 0), 15);
    EXPECT_EQ(b.attr(7, 1), 60);
}

TEST(ColumnBlock, Runs) {
    struct Case {
        const char* name;
        std::string keys;
        int current_line;
        std::string line2, line6;
    };
    const Case cases[] = {
        {"copy", "N", 5, "2123456789", "6123456789   12"},
        {"move", "Y", 5, "2123456789", "6123456789   12"},
        {"past line 1080", "Nx", 1079, "2123456789", "6123456789"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        std::vector<std::string> args{"--function", "12", "--set", "block_first=1", "--set", "block_last=3", "--set",
                                      "block_column=2", "--set", "block_width=2", "--set", "cursor_column=14",
                                      "--set", "first_column=1", "--set",
                                      "current_line=" + std::to_string(c.current_line), "--set", "last_line=8", "--keys",
                                      c.keys};
        for (int i = 1; i <= 8; ++i)
            args.insert(args.end(), {"--set", "doc_lines[" + std::to_string(i) + "]=" + std::to_string(i) + "123456789"});
        const auto r = run_docformat(dir, args, {"doc_lines[1]", "doc_lines[6]", "block_column", "request_code"});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.get("doc_lines[6]"), c.line6);
        // The move leaves two blanks where columns 2 and 3 were.
        EXPECT_EQ(r.get("doc_lines[1]"), std::string(c.name) == "move" ? "1  3456789" : "1123456789");
        EXPECT_EQ(r.get("request_code"), "20");
        // The mark is expected to be cleared only where the block was really placed.
        if (c.current_line == 5) {
            EXPECT_EQ(r.get("block_column"), "0");
        }
    }
}

}  // namespace
}  // namespace tv
