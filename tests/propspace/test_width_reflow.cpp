// The width re-wrap of the proportional-spacing preparation, on the block:
// the line split, the paragraph reflow and the page-marker removal.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "propspace/propspace.hpp"
#include "propspace/width_reflow.hpp"
#include "shared/block/document.hpp"

namespace tv::propspace {
namespace {

// One line of a test document. A case that gives only the text gets the same margin and length as
// its neighbours, so the reflow may join them; free must equal the number of width-free control
// characters in text, since it is stored and not counted.
struct Line {
    std::string text;
    int length = 10;  // 60 units: twelve "a"
    int left = 10;
    int free = 0;
};

// Builds the block from the given lines. Document lines count from 1, so k is raised before it is
// used and entry 0 stays out of play. The attribute columns are 0 for the left margin, 1 for the
// line length and 2 for the width-free count. The caller must not pass more than max_text_lines
// lines.
SharedBlock document(const std::vector<Line>& lines) {
    SharedBlock b;
    reset_document(b);
    int k = 0;
    for (const Line& l : lines) {
        ++k;
        b.doc_lines[static_cast<std::size_t>(k)] = l.text;
        b.attr(k, 0) = static_cast<int16_t>(l.left);
        b.attr(k, 1) = static_cast<int16_t>(l.length);
        b.attr(k, 2) = static_cast<int16_t>(l.free);
    }
    b.last_line = static_cast<int16_t>(k);
    return b;
}

// Only lines up to last_line are returned, so comparing the result checks the line count as well
// as the texts. What stands in the rows below must be tested separately.
std::vector<std::string> texts(const SharedBlock& b) {
    std::vector<std::string> out;
    for (int k = 1; k <= b.last_line; ++k) out.push_back(b.doc_lines[static_cast<std::size_t>(k)]);
    return out;
}

using Texts = std::vector<std::string>;
const std::string mark(1, paragraph_mark);

TEST(WidthMeasure, CountsSoftHyphenAndFixedBlank) {
    EXPECT_EQ(measured_width("aM i").value, 5 + 8 + 5 + 3);
    // The soft hyphen gives 4 and the fixed blank 5; the paragraph mark and the other two codes
    // add nothing.
    EXPECT_EQ(measured_width("\x16\xAF\x14\x01\xE1").value, 4 + 5);
    EXPECT_EQ(capacity(10).value, 60);
}

TEST(WidthMeasure, LastFittingCharacter) {
    auto b = document({{"aaaaaaaaaaaa a"}, {"aaaaaaaaaaaa"}, {"aaaaaaaaaaaaa"}});
    // Twelve "a" make 60 units, the blank and the last "a" 5 each, so 70. last_fit counts
    // characters from 1, which makes 12 the last "a" inside the 60.
    EXPECT_EQ(measure_line(b, 1).width.value, 70);
    EXPECT_EQ(measure_line(b, 1).last_fit, 12);  // the blank after twelve "a" no longer fits
    EXPECT_FALSE(too_wide(b, 2));                  // exactly 60 units
    EXPECT_TRUE(too_wide(b, 3));
}

TEST(WidthSplit, LastWordMovesDownAndIsFilledFromTheParagraph) {
    auto b = document({{"aaaa aaaa aaaa"}, {"bb bb bb" + mark}, {"next" + mark}});
    split_line(b, 1);
    EXPECT_EQ(texts(b), (Texts{"aaaa aaaa", "aaaa bb bb", "bb" + mark, "next" + mark}));
    // The inserted line must carry the margin and length of the line it was split from, or a later
    // reflow would see a change of line length and stop there.
    EXPECT_EQ(b.attr(2, 0), 10);
    EXPECT_EQ(b.attr(2, 1), 10);
    EXPECT_EQ(b.active_left_margin, 10);
    EXPECT_EQ(b.active_line_length, 10);
}

TEST(WidthSplit, WhereTheLineBreaks) {
    struct Case {
        const char* name;
        std::string line;
        Texts after;
    };
    // In all cases but the first two the blank at the break is dropped, neither ending the upper
    // line nor starting the lower one. A leading blank is no place to break: it would leave a line
    // without words and the word below as wide as before.
    const Case cases[] = {
        {"no blank: unchanged", "aaaaaaaaaaaaaa", {"aaaaaaaaaaaaaa"}},
        {"only a leading blank: unchanged", " aaaaaaaaaaaaaa", {" aaaaaaaaaaaaaa"}},
        {"first word too wide alone: broken after it", "aaaaaaaaaaaaaa bb", {"aaaaaaaaaaaaaa", "bb"}},
        {"blank is the first character over: broken there", "aaaaaaaaaaaa bb", {"aaaaaaaaaaaa", "bb"}},
        {"narrow letters fit more", "iiiiiiiiiiiiiiiiiiii aa", {"iiiiiiiiiiiiiiiiiiii", "aa"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto b = document({{c.line}});
        split_line(b, 1);
        EXPECT_EQ(texts(b), c.after);
    }
}

TEST(WidthSplit, WidthFreeCountFollowsTheText) {
    auto b = document({{"aaaa aaaa \x02" "aaaa\x02", 10, 10, 2}});
    b.control_codes[0] = 2;
    split_line(b, 1);
    EXPECT_EQ(texts(b), (Texts{"aaaa aaaa", "\x02" "aaaa\x02"}));
    EXPECT_EQ(b.attr(1, 2), 0);
    EXPECT_EQ(b.attr(2, 2), 2);
}

TEST(WidthReflow, FillsAndRemovesEmptiedLines) {
    auto b = document({{"aa"}, {"bb" + mark}, {"cc" + mark}, {"dd" + mark}});
    // A stale block end, set so that the test can see the reflow clear the block marks.
    b.block_last = 7;
    const int stop = reflow(b, 1, b.last_line);
    EXPECT_EQ(texts(b), (Texts{"aa bb" + mark, "cc" + mark, "dd" + mark}));
    EXPECT_EQ(stop, 2);
    // The row freed at the end must lose its text and its attributes, not keep a second copy of
    // "dd".
    EXPECT_TRUE(b.doc_lines[4].empty());
    EXPECT_EQ(b.attr(4, 1), 0);
    EXPECT_EQ(b.block_first, 0);
    EXPECT_EQ(b.block_last, 0);
    // After a join, file_name holds the string put between the two parts: a blank here, empty when
    // no blank was needed.
    EXPECT_EQ(b.file_name, " ");
}

TEST(WidthReflow, Cases) {
    struct Case {
        const char* name;
        std::vector<Line> lines;
        Texts after;
        std::string joiner = " ";
    };
    // The limits are exact. "aaaa aaaa" is 45 units, so " bb" fills the line to just 60 and is
    // taken, while eleven "a" are 55 and " bb" would make 70.
    const Case cases[] = {
        {"words taken from the front while they fit",
         {{"aaaa aaaa"}, {"bb cc dddddd" + mark}},
         {"aaaa aaaa bb", "cc dddddd" + mark}},
        {"nothing fits: unchanged", {{"aaaaaaaaaaa"}, {"bb" + mark}}, {"aaaaaaaaaaa", "bb" + mark}},
        {"a paragraph mark is never pulled across", {{"aa" + mark}, {"bb" + mark}}, {"aa" + mark, "bb" + mark}},
        {"a line after blanks only joins without a blank",
         {{"   "}, {"aaaa" + mark}},
         {"   aaaa" + mark},
         ""},
        {"a lone paragraph mark joins without a blank", {{"aa"}, {mark}}, {"aa" + mark}, ""},
        {"a line after an empty line joins without a blank", {{""}, {"aa" + mark}}, {"aa" + mark}, ""},
        {"the reflow stops where the line length changes",
         {{"aa", 10}, {"bb" + mark, 12}},
         {"aa", "bb" + mark}},
        {"leading blanks of a continued line go",
         {{"aa"}, {"   bb" + mark}},
         {"aa bb" + mark}},
        {"a leftover soft hyphen joins the word halves",
         {{"aa" + mark}, {"exam\x16-ple" + mark}},
         {"aa" + mark, "example" + mark}},
        {"a soft hyphen at the line end stays",
         {{"aaaaaaaaaa"}, {"ex\x16" + std::string()}},
         {"aaaaaaaaaa", "ex\x16"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto b = document(c.lines);
        reflow(b, 1, b.last_line);
        EXPECT_EQ(texts(b), c.after);
        // The joiner is checked only where a line vanished; cases that keep their line count say
        // nothing of file_name.
        if (c.after.size() < c.lines.size()) {
            EXPECT_EQ(b.file_name, c.joiner);
        }
    }
}

TEST(WidthReflow, MovedWordsTakeTheirWidthFreeCharacters) {
    auto b = document({{"aa"}, {"\x01" "bb bb\x01 cccccccccccc" + mark, 10, 10, 2}});
    reflow(b, 1, b.last_line);
    EXPECT_EQ(texts(b), (Texts{"aa \x01" "bb bb\x01", "cccccccccccc" + mark}));
    EXPECT_EQ(b.attr(1, 2), 2);
    EXPECT_EQ(b.attr(2, 2), 0);
}

TEST(WidthReflow, StopsAtTheLimit) {
    auto b = document({{"aa"}, {"bb"}, {"cc" + mark}});
    const int stop = reflow(b, 1, 1);
    EXPECT_EQ(stop, 1);
    EXPECT_EQ(texts(b), (Texts{"aa", "bb", "cc" + mark}));
}

TEST(PageMarkers, RemovedWhereverTheyStand) {
    const std::string m = "/\xDF\xDF";
    auto b = document({{m + "1"}, {"aa"}, {m}, {m + "x"}, {"bb"}, {"/\xDF" "c"}, {m}});
    // An odd length on the last row shows that freed rows have their attributes cleared too.
    b.attr(7, 1) = 33;
    remove_page_markers(b);
    EXPECT_EQ(texts(b), (Texts{"aa", "bb", "/\xDF" "c"}));
    for (int k = 4; k <= 7; ++k) {
        EXPECT_TRUE(b.doc_lines[static_cast<std::size_t>(k)].empty());
        EXPECT_EQ(b.attr(k, 1), 0);
    }
}

TEST(PrepareRange, MarkedOnceOnly) {
    auto b = document({{"aa" + mark}});
    b.active_left_margin = 12;
    b.active_line_length = 50;
    mark_prepared(b);
    mark_prepared(b);
    EXPECT_EQ(texts(b), (Texts{"aa" + mark, "/PS" + mark}));
    EXPECT_EQ(b.attr(2, 0), 12);
    EXPECT_EQ(b.attr(2, 1), 50);
    // With every row in use there is no room for the "/PS" line, and the call must leave the line
    // count as it is.
    auto full = document(std::vector<Line>(max_text_lines, Line{"aa"}));
    mark_prepared(full);
    EXPECT_EQ(full.last_line, max_text_lines);
}

TEST(PrepareRange, CurrentScreenOnly) {
    // 30 one-line paragraphs too wide by their last word; the screen starts at line 3.
    std::vector<Line> lines(30, Line{"aaaa aaaa aaaa" + mark});
    auto b = document(lines);
    b.current_line = 2;
    const WorkRange r = prepare_range(b, false);
    EXPECT_EQ(r.first, 3);
    EXPECT_EQ(r.last, 25 + 23);  // each of the 23 lines gained one
    EXPECT_EQ(b.last_line, 30 + 23);
    EXPECT_EQ(b.doc_lines[2], "aaaa aaaa aaaa" + mark);
    EXPECT_EQ(b.doc_lines[3], "aaaa aaaa");
    EXPECT_EQ(b.doc_lines[4], "aaaa" + mark);
    EXPECT_EQ(b.doc_lines[48], "aaaa" + mark);
    EXPECT_EQ(b.doc_lines[49], "aaaa aaaa aaaa" + mark);  // below the screen: left alone
    EXPECT_EQ(b.current_line, 2);
    EXPECT_EQ(b.block_first, 3);
}

// Random documents: words of varied widths in paragraphs of varied line
// lengths, some lines too wide, some with width-free characters.
struct RandomDoc {
    std::vector<Line> lines;
};

// Makes at most 12 paragraphs of 6 rows. All rows of a paragraph share one length, as the reflow
// stops where it changes. The letters include no hyphen, because the reflow may drop one after a
// soft hyphen and the word comparison would then fail.
RandomDoc random_document(std::mt19937& rng) {
    static const std::string letters = "aeiouMWmwlitfrsxyzABCDEFGH.,;'0123456789";
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    RandomDoc d;
    const int paragraphs = pick(1, 12);
    for (int p = 0; p < paragraphs; ++p) {
        const int length = std::vector<int>{8, 15, 30, 40, 65}[static_cast<std::size_t>(pick(0, 4))];
        const int rows = pick(1, 6);
        for (int r = 0; r < rows; ++r) {
            Line l;
            l.length = length;
            const int words = pick(0, 14);
            for (int w = 0; w < words; ++w) {
                if (!l.text.empty()) l.text += std::string(static_cast<std::size_t>(pick(1, 2)), ' ');
                const int n = pick(1, 12);
                for (int c = 0; c < n; ++c) {
                    if (pick(0, 30) == 0) {
                        l.text += '\x02';
                        // Counted as it is added, so the attribute agrees with the text from the
                        // start.
                        ++l.free;
                    }
                    l.text += letters[static_cast<std::size_t>(pick(0, static_cast<int>(letters.size()) - 1))];
                }
            }
            if (r == rows - 1) l.text += paragraph_mark;
            if (l.text.empty()) l.text = "x";
            d.lines.push_back(l);
        }
    }
    return d;
}

// The words in order, across lines; a paragraph mark ends a word.
std::vector<std::string> words(const SharedBlock& b) {
    std::vector<std::string> out;
    std::string w;
    for (int k = 1; k <= b.last_line; ++k) {
        // The added blank closes the last word of the line, so it does not run into the first word
        // of the next.
        for (char c : b.doc_lines[static_cast<std::size_t>(k)] + " ") {
            if (c == ' ' || c == paragraph_mark) {
                if (!w.empty()) out.push_back(w);
                w.clear();
                if (c == paragraph_mark) out.emplace_back("<P>");
            } else {
                w += c;
            }
        }
    }
    return out;
}

TEST(PrepareRangeProperty, NoWordLostAndEveryLineFits) {
    std::mt19937 rng(1234);
    for (int round = 0; round < 400; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const RandomDoc d = random_document(rng);
        auto b = document(d.lines);
        b.control_codes[0] = 2;
        const auto before = words(b);
        prepare_range(b, true);
        ASSERT_EQ(words(b), before);
        for (int k = 1; k <= b.last_line; ++k) {
            const Text& t = b.doc_lines[static_cast<std::size_t>(k)];
            SCOPED_TRACE("line " + std::to_string(k) + ": " + t);
            if (too_wide(b, k)) {
                // The search starts at the second character because a leading blank offers no
                // break and may remain on a line that is too wide.
                EXPECT_EQ(t.find(' ', 1), Text::npos) << "a too-wide line holds one word only";
            }
            EXPECT_EQ(b.attr(k, 2), static_cast<int>(std::count(t.begin(), t.end(), '\x02')));
        }
        // Joins shorten the document, and no old text may remain in the rows below its new end.
        for (int k = b.last_line + 1; k <= max_text_lines; ++k) ASSERT_TRUE(b.doc_lines[static_cast<std::size_t>(k)].empty());
    }
}

}  // namespace
}  // namespace tv::propspace
