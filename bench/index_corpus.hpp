// Inputs of the index benchmarks: text of words drawn from a Zipf
// distribution over a synthetic vocabulary, documents of such text, and a
// key list of 1080 keys: 1000 words at log-spaced ranks (from the most
// common word to the rarest), 20 words that never occur and 60 two-word
// phrases of common words.
#pragma once

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace tv::bench {

class ZipfWords {
public:
    explicit ZipfWords(int vocabulary = 50000, unsigned seed = 1083) : rng_(seed) {
        std::mt19937 names(seed * 7 + 1);
        std::uniform_int_distribution<int> len(2, 9), letter(0, 25);
        for (int r = 0; r < vocabulary; ++r) {
            // Rank + letters keeps the words distinct.
            std::string w;
            for (int k = len(names); k > 0; --k) w += static_cast<char>('a' + letter(names));
            words_.push_back(w + static_cast<char>('a' + r % 26) + std::to_string(r / 26 % 10));
        }
        double sum = 0;
        for (int r = 1; r <= vocabulary; ++r) cumulative_.push_back(sum += 1.0 / r);
        for (double& c : cumulative_) c /= sum;
    }
    const std::string& word(int rank) const { return words_[static_cast<std::size_t>(rank - 1)]; }
    int size() const { return static_cast<int>(words_.size()); }
    const std::string& next() {
        const double u = std::uniform_real_distribution<double>(0, 1)(rng_);
        const auto at = std::lower_bound(cumulative_.begin(), cumulative_.end(), u) - cumulative_.begin();
        return words_[static_cast<std::size_t>(std::min<long>(at, size() - 1))];
    }
    // A line of words up to about `width` characters.
    std::string line(std::size_t width = 64) {
        std::string s;
        while (s.size() < width) {
            if (!s.empty()) s += ' ';
            s += next();
        }
        return s;
    }

private:
    std::mt19937 rng_;
    std::vector<std::string> words_;
    std::vector<double> cumulative_;
};

inline std::vector<std::string> index_keys(const ZipfWords& z) {
    std::vector<std::string> keys;
    std::vector<bool> taken(static_cast<std::size_t>(z.size()) + 1, false);
    for (int k = 0; k < 1000; ++k) {
        int rank = static_cast<int>(std::lround(std::exp(std::log(z.size()) * k / 999.0)));
        while (rank < z.size() && taken[static_cast<std::size_t>(rank)]) ++rank;
        taken[static_cast<std::size_t>(rank)] = true;
        keys.push_back(z.word(rank));
    }
    for (int k = 0; k < 20; ++k) keys.push_back("Absent" + std::to_string(k) + "Word");
    for (int k = 0; k < 60; ++k) keys.push_back(z.word(1 + k % 12) + " " + z.word(1 + (k * 5 + 3) % 17));
    return keys;
}

}  // namespace tv::bench
