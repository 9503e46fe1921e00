// The proportional-spacing preparation over whole documents: a document
// typed for fixed pitch (its lines are filled again by width, so many lines
// empty and go), one long paragraph of short lines (every line but the first
// empties: the in-paragraph removal), and lines too wide by half (splits).
#include <benchmark/benchmark.h>

#include <string>

#include "propspace/propspace.hpp"
#include "propspace/width_reflow.hpp"
#include "shared/block/document.hpp"

namespace {

using tv::SharedBlock;

SharedBlock document(int lines, int length, const std::string& text, int paragraph_every) {
    SharedBlock b;
    tv::reset_document(b);
    for (int k = 1; k <= lines; ++k) {
        b.doc_lines[static_cast<std::size_t>(k)] = text + (k % paragraph_every == 0 ? "\x14" : "");
        b.attr(k, 0) = 10;
        b.attr(k, 1) = static_cast<int16_t>(length);
    }
    b.last_line = static_cast<int16_t>(lines);
    return b;
}

void run(benchmark::State& state, const SharedBlock& doc) {
    for (auto _ : state) {
        SharedBlock b = doc;
        tv::propspace::prepare_range(b, true);
        benchmark::DoNotOptimize(b.last_line);
    }
    state.SetComplexityN(state.range(0));
}

void FixedPitchDocument(benchmark::State& state) {
    run(state, document(static_cast<int>(state.range(0)), 60, "Proportional printing holds more text on a line than the", 8));
}

void OneLongParagraph(benchmark::State& state) {
    run(state, document(static_cast<int>(state.range(0)), 60, "ab cd", 1000000));
}

void TooWideLines(benchmark::State& state) {
    // Half of the block: every line splits once, so the document doubles.
    run(state, document(static_cast<int>(state.range(0)), 30, "aaaa bbbb cccc dddd eeee ffff gggg hhhh iiii jjjj", 1));
}

}  // namespace

BENCHMARK(FixedPitchDocument)->RangeMultiplier(2)->Range(128, 1024)->Complexity();
BENCHMARK(OneLongParagraph)->RangeMultiplier(2)->Range(128, 1024)->Complexity();
BENCHMARK(TooWideLines)->RangeMultiplier(2)->Range(64, 512)->Complexity();
BENCHMARK_MAIN();
