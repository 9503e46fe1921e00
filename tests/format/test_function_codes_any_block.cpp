// docformat started as the editor starts it, with every function code on
// random documents, random block and cursor words (out of range included)
// and random keys: the program always hands back, the document stays
// consistent, and the functions that work inside the block leave every
// other line as it was.
#include <gtest/gtest.h>

#include <random>

#include "format/docformat.hpp"
#include "format/format_common.hpp"
#include "format_rig.hpp"

namespace tv {
namespace {

using namespace format;

// A document line: words, numbers, formula marks, paragraph marks, soft
// hyphens, fixed blanks, printer controls; now and then 255 characters.
std::string random_text(std::mt19937& rng) {
    static const std::string pieces[] = {"word", "Zeta", "12", "3.5", " ", "  ", "+", "-", "*", "/", "@", "###",
                                         "#.##", ",", "extraordinarily", "\x14", "\x16", "\xAF", "\x02", "\xE1", "/PS", "x"};
    std::uniform_int_distribution<int> pick(0, static_cast<int>(std::size(pieces)) - 1), count(0, 14), shape(0, 24);
    std::string t;
    const int s = shape(rng);
    const std::size_t limit = s == 0 ? 255 : 90;
    for (int n = s == 0 ? 1000 : count(rng); n > 0 && t.size() < limit; --n) t += pieces[pick(rng)];
    if (t.size() > limit) t.resize(limit);
    return t;
}

void random_document(std::mt19937& rng, SharedBlock& b) {
    std::uniform_int_distribution<int> size(1, 30), full(0, 7), left(1, 30), length(10, 80);
    const int n = full(rng) == 0 ? max_text_lines : size(rng);
    for (int i = 1; i <= n; ++i) {
        line(b, i) = random_text(rng);
        b.attr(i, 0) = static_cast<int16_t>(left(rng));
        b.attr(i, 1) = static_cast<int16_t>(length(rng));
        b.attr(i, 2) = static_cast<int16_t>(width_free_count(b, line(b, i)));
    }
    b.last_line = static_cast<int16_t>(n);
}

// A word near the document, at its edges, or anywhere a 16-bit word can be.
int16_t random_word(std::mt19937& rng, int last) {
    std::uniform_int_distribution<int> shape(0, 9), near(-2, last + 2), any(-32768, 32767), small(0, 300);
    switch (shape(rng)) {
    case 0: return static_cast<int16_t>(any(rng));
    case 1: return static_cast<int16_t>(max_text_lines);
    case 2: return static_cast<int16_t>(small(rng));
    default: return static_cast<int16_t>(near(rng));
    }
}

std::string random_keys(std::mt19937& rng) {
    static const char* keys[] = {"Y", "N", "H", "R", "+", "-", "1", "2", "3", "9", "x", "<Left>", "<Right>",
                                 "<Up>", "<Down>", "<Enter>", "<Home>", "<Esc>", "<Del>", "<F1>"};
    std::uniform_int_distribution<int> pick(0, static_cast<int>(std::size(keys)) - 1), count(0, 12);
    std::string k;
    for (int n = count(rng); n > 0; --n) k += keys[pick(rng)];
    return k + "<Home>";
}

void expect_consistent(const SharedBlock& b, bool within_line_limit) {
    ASSERT_GE(b.last_line, 1);
    ASSERT_LE(b.last_line, max_text_lines);
    for (int i = 1; i <= b.last_line; ++i) {
        ASSERT_GE(b.attr(i, 2), 0) << "line " << i;
        ASSERT_LE(b.attr(i, 2), static_cast<int>(line(b, i).size())) << "line " << i;
        if (within_line_limit) {
            ASSERT_LE(line(b, i).size(), 255u) << "line " << i;
        }
    }
    for (int i = b.last_line + 1; i <= max_text_lines; ++i) ASSERT_TRUE(line(b, i).empty()) << "line " << i;
}

struct Code {
    int function;
    bool only_inside;     // lines outside the marked block keep their text
    bool line_limit;      // no line grows past 255 characters
    const char* answers;  // what the function asks first, then random keys
};

TEST(FunctionCodes, AnyBlockLeavesAConsistentDocument) {
    // 5 justify, 6 hyphenation, 10 blank removal, 12 column copy or move,
    // 13 columns, 14 column arithmetic, 16 column blanks, 18 paragraph
    // indent, 19 line sort.
    // Columns side by side, column results and inserted blanks may pass 255
    // characters as the lines they come from allow.
    const Code codes[] = {{5, false, true, ""},
                          {6, false, true, "H"},
                          {10, true, true, ""},
                          {12, false, true, "Y"},
                          {13, false, false, "3<Enter>4<Enter>"},
                          {14, true, false, ""},
                          {16, true, false, "+"},
                          {18, false, true, ""},
                          {19, true, true, "name<Enter>N"}};
    std::mt19937 rng(1083);
    std::uniform_int_distribution<int> coin(0, 1);
    for (const Code& code : codes) {
        SCOPED_TRACE("function " + std::to_string(code.function));
        for (int round = 0; round < 80; ++round) {
            SCOPED_TRACE(round);
            Machine m = testing::scripted_machine(code.answers + random_keys(rng));
            SharedBlock& b = m.block;
            random_document(rng, b);
            b.function_code = static_cast<int16_t>(code.function);
            b.request_code = 0;
            const int last = b.last_line;
            for (int16_t* w : {&b.block_first, &b.block_last, &b.range_line, &b.range_end, &b.block_column,
                               &b.block_width, &b.current_line, &b.cursor_row, &b.cursor_column, &b.first_column})
                *w = random_word(rng, last);
            if (coin(rng) == 1) {
                b.lowercase_mode = 1;  // a field name is asked by the sort
                b.merge_names[0] = "[name]";
            }
            const SharedBlock before = b;

            bool handed_back = false;
            try {
                run_docformat(m);
            } catch (const HandOff& h) {
                handed_back = true;
                EXPECT_EQ(h.target, "TORVALE.EXE");
            } catch (const KeysExhausted&) {
                // A function still waiting for a key: what it did so far must hold.
            }
            if (handed_back) {
                EXPECT_EQ(b.request_code, 20);
            }
            expect_consistent(b, code.line_limit);
            if (code.only_inside && handed_back) {
                const LineRange r = marked_block(before);
                ASSERT_EQ(b.last_line, before.last_line);
                for (int i = 1; i <= before.last_line; ++i)
                    if (r.empty() || i < r.first || i > r.last) {
                        ASSERT_EQ(line(b, i), line(before, i)) << "line " << i;
                    }
            }
            if (::testing::Test::HasFailure()) return;
        }
    }
}

}  // namespace
}  // namespace tv
