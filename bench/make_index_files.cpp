// Writes the inputs of the index process benchmarks (bench/index_compare.sh)
// into a folder: D0.DOC .. D18.DOC (1083 lines of Zipf-distributed words
// each), INDEX.QV and keys.txt (the same 1080 keys), and corpus.txt (50 MB
// of such lines).
#include <filesystem>
#include <fstream>
#include <iostream>

#include "index_corpus.hpp"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: make_index_files FOLDER\n";
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::filesystem::create_directories(folder);
    tv::bench::ZipfWords z;
    const auto keys = tv::bench::index_keys(z);
    std::ofstream index(folder / "INDEX.QV", std::ios::binary), plain(folder / "keys.txt", std::ios::binary);
    for (const auto& k : keys) {
        index << k << "\r\n";
        plain << k << "\n";
    }
    for (int f = 0; f < 19; ++f) {
        std::ofstream out(folder / ("D" + std::to_string(f) + ".DOC"), std::ios::binary);
        for (int i = 1; i <= 1083; ++i) out << z.line() << (i % 6 == 0 ? "\x14" : "") << "\r\n";
    }
    std::ofstream corpus(folder / "corpus.txt", std::ios::binary);
    tv::bench::ZipfWords c;
    for (std::size_t bytes = 0; bytes < 50u << 20;) {
        const std::string l = c.line(72);
        corpus << l << "\n";
        bytes += l.size() + 1;
    }
    return 0;
}
