// The byte count of the text helpers, eight bytes at a time, against a
// byte-by-byte count: every length around a word, the byte at every place,
// and bytes that differ from it only in the top bit or by one.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#include "shared/base/text.hpp"

namespace tv {
namespace {

TEST(CountOf, CountsAsByteByByteDoes) {
    std::mt19937 random(7);
    for (const char c : {' ', '\0', '\x7F', '\x80', '\xA0', '\xFF', 'a'}) {
        // Neighbours of c that a word-wide test could confuse with it.
        const std::string near = {c, static_cast<char>(c ^ 0x80), static_cast<char>(c + 1), static_cast<char>(c - 1), 'x'};
        for (std::size_t size = 0; size <= 33; ++size) {
            for (int round = 0; round < 20; ++round) {
                std::string s(size, 'x');
                for (char& b : s) b = near[random() % near.size()];
                EXPECT_EQ(count_of(s, c), static_cast<std::size_t>(std::count(s.begin(), s.end(), c)))
                    << "byte " << int(static_cast<unsigned char>(c)) << " size " << size;
            }
        }
    }
    EXPECT_EQ(count_of(std::string(64, ' '), ' '), 64u);
    EXPECT_EQ(count_of("", ' '), 0u);
}

}  // namespace
}  // namespace tv
