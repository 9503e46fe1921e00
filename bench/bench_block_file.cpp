// The block file a tool start reads and its end writes, for a document that
// fills the block: encoding, decoding, the checksum alone, and the round
// trip through a real file.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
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
// run changed the block (one flush, of the file), or left as it is. The
// disk's waits vary much: see min and median.
// Argument 1: the run changed the block (it is written), 0: it did not.
void ReadAndWriteBackBlockFile(benchmark::State& st) {
    const auto path = std::filesystem::temp_directory_path() / "bench_block_file.BLK";
    const SharedBlock b = justified_document(max_text_lines);
    write_block_file(path, b);
    for (auto _ : st) {
        SharedBlock read = read_block_file(path);
        read.error_number = static_cast<int16_t>(read.error_number + st.range(0));
        benchmark::DoNotOptimize(write_changed_block_file(path, read));
    }
    std::filesystem::remove(path);
}

// The same changed block written both ways in turn, so that both see the
// same moods of the disk: the block file's one flush, and the rule for other
// files (two flushes: the file, then its folder). Counters in microseconds.
void ChangedBlockOneFlushThenTwo(benchmark::State& st) {
    const auto path = std::filesystem::temp_directory_path() / "bench_block_file.BLK";
    SharedBlock b = justified_document(max_text_lines);
    double one = 0, two = 0;
    const auto micros = [](auto since) {
        return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - since).count();
    };
    for (auto _ : st) {
        ++b.error_number;
        auto start = std::chrono::steady_clock::now();
        write_block_file(path, b);
        one += micros(start);
        ++b.error_number;
        const std::string bytes = encode_block(b);
        start = std::chrono::steady_clock::now();
        write_file_safely(path, bytes);
        two += micros(start);
    }
    st.counters["one_flush_us"] = one / static_cast<double>(st.iterations());
    st.counters["two_flushes_us"] = two / static_cast<double>(st.iterations());
    std::filesystem::remove(path);
}

double fastest(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

#define BLOCK_FILE_BENCHMARK(name)                                                                     \
    BENCHMARK(name)->Unit(benchmark::kMicrosecond)->Iterations(50)->Repetitions(12)->ReportAggregatesOnly(true) \
        ->ComputeStatistics("min", fastest)
BLOCK_FILE_BENCHMARK(ReadAndWriteBackBlockFile)->ArgName("changed")->Arg(1)->Arg(0);
BLOCK_FILE_BENCHMARK(ChangedBlockOneFlushThenTwo);

}  // namespace

BENCHMARK_MAIN();
