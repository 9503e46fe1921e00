// The multi-key matcher against the rule it replaces (each key looked for in
// the line on its own), and its window form against the automaton: the same
// keys in the same order, the same index entries.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include "host/editor_defaults.hpp"
#include "indexscan/entry_scan.hpp"
#include "indexscan/key_matcher.hpp"

namespace tv {
namespace {

using Keys = std::vector<std::optional<std::string>>;

// The keys found in the order they are reported.
template <class Matcher> std::vector<int> reported(Matcher& m, std::string_view line) {
    std::vector<int> found;
    m.for_each_key_in(line, [&](int id) { found.push_back(id); });
    return found;
}

std::vector<int> matched(KeyMatcher& m, std::string_view line) {
    std::vector<int> found = reported(m, line);
    std::sort(found.begin(), found.end());
    return found;
}

constexpr KeyMatcher::Table all_tables[] = {KeyMatcher::Table::Automatic, KeyMatcher::Table::Automaton, KeyMatcher::Table::Sparse};

TEST(KeyMatcher, ReportsEveryKeyOnceALine) {
    const Keys keys = {"cat", "concat", "at", std::nullopt, "", "Cat", "cat", "nate", "x"};
    for (auto table : all_tables) {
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
    for (auto table : all_tables) {
        KeyMatcher m(keys, table);
        EXPECT_EQ(matched(m, std::string("a\0\0\0b", 5)), (std::vector<int>{0}));
        EXPECT_EQ(matched(m, std::string("\xFF\0\xFF\xE0", 4)), (std::vector<int>{1, 2}));
        // A key of NULs is not found in the zeros after a line's end.
        EXPECT_EQ(matched(m, std::string("a\0", 2)), (std::vector<int>{}));
    }
}

// Each key at its first occurrence, by where it ends, the longer first
// where two end together, equal keys by number.
TEST(KeyMatcher, ReportsInTheOrderTheKeysEnd) {
    const Keys keys = {"printer", "int", "print", "er", "", "int", "rin", "p"};
    for (auto table : all_tables) {
        KeyMatcher m(keys, table);
        EXPECT_EQ(reported(m, "printer int"), (std::vector<int>{4, 7, 6, 2, 1, 5, 0, 3}));
    }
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
        KeyMatcher automatic(keys), dense(keys, KeyMatcher::Table::Automaton), sparse(keys, KeyMatcher::Table::Sparse);
        for (int l = 0; l < 20; ++l) {
            // Long lines are read in pieces side by side: keys across the
            // pieces' seams must still be found.
            const std::string line = text(l % 4 == 0 ? 2000 : 60, alphabet);
            const auto expected = keys_in_line_one_by_one(keys, line);
            ASSERT_EQ(matched(dense, line), expected) << "round " << round;
            ASSERT_EQ(matched(sparse, line), expected) << "round " << round;
            ASSERT_EQ(reported(automatic, line), reported(dense, line)) << "round " << round;
        }
    }
}

// The window form on its own (also for key sets the matcher would not give
// it) against the automaton, order included: keys of one to thirty bytes, so
// that short keys, keys compared in one word and longer ones all occur, on
// lines of every length up to a few hundred bytes; in every other round
// some of the keys found are set aside, and all taken back now and then.
TEST(WindowMatcher, ReportsWhatTheAutomatonReports) {
    std::mt19937 rng(1083);
    for (int round = 0; round < 400; ++round) {
        const bool bytes = round % 4 == 0;
        const auto text = [&](std::size_t len) {
            std::uniform_int_distribution<int> byte(0, bytes ? 255 : 3);
            std::string s(len, '\0');
            for (char& c : s) c = static_cast<char>(bytes ? byte(rng) : "ab\0 "[byte(rng)]);
            return s;
        };
        std::uniform_int_distribution<int> count(0, 60), key_len(0, round % 3 == 0 ? 30 : 8), line_len(0, 300);
        Keys keys;
        const int n = count(rng);
        for (int k = 0; k < n; ++k) keys.push_back(k % 11 == 10 ? std::nullopt : std::optional(text(static_cast<std::size_t>(key_len(rng)))));
        WindowMatcher windows(keys);
        KeyMatcher automaton(keys, KeyMatcher::Table::Automaton);
        // Keys set aside are not reported, the others as before.
        std::vector<bool> aside(keys.size(), false);
        for (int l = 0; l < 30; ++l) {
            std::string line = text(static_cast<std::size_t>(line_len(rng)));
            // Some keys placed in the line, at its start and end too.
            if (!keys.empty() && l % 2 == 0) {
                const auto& k = keys[rng() % keys.size()];
                if (k) line = (l % 4 == 0 ? *k + line : line + *k);
            }
            std::vector<int> expected;
            for (const int k : reported(automaton, line))
                if (!aside[static_cast<std::size_t>(k)]) expected.push_back(k);
            const auto got = reported(windows, line);
            ASSERT_EQ(got, expected) << "round " << round << " line " << l;
            if (l % 10 == 9) {
                windows.take_back_all();
                aside.assign(keys.size(), false);
            } else if (round % 2 == 1) {
                for (const int k : got)
                    if (rng() % 2 == 0) {
                        windows.set_aside(k);
                        aside[static_cast<std::size_t>(k)] = true;
                    }
            }
        }
    }
}

// Keys that share their first bytes are told apart by other windows; a key
// set that has more keys than max_group with no window of their own (the
// same four-byte key many times) is left to the automaton.
TEST(WindowMatcher, KeysWithoutAWindowOfTheirOwnDoNotSuit) {
    Keys keys;
    for (std::size_t k = 0; k <= 3 * WindowMatcher::max_group; ++k) keys.push_back("Absent" + std::to_string(k) + "Word");
    EXPECT_TRUE(WindowMatcher::suits(keys));
    keys.assign(WindowMatcher::max_group, std::string("word"));
    EXPECT_TRUE(KeyMatcher(keys).uses_windows());
    keys.push_back(std::string("word"));
    EXPECT_FALSE(WindowMatcher::suits(keys));
    EXPECT_FALSE(KeyMatcher(keys).uses_windows());
}

// Every example document scanned with the book's keys and with random
// pieces of its own text as keys: the entries (page lists) are the same
// with the window form as with the automaton alone, for the document's own
// lines and for its text joined into lines of 2400 characters.
TEST(WindowMatcher, EntriesOfEveryExampleDocumentAreTheAutomatons) {
    const std::filesystem::path examples = std::filesystem::path(TV_SOURCE_DIR) / "examples";
    std::vector<std::string> book_keys;
    {
        std::ifstream in(examples / "book" / "INDEX.QV", std::ios::binary);
        for (std::string k; std::getline(in, k);) {
            if (!k.empty() && k.back() == '\r') k.pop_back();
            book_keys.push_back(k);
        }
    }
    ASSERT_FALSE(book_keys.empty());
    std::mt19937 rng(72);
    int documents = 0;
    for (const auto& file : std::filesystem::recursive_directory_iterator(examples)) {
        if (file.path().extension() != ".DOC") continue;
        ++documents;
        std::ifstream in(file.path(), std::ios::binary);
        const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::vector<std::string> lines;
        for (std::size_t at = 0; at < all.size();) {
            const auto end = std::min(all.find('\n', at), all.size());
            lines.push_back(all.substr(at, end - at));
            if (!lines.back().empty() && lines.back().back() == '\r') lines.back().pop_back();
            at = end + 1;
        }
        std::vector<std::string> long_lines(1);
        for (const auto& l : lines) {
            if (long_lines.back().size() > 2400) long_lines.emplace_back();
            long_lines.back() += l + ' ';
        }
        std::vector<std::string> keys = book_keys;
        keys.push_back("/* carried only");
        for (int k = 0; k < 40 && !all.empty(); ++k) {
            const std::size_t at = rng() % all.size();
            std::string piece = all.substr(at, 1 + rng() % 12);
            piece.erase(std::remove_if(piece.begin(), piece.end(), [](char c) { return c == '\r' || c == '\n'; }), piece.end());
            keys.push_back(piece);
        }
        for (const auto* text : {&lines, &long_lines}) {
            SharedBlock by_windows = fresh_block(), by_automaton = fresh_block();
            for (SharedBlock* b : {&by_windows, &by_automaton}) {
                for (std::size_t k = 0; k < keys.size(); ++k) b->doc_lines[k + 1] = keys[k];
                b->entry_count = static_cast<int16_t>(keys.size());
            }
            IndexCheck windows(by_windows), automaton(by_automaton, KeyMatcher::Table::Automaton);
            for (std::size_t i = 0; i < text->size(); ++i) {
                // A new page every seven lines, with a jump now and then.
                const auto page = static_cast<int16_t>(1 + i / 7 + i / 50);
                by_windows.page_counter = by_automaton.page_counter = page;
                windows.examine((*text)[i]);
                automaton.examine((*text)[i]);
            }
            windows.write_entries();
            automaton.write_entries();
            for (std::size_t k = 1; k <= keys.size(); ++k)
                ASSERT_EQ(by_windows.doc_lines[k], by_automaton.doc_lines[k]) << file.path() << " key " << k;
        }
    }
    EXPECT_GE(documents, 10);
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
    KeyMatcher m(keys, KeyMatcher::Table::Automaton);
    EXPECT_FALSE(m.dense());
    const std::string line = "xx" + *keys[17] + *keys[3] + "yy";
    EXPECT_EQ(matched(m, line), keys_in_line_one_by_one(keys, line));
}

}  // namespace
}  // namespace tv
