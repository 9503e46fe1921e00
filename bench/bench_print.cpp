// The print formatter on a document of ordinary justified paragraphs: the
// full print (proportional, every line justified but the paragraph ends)
// and the pagination pass that writes page marker lines. Sizes of a quarter,
// a half and the whole block show that the work grows with the document.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "host/editor_defaults.hpp"
#include "print/line_output.hpp"
#include "print/page_layout.hpp"
#include "shared/width_table.hpp"

namespace {

using namespace tv;

// Paragraphs of 3 to 9 lines, filled to 60 columns as the editor fills them.
SharedBlock justified_document(int lines) {
    SharedBlock b = fresh_block();
    static const char* const words[] = {"the",    "printer", "moves",   "from",  "middle", "of",        "one",
                                        "letter", "to",      "next",    "while", "every",  "paragraph", "keeps",
                                        "its",    "words",   "spacing", "and",   "width",  "justified", "a"};
    unsigned seed = 12345;
    auto next = [&] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7FFF; };
    int line = 1;
    while (line <= lines) {
        const int paragraph = 3 + static_cast<int>(next() % 7);
        for (int k = 0; k < paragraph && line <= lines; ++k, ++line) {
            std::string text;
            for (;;) {
                const std::string w = words[next() % (sizeof words / sizeof *words)];
                const std::string candidate = text.empty() ? w : text + " " + w;
                if (text_width(candidate) > column_width(60)) break;
                text = candidate;
            }
            if (k == paragraph - 1 || line == lines) text += "\x14";
            b.doc_lines[static_cast<std::size_t>(line)] = text;
            b.attr(line, 0) = 10;
            b.attr(line, 1) = 60;
        }
    }
    b.last_line = static_cast<int16_t>(lines);
    return b;
}

class CountingPort : public PrinterPort {
public:
    void send(std::string_view bytes) override { sent += static_cast<long>(bytes.size()); }
    long sent = 0;
};

struct QuietHost : LayoutHost {
    Pause pause_between_pages(int) override { return Pause::Go; }
    void page_selection() override {}
    void status_line() override {}
    bool end_key_pressed() override { return false; }
    void take_end_key() override {}
    bool end_key_taken() const override { return false; }
    void wheel_exchange() override {}
};

void run(SharedBlock& b, PrinterPort& port, int job_kind) {
    LayoutState state;
    PageTables tables;
    QuietHost host;
    PageParts parts;
    PrinterLineOutput out(b, port, [] {});
    PageLayout engine(b, state, tables, out, host, parts);
    b.job_kind = static_cast<int16_t>(job_kind);
    b.page_counter = 0;
    engine.run_document();
}

void FullPrint(benchmark::State& st) {
    SharedBlock b = justified_document(static_cast<int>(st.range(0)));
    CountingPort port;
    for (auto _ : st) run(b, port, 0);
    st.counters["printer_bytes"] = benchmark::Counter(static_cast<double>(port.sent) / static_cast<double>(st.iterations()));
    st.SetComplexityN(st.range(0));
}
BENCHMARK(FullPrint)->Arg(270)->Arg(541)->Arg(1083)->Unit(benchmark::kMicrosecond)->Complexity(benchmark::oN);

void PaginationPass(benchmark::State& st) {
    const SharedBlock original = justified_document(static_cast<int>(st.range(0)));
    CountingPort port;
    int pages = 0;
    for (auto _ : st) {
        st.PauseTiming();
        SharedBlock b = original;  // the pass writes its marker lines into the block
        st.ResumeTiming();
        run(b, port, 2);
        pages = b.last_line - original.last_line;
    }
    st.counters["pages"] = pages;
    st.SetComplexityN(st.range(0));
}
BENCHMARK(PaginationPass)->Arg(270)->Arg(541)->Arg(1000)->Arg(1083)->Unit(benchmark::kMicrosecond)->Complexity(benchmark::oN);

}  // namespace

BENCHMARK_MAIN();
