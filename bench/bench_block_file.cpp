// The block file a tool start reads and its end writes, for a document that
// fills the block: encoding, decoding, the checksum alone, and the round
// trip through a real file.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "bench_documents.hpp"
#include "shared/base/safe_write.hpp"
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

// The block file's end of a run, whole: read, then written back when the
// run changed the block (one flush, of the file), or left as it is. Beside
// them the same bytes written with the rule for other files (two flushes:
// the file, then its folder). The disk's waits vary much: see min and median.
// Argument 1: the run changed the block (it is written), 0: it did not.
void ReadAndWriteBackBlockFile(benchmark::State& st) {
    const auto path = std::filesystem::temp_directory_path() / "bench_block_file.BLK";
    const SharedBlock b = justified_document(max_text_lines);
    write_block_file(path, b);
    for (auto _ : st) {
        std::string as_read;
        SharedBlock read = read_block_file(path, &as_read);
        read.error_number = static_cast<int16_t>(read.error_number + st.range(0));
        benchmark::DoNotOptimize(write_block_file(path, read, &as_read));
    }
    std::filesystem::remove(path);
}

void WriteBlockBytesFlushingFileAndFolder(benchmark::State& st) {
    const auto path = std::filesystem::temp_directory_path() / "bench_block_file.BLK";
    std::string bytes = encode_block(justified_document(max_text_lines));
    for (auto _ : st) {
        ++bytes[bytes.size() / 2];
        write_file_safely(path, bytes);
    }
    std::filesystem::remove(path);
}

double fastest(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

#define BLOCK_FILE_BENCHMARK(name)                                                                     \
    BENCHMARK(name)->Unit(benchmark::kMicrosecond)->Iterations(50)->Repetitions(12)->ReportAggregatesOnly(true) \
        ->ComputeStatistics("min", fastest)
BLOCK_FILE_BENCHMARK(ReadAndWriteBackBlockFile)->ArgName("changed")->Arg(1)->Arg(0);
BLOCK_FILE_BENCHMARK(WriteBlockBytesFlushingFileAndFolder);

}  // namespace

BENCHMARK_MAIN();
