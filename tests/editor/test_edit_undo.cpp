// The undo history over the block: steps found by comparing the document
// with the history's copy, lines opened and closed in the middle, the redo
// list ended by a new change, and the oldest steps dropped past the limits.
#include <gtest/gtest.h>

#include <functional>

#include "editor/edit_undo.hpp"
#include "host/editor_defaults.hpp"
#include "support/block_lines.hpp"

namespace tv::editor {
namespace {

SharedBlock document(const std::vector<std::string>& lines) {
    SharedBlock b = fresh_block();
    testing::put_lines(b, lines);
    return b;
}

// The document's lines with their attributes, "text margin length".
std::vector<std::string> lines_of(const SharedBlock& b) {
    std::vector<std::string> out;
    for (int i = 1; i <= b.last_line; ++i)
        out.push_back(b.doc_lines[static_cast<std::size_t>(i)] + " " + std::to_string(b.attr(i, 0)) + " " +
                      std::to_string(b.attr(i, 1)));
    return out;
}

TEST(EditUndo, EachKindOfChangeIsUndoneAndRedoneExactly) {
    // Each change on the document a b c d e, as a function of the block.
    const std::vector<std::pair<const char*, std::function<void(SharedBlock&)>>> changes = {
        {"a line changed", [](SharedBlock& b) { b.doc_lines[3] = "C"; }},
        {"an attribute changed", [](SharedBlock& b) { b.attr(2, 0) = 5; }},
        {"a line opened in the middle",
         [](SharedBlock& b) {
             for (int i = 5; i >= 3; --i) b.doc_lines[static_cast<std::size_t>(i + 1)] = b.doc_lines[static_cast<std::size_t>(i)];
             b.doc_lines[3] = "new";
             b.last_line = 6;
         }},
        {"two lines closed",
         [](SharedBlock& b) {
             b.doc_lines[2] = "e";
             b.doc_lines[3].clear();
             b.doc_lines[4].clear();
             b.doc_lines[5].clear();
             b.last_line = 2;
         }},
        {"the last line removed", [](SharedBlock& b) { b.last_line = 4; b.doc_lines[5].clear(); }},
    };
    for (const auto& [what, change] : changes) {
        SharedBlock b = document({"a", "b", "c", "d", "e"});
        const SharedBlock original = b;
        UndoHistory h;
        h.reset(b);
        change(b);
        const SharedBlock changed = b;
        ASSERT_TRUE(h.record(b, {1, 0}, {3, 1})) << what;
        EXPECT_FALSE(h.record(b, {3, 1}, {3, 1})) << what << ": no change, no step";
        EXPECT_EQ(h.undo(b), (Position{1, 0})) << what;
        EXPECT_EQ(b.last_line, original.last_line) << what;
        EXPECT_EQ(lines_of(b), lines_of(original)) << what;
        EXPECT_EQ(h.redo(b), (Position{3, 1})) << what;
        EXPECT_EQ(lines_of(b), lines_of(changed)) << what;
        EXPECT_FALSE(h.redo(b)) << what;
    }
}

TEST(EditUndo, ANewChangeEndsTheRedoAndTheSavedMarkFollowsTheSteps) {
    SharedBlock b = document({"one"});
    UndoHistory h;
    h.reset(b);
    EXPECT_TRUE(h.at_saved());
    b.doc_lines[1] = "two";
    h.record(b, {}, {});
    EXPECT_FALSE(h.at_saved());
    h.undo(b);
    EXPECT_TRUE(h.at_saved());
    b.doc_lines[1] = "three";
    h.record(b, {}, {});
    EXPECT_EQ(h.redo_steps(), 0u);
    EXPECT_FALSE(h.redo(b));
    h.mark_saved();
    h.undo(b);
    EXPECT_EQ(b.doc_lines[1], "one");
    EXPECT_FALSE(h.at_saved());
}

// Past the limits the oldest steps go; the newer ones still undo exactly.
TEST(EditUndo, TheHistoryIsBoundedByStepsAndByBytes) {
    struct Case {
        std::size_t max_steps, max_bytes, kept;
    };
    const std::string long_line(1000, 'x');
    // A step of one changed line of 1000 bytes holds its line twice, and a little more.
    for (const Case& c : {Case{50, UndoHistory::default_max_bytes, 50}, Case{10000, 40 * 2000, 40}}) {
        SharedBlock b = document({"start"});
        UndoHistory h(c.max_steps, c.max_bytes);
        h.reset(b);
        for (int i = 0; i < 200; ++i) {
            b.doc_lines[1] = long_line + std::to_string(i);
            h.record(b, {}, {});
        }
        EXPECT_LE(h.undo_steps(), c.kept);
        EXPECT_GE(h.undo_steps(), c.kept / 2);
        EXPECT_LE(h.bytes(), c.max_bytes);
        const std::size_t steps = h.undo_steps();
        while (h.undo(b)) {
        }
        EXPECT_EQ(b.doc_lines[1], long_line + std::to_string(199 - steps));
    }
}

}  // namespace
}  // namespace tv::editor
