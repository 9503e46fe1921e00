// The margin pass of the document format program: a document of ordinary
// paragraphs filled to 65 columns re-wrapped to 40 and back. Sizes of a
// quarter, a half and the whole block show that the work grows linearly
// with the document (the pass builds the new lines once and writes them
// back once, instead of moving the rest of the document for every word).
#include <benchmark/benchmark.h>

#include <string>

#include "format/margins.hpp"
#include "host/editor_defaults.hpp"

namespace {

using namespace tv;

// Paragraphs of 3 to 9 lines, filled to `width` columns from column 10.
SharedBlock filled_document(int lines, int width) {
    SharedBlock b = fresh_block();
    static const char* const words[] = {"the",  "margin", "pass",  "moves", "every", "word", "up",   "to",
                                        "fill", "lines",  "while", "each",  "line",  "keeps", "its", "attributes"};
    unsigned seed = 4711;
    auto next = [&] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7FFF; };
    int line = 1;
    while (line <= lines) {
        const int paragraph = 3 + static_cast<int>(next() % 7);
        for (int k = 0; k < paragraph && line <= lines; ++k, ++line) {
            std::string text;
            for (;;) {
                const std::string w = words[next() % (sizeof words / sizeof *words)];
                const std::string candidate = text.empty() ? w : text + " " + w;
                if (static_cast<int>(candidate.size()) > width) break;
                text = candidate;
            }
            if (k == paragraph - 1 || line == lines) text += "\x14";
            b.doc_lines[static_cast<std::size_t>(line)] = text;
            b.attr(line, 0) = 10;
            b.attr(line, 1) = static_cast<int16_t>(width);
        }
    }
    b.last_line = static_cast<int16_t>(lines);
    return b;
}

void set_length(SharedBlock& b, int length) {
    for (int i = 1; i <= b.last_line; ++i) b.attr(i, 1) = static_cast<int16_t>(length);
}

// One re-wrap to `there` and one back to `back` a round.
void rewrap_round(benchmark::State& state, int from, int there) {
    SharedBlock b = filled_document(static_cast<int>(state.range(0)), from);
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
