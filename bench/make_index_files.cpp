// Writes the inputs of the index process benchmarks (bench/index_compare.sh)
// into a folder: D0.DOC .. D19.DOC (1083 lines of about 72 characters of
// Zipf-distributed words each), L0.DOC .. L19.DOC (1083 lines of about 2400
// characters each: the largest documents the format holds, 52 MB in all),
// INDEX.QV and keys.txt (the same 1080 keys).
#include <filesystem>
#include <fstream>
#include <iostream>

#include "index_corpus.hpp"

namespace {

void write_documents(const std::filesystem::path& folder, char letter, std::size_t width, tv::bench::ZipfWords& z) {
    for (int f = 0; f < 20; ++f) {
        std::ofstream out(folder / (letter + std::to_string(f) + ".DOC"), std::ios::binary);
        for (int i = 1; i <= 1083; ++i) out << z.line(width) << (i % 6 == 0 ? "\x14" : "") << "\r\n";
    }
}

}  // namespace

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
    write_documents(folder, 'D', 64, z);
    write_documents(folder, 'L', 2390, z);
    return 0;
}
