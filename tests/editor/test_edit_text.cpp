// The editor's text engines on a block: typing with word wrap at the line's
// length, Enter, Backspace and Del joining lines, and the 1083-line limit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/edit_text.hpp"
#include "editor/editor.hpp"
#include "host/editor_defaults.hpp"
#include "support/block_lines.hpp"

namespace tv::editor {
namespace {

// A line that ends in this mark closes its paragraph; a line without it runs on into the next, so
// wrapped words may flow there.
const std::string mark(1, paragraph_mark);

// A fresh block holding `lines`, each with margin 10 and the given length.
SharedBlock block_with(const std::vector<std::string>& lines, int length = 20) {
    SharedBlock b = fresh_block();
    testing::put_lines(b, lines, 10, length);
    // The active margin and length differ from the 10 and 20 of the lines, so a test can tell
    // whether a new line took its values from its neighbour or from the active settings.
    b.active_left_margin = 5;
    b.active_line_length = 30;
    return b;
}

// Types each character where the previous one left the cursor, so the typing follows a wrap to the
// next line. It stops at the first result that is not Done and returns that one; empty text gives
// Done at `at`.
EditResult type_text(SharedBlock& b, Position at, const std::string& text) {
    EditResult r{EditStatus::Done, at};
    for (char c : text) {
        r = type_char(b, r.at, c, TypeMode::Insert);
        if (r.status != EditStatus::Done) break;
    }
    return r;
}

TEST(EditText, TypingWrapsWordsAtTheLineLengthAndTheCursorFollows) {
    SharedBlock b = block_with({""});
    // "the quick brown fox" has 19 letters and blanks; the blank after it is the 20th, and the "j"
    // no longer fits. The blank at the break is dropped.
    const EditResult r = type_text(b, {1, 0}, "the quick brown fox jumps over the lazy dog");
    EXPECT_EQ(testing::document_lines(b), (std::vector<std::string>{"the quick brown fox", "jumps over the lazy", "dog"}));
    EXPECT_EQ(r.at, (Position{3, 3}));
    // Lines made by a wrap take the margin and length of the line they came from, not the active 5
    // and 30.
    for (int i = 1; i <= 3; ++i) {
        EXPECT_EQ(b.attr(i, 0), 10);
        EXPECT_EQ(b.attr(i, 1), 20);
    }
}

TEST(EditText, InsertingInAFullLinePushesTheLastWordIntoTheParagraphsNextLine) {
    SharedBlock b = block_with({"aaaa bbbb cccc dddd", "eeee ffff" + mark, "next"});
    const EditResult r = type_text(b, {1, 0}, "xx ");
    EXPECT_EQ(testing::document_lines(b), (std::vector<std::string>{"xx aaaa bbbb cccc", "dddd eeee ffff" + mark, "next"}));
    EXPECT_EQ(r.at, (Position{1, 3}));
}

TEST(EditText, AParagraphMarkStopsTheWrapAndMovesToTheNewLine) {
    SharedBlock b = block_with({"aaaa bbbb cccc dddd" + mark, "other"});
    type_text(b, {1, 19}, " eeee");
    // The mark travels with the last word to a new line, and "other" is left alone as another
    // paragraph.
    EXPECT_EQ(testing::document_lines(b), (std::vector<std::string>{"aaaa bbbb cccc dddd", "eeee" + mark, "other"}));
}

TEST(EditText, PrinterCodesTakeNoRoomAndAreCounted) {
    SharedBlock b = block_with({""});
    // Character 2 (bold) is one of the control codes: 20 letters and two codes fit.
    type_text(b, {1, 0}, std::string("\x02") + "aaaa bbbb cccc ddd" + "\x02" + "e");
    // 21 bytes stay on a line of length 20, because only the 19 printing characters count.
    EXPECT_EQ(b.doc_lines[1], "\x02" "aaaa bbbb cccc ddd\x02" "e");
    EXPECT_EQ(b.attr(1, 2), 2);
    type_text(b, {1, 22}, "ff");
    EXPECT_EQ(testing::document_lines(b), (std::vector<std::string>{"\x02" "aaaa bbbb cccc", "ddd\x02" "eff"}));
    // Attribute 2 is the line's number of codes; the wrap splits the earlier 2 into 1 and 1.
    EXPECT_EQ(b.attr(1, 2), 1);
    EXPECT_EQ(b.attr(2, 2), 1);
}

TEST(EditText, AWordLongerThanTheLineIsCut) {
    SharedBlock b = block_with({""}, 5);
    type_text(b, {1, 0}, "abcdefgh");
    EXPECT_EQ(testing::document_lines(b), (std::vector<std::string>{"abcde", "fgh"}));
}

TEST(EditText, OverwriteReplacesAndPassesTheEndAsInsert) {
    SharedBlock b = block_with({"abc" + mark});
    EditResult r = type_char(b, {1, 1}, 'X', TypeMode::Overwrite);
    r = type_char(b, r.at, 'Y', TypeMode::Overwrite);
    // Position 3 holds the mark, so Z goes in before it instead of replacing it.
    r = type_char(b, r.at, 'Z', TypeMode::Overwrite);
    EXPECT_EQ(b.doc_lines[1], "aXYZ" + mark);
    EXPECT_EQ(r.at, (Position{1, 4}));
}

TEST(EditText, BytesALineCannotHoldAreRefused) {
    SharedBlock b = block_with({"abc"});
    for (char c : {'\xFE', '\n', '\r', '\0'}) EXPECT_EQ(type_char(b, {1, 1}, c, TypeMode::Insert).status, EditStatus::Refused);
    EXPECT_EQ(b.doc_lines[1], "abc");
}

TEST(EditText, EnterEndsTheParagraphAndOpensALineWithTheActiveMargins) {
    SharedBlock b = block_with({"hello world" + mark, "after"});
    const EditResult r = split_line(b, {1, 5});
    // The rest of the line keeps its leading blank and its own mark.
    EXPECT_EQ(testing::document_lines(b), (std::vector<std::string>{"hello" + mark, " world" + mark, "after"}));
    EXPECT_EQ(r.at, (Position{2, 0}));
    EXPECT_EQ(b.attr(2, 0), 5);
    EXPECT_EQ(b.attr(2, 1), 30);
    EXPECT_EQ(b.attr(3, 0), 10);
    // At the end of a paragraph Enter gives an empty paragraph.
    split_line(b, {3, 5});
    EXPECT_EQ(b.doc_lines[3], "after" + mark);
    EXPECT_EQ(b.doc_lines[4], "");
}

TEST(EditText, BackspaceAndDelJoinLines) {
    SharedBlock b = block_with({"one" + mark, "two" + mark, "three"});
    EditResult r = delete_before(b, {2, 0});
    EXPECT_EQ(testing::document_lines(b), (std::vector<std::string>{"onetwo" + mark, "three"}));
    EXPECT_EQ(r.at, (Position{1, 3}));
    // Position 6 is the mark itself; deleting it joins "three", which brings no mark of its own.
    r = delete_at(b, {1, 6});
    EXPECT_EQ(testing::document_lines(b), (std::vector<std::string>{"onetwothree"}));
    r = delete_at(b, {1, 0});
    EXPECT_EQ(b.doc_lines[1], "netwothree");
    EXPECT_EQ(delete_before(b, {1, 0}).status, EditStatus::Refused);
    EXPECT_EQ(delete_at(b, {1, 10}).status, EditStatus::Refused);
}

TEST(EditText, AJoinThatOverflowsWrapsAgain) {
    SharedBlock b = block_with({"aaaa bbbb cccc" + mark, "dddd eeee"});
    delete_at(b, {1, 14});
    EXPECT_EQ(testing::document_lines(b), (std::vector<std::string>{"aaaa bbbb ccccdddd", "eeee"}));
}

TEST(EditText, TheLineLimitRefusesInsteadOfLosingText) {
    SharedBlock b = block_with(std::vector<std::string>(max_text_lines, "x"), 20);
    b.doc_lines[max_text_lines] = "aaaa bbbb cccc ddddd";
    EXPECT_EQ(split_line(b, {5, 0}).status, EditStatus::Full);
    const EditResult r = type_char(b, {max_text_lines, 20}, 'e', TypeMode::Insert);
    EXPECT_EQ(r.status, EditStatus::Full);
    EXPECT_EQ(b.last_line, max_text_lines);
    EXPECT_EQ(b.doc_lines[max_text_lines], "aaaa bbbb cccc ddddd");
    EXPECT_EQ(b.doc_lines[5], "x");
    // A wrap that stays within the paragraph's lines still works.
    b.doc_lines[max_text_lines - 1] = "aaaa bbbb cccc ddddd";
    b.doc_lines[max_text_lines] = "x";
    // "ddddd" fits in front of the "x" on the last line, so no new line is needed.
    EXPECT_EQ(type_char(b, {max_text_lines - 1, 0}, 'z', TypeMode::Insert).status, EditStatus::Done);
    EXPECT_EQ(b.doc_lines[max_text_lines], "ddddd x");
}

// The extension is replaced by BAK, in the case of the file's own extension
// (of its name when it has none); the recovery file adds SAV the same way.
TEST(EditText, BackupNameReplacesTheExtensionInTheFilesCase) {
    // Only a dot after the last separator starts an extension, so "dir.x/NOTES" has none. One
    // capital is enough for BAK, as "Txt" shows.
    const std::pair<const char*, const char*> cases[] = {
        {"LETTER.DOC", "LETTER.BAK"}, {"NOTES", "NOTES.BAK"}, {"A:LETTER.DOC", "A:LETTER.BAK"},
        {"dir.x/NOTES", "dir.x/NOTES.BAK"}, {"C:\\WORK.D\\F", "C:\\WORK.D\\F.BAK"}, {"a.b.c", "a.b.bak"},
        {"big.txt", "big.bak"}, {"Big.Txt", "Big.BAK"}, {"notes", "notes.bak"}, {"DIR/notes.md", "DIR/notes.bak"},
    };
    for (const auto& [name, backup] : cases) EXPECT_EQ(backup_name(name), backup) << name;
    const std::pair<const char*, const char*> kept[] = {
        {"LETTER.DOC", "LETTER.DOC.SAV"}, {"big.txt", "big.txt.sav"}, {"", "UNNAMED.SAV"}};
    for (const auto& [name, recovery] : kept) EXPECT_EQ(recovery_name(name), recovery) << name;
}

}  // namespace
}  // namespace tv::editor
