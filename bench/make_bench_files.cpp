// Writes the inputs of the process benchmarks (bench/compare.sh) into a
// folder: BENCH.DOC (a document of N justified lines), BENCH.BLK (a block
// file holding that document, as a tool start reads it) and bench.roff (the
// same paragraphs for groff, filled and justified to the same 6-inch line).
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "bench_documents.hpp"
#include "shared/block/block_file.hpp"
#include "shared/document_file.hpp"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: make_bench_files LINES FOLDER\n";
        return 2;
    }
    const int lines = std::atoi(argv[1]);
    if (lines < 1 || lines > tv::max_text_lines) {
        std::cerr << "make_bench_files: LINES must be 1.." << tv::max_text_lines << "\n";
        return 2;
    }
    const std::filesystem::path folder = argv[2];
    std::filesystem::create_directories(folder);
    const tv::SharedBlock b = tv::justified_document(lines);

    std::ofstream((folder / "BENCH.DOC"), std::ios::binary) << tv::format_document(b, "BENCH.DOC");
    tv::write_block_file(folder / "BENCH.BLK", b);

    std::ofstream roff(folder / "bench.roff", std::ios::binary);
    roff << ".ll 6i\n.ad b\n.pl 11i\n";
    for (int i = 1; i <= b.last_line; ++i) {
        std::string text = b.doc_lines[static_cast<std::size_t>(i)];
        const bool paragraph_end = !text.empty() && text.back() == '\x14';
        if (paragraph_end) text.pop_back();
        roff << text << "\n";
        if (paragraph_end) roff << ".sp\n";
    }
    return 0;
}
