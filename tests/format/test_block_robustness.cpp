// Every block function on random documents and random marked blocks
// (past the last line, reversed, of one line, at line 1083, lines of 255
// characters): the document stays consistent and text outside the block
// is not touched.
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "format/column_blanks.hpp"
#include "format/column_block.hpp"
#include "format/column_math.hpp"
#include "format/columns.hpp"
#include "format/justify.hpp"
#include "format/line_sort.hpp"
#include "format_rig.hpp"

namespace tv {
namespace {

using namespace format;
using namespace testing;

// Calls the block functions directly on random documents and marks. random_document fills the
// lines, random_block marks some of them, one function runs, and expect_consistent checks the
// result; where a function must stay inside its block, the other lines are also compared with a
// copy taken beforehand. One generator feeds all of this in sequence, so adding, removing or
// reordering functions or draws changes the documents that follow.
std::string random_line(std::mt19937& rng) {
    static const char alphabet[] = "abc 123 +-*/#.@ \x14\x16\xAF\x02";
    // The array ends in a zero byte at index sizeof - 1, so sizeof - 2 is the last real character.
    std::uniform_int_distribution<int> len(0, 12), pick(0, sizeof alphabet - 2), shape(0, 19);
    const int s = shape(rng);
    std::string t;
    // One line in twenty has the full 255 characters, one in twenty a multiple of 20 up to 240,
    // and the rest 0 to 12, so empty lines are common too.
    const int n = s == 0 ? 255 : len(rng) * (s == 1 ? 20 : 1);
    for (int i = 0; i < std::min(n, 255); ++i) t += alphabet[pick(rng)];
    return t;
}

void random_document(std::mt19937& rng, SharedBlock& b) {
    std::uniform_int_distribution<int> lines(1, 40), big(0, 9), margin(1, 30), length(10, 80);
    // About one document in ten fills every line there is, which leaves a function no room to add
    // any.
    const int n = big(rng) == 0 ? max_text_lines : lines(rng);
    for (int i = 1; i <= n; ++i) {
        line(b, i) = random_line(rng);
        b.attr(i, 0) = static_cast<int16_t>(margin(rng));
        b.attr(i, 1) = static_cast<int16_t>(length(rng));
        // Counted from the text just stored, so it must follow it. expect_consistent later holds
        // this count between 0 and the line's length.
        b.attr(i, 2) = static_cast<int16_t>(width_free_count(b, line(b, i)));
    }
    b.last_line = static_cast<int16_t>(n);
}

// Needs last_line set already, since most marks are drawn from 1 to last_line.
void random_block(std::mt19937& rng, SharedBlock& b) {
    std::uniform_int_distribution<int> any(-2, max_text_lines + 2), shape(0, 5);
    const int last = b.last_line;
    std::uniform_int_distribution<int> in(1, last);
    int x = in(rng), y = in(rng);
    switch (shape(rng)) {
    case 0: x = any(rng), y = any(rng); break;          // anywhere, past the end included
    case 1: y = x; break;                               // one line
    case 2: std::swap(x, y); break;                     // maybe reversed
    case 3: x = last, y = max_text_lines; break;        // to line 1083
    default: if (x > y) std::swap(x, y); break;
    }
    b.block_first = static_cast<int16_t>(x);
    b.block_last = static_cast<int16_t>(y);
    // The range is put in order even when the marks are not: marks 9 and 4 give range_line 3 and
    // range_end 9, while block_first stays 9.
    b.range_line = static_cast<int16_t>(std::min(x, y) - 1);
    b.range_end = static_cast<int16_t>(std::max(x, y));
}

// A failed ASSERT leaves only this helper, not the test; the caller checks for failures itself.
void expect_consistent(const SharedBlock& b) {
    ASSERT_GE(b.last_line, 1);
    ASSERT_LE(b.last_line, max_text_lines);
    for (int i = 1; i <= b.last_line; ++i) {
        EXPECT_GE(b.attr(i, 2), 0) << i;
        EXPECT_LE(b.attr(i, 2), static_cast<int>(line(b, i).size())) << i;
    }
    // Text left behind past the end would turn up again once the document grows.
    for (int i = b.last_line + 1; i <= max_text_lines; ++i) {
        EXPECT_TRUE(line(b, i).empty()) << i;
    }
}

// keeps_outside also demands an unchanged last_line. It is false for column copy, for example,
// because its target lines may lie outside the block.
struct Function {
    const char* name;
    std::function<void(Machine&)> run;
    bool keeps_outside;  // lines outside the block keep their text
};

TEST(BlockFunctions, RandomDocumentsAndBlocks) {
    const Function functions[] = {
        {"justify", [](Machine& m) { justify_range(m.block); }, true},
        {"space removal", [](Machine& m) { remove_repeated_blanks(m.block); }, true},
        {"paragraph indent", [](Machine& m) { indent_paragraphs(m.block); }, false},
        {"columns", [](Machine& m) {
             const LineRange r = marked_block(m.block);
             if (!r.empty()) lay_out_columns(m.block, r, 3, 4);
         }, false},
        {"column copy", [](Machine& m) {
             const LineRange r = marked_block(m.block);
             // The target starts two lines into the range, so a longer block overlaps its own
             // target. The cap keeps the start three lines short of the last possible one.
             copy_column_block(m.block, ColumnBlock{r, 3, 5}, std::min(r.first + 2, max_text_lines - 3), 7, true);
         }, false},
        {"column arithmetic", [](Machine& m) {
             try {
                 column_arithmetic(m.block);
             } catch (const RunError& e) {
                 // Random text can divide by zero, which is error 11; any other number is a
                 // failure.
                 EXPECT_EQ(e.number, 11);
             }
         }, true},
        {"blank columns", [](Machine& m) {
             const LineRange r = marked_block(m.block);
             insert_blank_column(m.block, r, 4);
             delete_blank_column(m.block, r, 2);
             right_align(m, r);
         }, true},
        {"sort", [](Machine& m) {
             sort_lines(m.block, marked_block(m.block), SortOrder::Numeric);
             sort_lines(m.block, marked_block(m.block), SortOrder::Alphabetic, 2);
         }, true},
    };
    // A fixed seed, so a failing round comes up again on the next run.
    std::mt19937 rng(20);
    for (const auto& f : functions) {
        SCOPED_TRACE(f.name);
        for (int round = 0; round < 60; ++round) {
            SCOPED_TRACE(round);
            Machine m = scripted_machine();
            random_document(rng, m.block);
            random_block(rng, m.block);
            // A full copy, marks included: the function may alter the marks, so the range is
            // worked out from this copy later.
            const SharedBlock before = m.block;
            f.run(m);
            expect_consistent(m.block);
            if (f.keeps_outside) {
                const LineRange r = marked_block(before);
                // With nothing marked in 8 lines, lo is 9 and hi is 0, so every line counts as
                // outside and must be unchanged.
                const int lo = r.empty() ? before.last_line + 1 : r.first, hi = r.empty() ? 0 : r.last;
                ASSERT_EQ(m.block.last_line, before.last_line);
                for (int i = 1; i <= before.last_line; ++i) {
                    if (i < lo || i > hi) {
                        ASSERT_EQ(line(m.block, i), line(before, i)) << i;
                    }
                }
            }
            // Ends at the first bad round; its function and round number are in the trace.
            if (::testing::Test::HasFailure()) return;
        }
    }
}

}  // namespace
}  // namespace tv
