// The print formatter on a document of ordinary justified paragraphs: the
// full print (proportional, every line justified but the paragraph ends)
// and the pagination pass that writes page marker lines. Sizes of a quarter,
// a half and the whole block show that the work grows with the document.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench_documents.hpp"
#include "print/line_output.hpp"
#include "print/page_layout.hpp"
#include "shared/width_table.hpp"

namespace {

using namespace tv;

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
// Every size leaves room for its marker lines below the 1080-line limit.
BENCHMARK(PaginationPass)->Arg(250)->Arg(500)->Arg(1000)->Unit(benchmark::kMicrosecond)->Complexity(benchmark::oN);

}  // namespace

BENCHMARK_MAIN();
