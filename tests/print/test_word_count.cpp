// The word count of one document line.
#include <gtest/gtest.h>

#include <string>

#include "print/word_count.hpp"

namespace tv {
namespace {

TEST(WordCount, Lines) {
    const struct {
        std::string line;
        int words;
    } cases[] = {
        {"one two three", 3},
        {"one two ", 2},             // a trailing blank
        {"one two \x14", 2},         // a blank and the paragraph mark
        {"one two\x14", 2},
        {"  indented  twice", 2},
        {"broken hy\x16", 1},        // the word goes on in the next line
        {"phen ends", 2},
        {"", 0},
        {"\x14", 0},
        {"\xF7", 0},
        {"/LS 2 words", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(line_words(c.line, " "), c.words);
    }
}

}  // namespace
}  // namespace tv
