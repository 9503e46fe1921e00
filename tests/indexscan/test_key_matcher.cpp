// The multi-key matcher against the rule it replaces: each key looked for in
// the line on its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "indexscan/key_matcher.hpp"

namespace tv {
namespace {

using Keys = std::vector<std::optional<std::string>>;

std::vector<int> matched(KeyMatcher& m, std::string_view line) {
    std::vector<int> found;
    m.for_each_key_in(line, [&](int id) { found.push_back(id); });
    std::sort(found.begin(), found.end());
    return found;
}

TEST(KeyMatcher, ReportsEveryKeyOnceALine) {
    const Keys keys = {"cat", "concat", "at", std::nullopt, "", "Cat", "cat", "nate", "x"};
    for (auto table : {KeyMatcher::Table::Automatic, KeyMatcher::Table::Sparse}) {
        KeyMatcher m(keys, table);
        EXPECT_EQ(matched(m, "concatenate"), (std::vector<int>{0, 1, 2, 4, 6, 7}));
        EXPECT_EQ(matched(m, "Cat"), (std::vector<int>{2, 4, 5}));
        EXPECT_EQ(matched(m, "cat cat cat"), (std::vector<int>{0, 2, 4, 6}));
        EXPECT_EQ(matched(m, ""), (std::vector<int>{4}));
        EXPECT_EQ(matched(m, std::string("c\0at", 4)), (std::vector<int>{2, 4}));
    }
}

TEST(KeyMatcher, KeysOfNULsAndHighBytes) {
    const Keys keys = {std::string("\0\0", 2), std::string("\xFF\x00\xFF", 3), "\xE0"};
    KeyMatcher m(keys);
    EXPECT_EQ(matched(m, std::string("a\0\0\0b", 5)), (std::vector<int>{0}));
    EXPECT_EQ(matched(m, std::string("\xFF\0\xFF\xE0", 4)), (std::vector<int>{1, 2}));
}

// Random keys and lines over a small alphabet (so that keys overlap, repeat
// and lie inside each other) and over all 256 bytes.
TEST(KeyMatcher, AgreesWithOneKeyAtATimeOnRandomInput) {
    std::mt19937 rng(20261224);
    const auto text = [&](int max_len, int alphabet) {
        std::uniform_int_distribution<int> len(0, max_len), byte(0, alphabet - 1);
        std::string s(static_cast<std::size_t>(len(rng)), '\0');
        for (char& c : s) c = static_cast<char>(alphabet == 256 ? byte(rng) : "ab\0c\xE0"[byte(rng)]);
        return s;
    };
    for (int round = 0; round < 300; ++round) {
        const int alphabet = round % 3 == 0 ? 256 : 5;
        Keys keys;
        std::uniform_int_distribution<int> count(0, 40), pick(0, 9);
        const int n = count(rng);
        for (int k = 0; k < n; ++k) {
            if (pick(rng) == 0)
                keys.push_back(std::nullopt);
            else if (pick(rng) == 0 && !keys.empty())
                keys.push_back(keys[static_cast<std::size_t>(k / 2)]);
            else
                keys.push_back(text(6, alphabet));
        }
        KeyMatcher dense(keys), sparse(keys, KeyMatcher::Table::Sparse);
        for (int l = 0; l < 20; ++l) {
            // Long lines are read in pieces side by side: keys across the
            // pieces' seams must still be found.
            const std::string line = text(l % 4 == 0 ? 2000 : 60, alphabet);
            const auto expected = keys_in_line_one_by_one(keys, line);
            ASSERT_EQ(matched(dense, line), expected) << "round " << round;
            ASSERT_EQ(matched(sparse, line), expected) << "round " << round;
        }
    }
}

TEST(KeyMatcher, LongKeysOfManyBytesUseTheSparseForm) {
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> byte(0, 255);
    Keys keys;
    for (int k = 0; k < 300; ++k) {
        std::string s(200, '\0');
        for (char& c : s) c = static_cast<char>(byte(rng));
        keys.push_back(s);
    }
    KeyMatcher m(keys);
    EXPECT_FALSE(m.dense());
    const std::string line = "xx" + *keys[17] + *keys[3] + "yy";
    EXPECT_EQ(matched(m, line), keys_in_line_one_by_one(keys, line));
}

}  // namespace
}  // namespace tv
