// The margin pass of the document format program: a document of ordinary
// paragraphs filled to 65 columns re-wrapped to 40 and back. Sizes of a
// quarter, a half and the whole block show that the work grows linearly
// with the document (the pass builds the new lines once and writes them
// back once, instead of moving the rest of the document for every word).
#include <benchmark/benchmark.h>

#include <string>

#include "bench_documents.hpp"
#include "format/margins.hpp"

namespace {

using namespace tv;

void set_length(SharedBlock& b, int length) {
    for (int i = 1; i <= b.last_line; ++i) b.attr(i, 1) = static_cast<int16_t>(length);
}

// One re-wrap to `there` and one back to `back` a round.
void rewrap_round(benchmark::State& state, int from, int there) {
    SharedBlock b = fixed_pitch_document(static_cast<int>(state.range(0)), from);
    int lines_there = 0;
    for (auto _ : state) {
        set_length(b, there);
        lines_there = format::rewrap_document(b, 10, there).lines_after;
        set_length(b, from);
        format::rewrap_document(b, 10, from);
        benchmark::DoNotOptimize(b.doc_lines[1].data());
    }
    state.counters["lines_there"] = lines_there;
    state.counters["lines_back"] = b.last_line;
}

// Filled at 65, narrowed to 40 and widened again. The whole block cannot
// grow: its paragraphs keep their lines (and the pass says so).
void BM_Rewrap65To40AndBack(benchmark::State& state) { rewrap_round(state, 65, 40); }
BENCHMARK(BM_Rewrap65To40AndBack)->Arg(270)->Arg(541)->Arg(1083)->Unit(benchmark::kMicrosecond);

// Filled at 40, widened to 65 and narrowed again: every size does the full work.
void BM_Rewrap40To65AndBack(benchmark::State& state) { rewrap_round(state, 40, 65); }
BENCHMARK(BM_Rewrap40To65AndBack)->Arg(270)->Arg(541)->Arg(1083)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
