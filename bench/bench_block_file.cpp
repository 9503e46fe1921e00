// The block file a tool start reads and its end writes, for a document that
// fills the block: encoding, decoding, the checksum alone, and the round
// trip through a real file.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "bench_documents.hpp"
#include "shared/block/block_file.hpp"

namespace {

using namespace tv;

void EncodeBlock(benchmark::State& st) {
    const SharedBlock b = justified_document(max_text_lines);
    for (auto _ : st) benchmark::DoNotOptimize(encode_block(b));
}
BENCHMARK(EncodeBlock)->Unit(benchmark::kMicrosecond);

void DecodeBlock(benchmark::State& st) {
    const std::string bytes = encode_block(justified_document(max_text_lines));
    for (auto _ : st) benchmark::DoNotOptimize(decode_block(bytes, "bench"));
    st.SetBytesProcessed(static_cast<int64_t>(st.iterations()) * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(DecodeBlock)->Unit(benchmark::kMicrosecond);

void Checksum(benchmark::State& st) {
    const std::string bytes = encode_block(justified_document(max_text_lines));
    for (auto _ : st) benchmark::DoNotOptimize(crc32(bytes));
    st.SetBytesProcessed(static_cast<int64_t>(st.iterations()) * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(Checksum)->Unit(benchmark::kMicrosecond);

void ReadAndWriteBlockFile(benchmark::State& st) {
    const auto path = std::filesystem::temp_directory_path() / "bench_block_file.BLK";
    const SharedBlock b = justified_document(max_text_lines);
    write_block_file(path, b);
    for (auto _ : st) {
        SharedBlock read = read_block_file(path);
        write_block_file(path, read);
    }
    std::filesystem::remove(path);
}
BENCHMARK(ReadAndWriteBlockFile)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
