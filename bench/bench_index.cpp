// The index job and its key matching. (a) The scan of 19 documents of 1083
// lines with 1080 keys: the multi-key matcher against the rule it replaces
// (each key not yet found on the page looked for in the line on its own).
// (b) The matcher alone on a 50 MB corpus of Zipf-distributed words, line by
// line (its window form; the automaton also on its own),
// against Hyperscan's literal mode on the same lines when the library
// is there. bench/index_compare.sh sets the whole processes beside grep.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>

#include "host/editor_defaults.hpp"
#include "index_corpus.hpp"
#include "indexscan/entry_scan.hpp"
#include "indexscan/key_matcher.hpp"
#include "indexscan/scan_pagination.hpp"

#ifdef TV_HAVE_HYPERSCAN
#include <hs/hs.h>
#endif

namespace {

using namespace tv;

// Times the key search over whole index jobs and the bare matching over lines held in memory. A
// job round copies the keys into the entry lines of a new block, builds the check on that block
// and lets ScanPagination call back through BenchClient, which hands the line and its page to the
// check. The job files and the corpus are each built on first use and then shared read-only.
// Building the check counts in a job's time, while the corpus benchmarks prepare their matcher
// before the timed loop.
constexpr int file_count = 19;

struct JobFiles {
    std::filesystem::path dir;
    std::vector<std::string> keys;
    JobFiles() {
        // The process id keeps two runs at the same time out of each other's folder, which the
        // destructor deletes whole.
        dir = std::filesystem::temp_directory_path() / ("tv_bench_index_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        bench::ZipfWords z;
        keys = bench::index_keys(z);
        for (int f = 0; f < file_count; ++f) {
            std::ofstream out(dir / ("D" + std::to_string(f) + ".DOC"), std::ios::binary);
            for (int i = 1; i <= max_text_lines; ++i) out << z.line() << (i % 6 == 0 ? "\x14" : "") << "\r\n";
        }
    }
    ~JobFiles() { std::filesystem::remove_all(dir); }
};

const JobFiles& job_files() {
    static const JobFiles files;
    return files;
}

// The rule as written: each key whose mark is clear is looked for on its own.
class OneByOne {
public:
    // Marks are indexed by entry number from 1, hence the extra element, while keys_ starts at 0:
    // entry k has its key in keys_[k - 1].
    explicit OneByOne(SharedBlock& b) : b_(b), found_(max_entries + 1, false) {
        for (int k = 1; k <= b.entry_count; ++k) {
            Text& line = b.doc_lines[static_cast<std::size_t>(k)];
            if (line.find("][") == std::string::npos) line += "][";
            keys_.push_back(IndexCheck::key_of(b, line));
        }
    }
    void examine(std::string_view line) {
        if (line.empty() || line == "\x14") return;
        // Marks last for one page: a second hit on page 3 is skipped, and the first hit on page 4
        // is recorded again. Blank lines return earlier, so they never trigger the reset.
        if (b_.page_counter > b_.entry_page) {
            std::fill(found_.begin(), found_.end(), false);
            b_.entry_page = b_.page_counter;
        }
        for (std::size_t k = 1; k <= keys_.size(); ++k) {
            // The cheap tests come first, and the test for a missing key must stand before the
            // dereference.
            if (found_[k] || !keys_[k - 1] || line.find(*keys_[k - 1]) == std::string_view::npos) continue;
            found_[k] = true;
            record_page(b_.doc_lines[k], b_.page_counter);
        }
    }

private:
    SharedBlock& b_;
    std::vector<bool> found_;
    std::vector<std::optional<std::string>> keys_;
};

template <class Check> class BenchClient : public ScanClient {
public:
    BenchClient(SharedBlock& b, Check& c) : b_(b), check_(c) {}
    void page_start(int) override {}
    void examine(const Text& line, int page) override {
        // OneByOne reads the page from the block, not from an argument, so it has to be stored
        // before the call.
        b_.page_counter = static_cast<int16_t>(page);
        check_.examine(line);
    }
    bool stop_key() override { return false; }

private:
    SharedBlock& b_;
    Check& check_;
};

template <class Check> void index_job(benchmark::State& state) {
    const JobFiles& files = job_files();
    DriveMap drives;
    drives.drives = {files.dir, files.dir, files.dir};
    for (auto _ : state) {
        // The check writes into the entry lines, so each round needs a new block; otherwise page
        // numbers of earlier rounds would pile up there.
        SharedBlock b = fresh_block();
        for (std::size_t k = 0; k < files.keys.size(); ++k) b.doc_lines[k + 1] = files.keys[k];
        // Must be set before the check is built, since OneByOne's constructor reads entries 1 to
        // entry_count.
        b.entry_count = static_cast<int16_t>(files.keys.size());
        Check check(b);
        BenchClient<Check> client(b, check);
        Files f(drives);
        ScanPagination pagination(f, client);
        b.link_mode = 1;
        // An index, not a count: with 19 files link_index runs from 0 to 18.
        b.link_last = file_count - 1;
        for (int i = 0; i < file_count; ++i) {
            b.link_index = static_cast<int16_t>(i);
            b.source_name = "A:D" + std::to_string(i) + ".DOC";
            pagination.scan_document(b);
        }
        benchmark::DoNotOptimize(b.doc_lines[1]);
        state.counters["pages"] = b.page_counter;
    }
    state.SetItemsProcessed(state.iterations() * file_count * max_text_lines);
}

void BM_IndexJob_MultiKey(benchmark::State& s) { index_job<IndexCheck>(s); }
void BM_IndexJob_OneKeyAtATime(benchmark::State& s) { index_job<OneByOne>(s); }
BENCHMARK(BM_IndexJob_MultiKey)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IndexJob_OneKeyAtATime)->Unit(benchmark::kMillisecond);

// (b) The corpus: 50 MB of lines.
struct Corpus {
    std::vector<std::string> lines;
    std::vector<std::optional<std::string>> keys;
    std::size_t bytes = 0;
    Corpus() {
        bench::ZipfWords z;
        for (const auto& k : bench::index_keys(z)) keys.emplace_back(k);
        // 50u << 20 is 52,428,800 bytes. The line that crosses the limit is still kept, and the
        // added 1 counts a newline that is not stored.
        while (bytes < 50u << 20) {
            lines.push_back(z.line(72));
            bytes += lines.back().size() + 1;
        }
    }
};
const Corpus& corpus() {
    static const Corpus c;
    return c;
}

// The corpus through one form of the matcher.
void corpus_scan(benchmark::State& state, KeyMatcher::Table table) {
    const Corpus& c = corpus();
    KeyMatcher m(c.keys, table);
    for (auto _ : state) {
        long found = 0;
        for (const auto& l : c.lines) m.for_each_key_in(l, [&](int) { ++found; });
        benchmark::DoNotOptimize(found);
        state.counters["keys_found"] = static_cast<double>(found);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(c.bytes));
}

void BM_Matcher_Corpus(benchmark::State& state) { corpus_scan(state, KeyMatcher::Table::Automatic); }
BENCHMARK(BM_Matcher_Corpus)->Unit(benchmark::kMillisecond);

// The automaton alone, which the matcher keeps for key sets the window form
// does not suit.
void BM_Automaton_Corpus(benchmark::State& state) { corpus_scan(state, KeyMatcher::Table::Automaton); }
BENCHMARK(BM_Automaton_Corpus)->Unit(benchmark::kMillisecond);

// Building the matcher (its window form), as every index job does once.
void BM_Window_Build(benchmark::State& state) {
    const Corpus& c = corpus();
    for (auto _ : state) {
        KeyMatcher m(c.keys);
        benchmark::DoNotOptimize(&m);
    }
}
BENCHMARK(BM_Window_Build)->Unit(benchmark::kMicrosecond);

// Building the automaton for the 1080 keys, as an index job with a long
// line does once (asking for its size builds it).
void BM_Matcher_Build(benchmark::State& state) {
    const Corpus& c = corpus();
    for (auto _ : state) {
        KeyMatcher m(c.keys, KeyMatcher::Table::Automaton);
        benchmark::DoNotOptimize(m.state_count());
    }
}
BENCHMARK(BM_Matcher_Build)->Unit(benchmark::kMicrosecond);


void BM_OneKeyAtATime_CorpusSample(benchmark::State& state) {
    const Corpus& c = corpus();
    const std::size_t n = c.lines.size() / 100;  // a hundredth: the rule is slow
    std::size_t bytes = 0;
    // Only the sampled lines are counted, so the bytes per second compare with the runs over the
    // full corpus.
    for (std::size_t i = 0; i < n; ++i) bytes += c.lines[i].size() + 1;
    for (auto _ : state) {
        long found = 0;
        for (std::size_t i = 0; i < n; ++i) found += static_cast<long>(keys_in_line_one_by_one(c.keys, c.lines[i]).size());
        benchmark::DoNotOptimize(found);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
}
BENCHMARK(BM_OneKeyAtATime_CorpusSample)->Unit(benchmark::kMillisecond);

#ifdef TV_HAVE_HYPERSCAN
// Owns the compiled database and its scratch space, and frees both at the end of the benchmark.
struct Hyperscan {
    hs_database_t* db = nullptr;
    hs_scratch_t* scratch = nullptr;
    explicit Hyperscan(const std::vector<std::optional<std::string>>& keys, unsigned flags) {
        std::vector<const char*> texts;
        std::vector<std::size_t> lens;
        std::vector<unsigned> ids, fl;
        for (std::size_t k = 0; k < keys.size(); ++k) {
            // Every key must hold a value here, as those of Corpus do. The pointers borrow the
            // caller's strings, which need to live only until the compile returns.
            texts.push_back(keys[k]->data());
            lens.push_back(keys[k]->size());
            ids.push_back(static_cast<unsigned>(k));
            fl.push_back(flags);
        }
        hs_compile_error_t* error = nullptr;
        if (hs_compile_lit_multi(texts.data(), fl.data(), ids.data(), lens.data(), static_cast<unsigned>(keys.size()),
                                 HS_MODE_BLOCK, nullptr, &db, &error) != HS_SUCCESS) {
            hs_free_compile_error(error);
            throw std::runtime_error("hyperscan compile");
        }
        hs_alloc_scratch(db, &scratch);
    }
    ~Hyperscan() {
        hs_free_scratch(scratch);
        hs_free_database(db);
    }
};

int count_match(unsigned, unsigned long long, unsigned long long, unsigned, void* ctx) {
    // The context is the caller's counter; returning 0 lets the scan go on, and any other value
    // would stop it.
    ++*static_cast<long*>(ctx);
    return 0;
}

// Each key once a line, as the index check needs it.
void BM_Hyperscan_Corpus_PerLine(benchmark::State& state) {
    const Corpus& c = corpus();
    // With this flag a key is reported at most once per hs_scan call, and each call gets one line,
    // so a key occurring twice in a line counts once.
    Hyperscan hs(c.keys, HS_FLAG_SINGLEMATCH);
    for (auto _ : state) {
        long found = 0;
        for (const auto& l : c.lines)
            hs_scan(hs.db, l.data(), static_cast<unsigned>(l.size()), 0, hs.scratch, count_match, &found);
        benchmark::DoNotOptimize(found);
        state.counters["keys_found"] = static_cast<double>(found);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(c.bytes));
}
BENCHMARK(BM_Hyperscan_Corpus_PerLine)->Unit(benchmark::kMillisecond);

// Compiling the database of the same 1080 keys.
void BM_Hyperscan_Build(benchmark::State& state) {
    const Corpus& c = corpus();
    for (auto _ : state) {
        Hyperscan hs(c.keys, HS_FLAG_SINGLEMATCH);
        benchmark::DoNotOptimize(hs.db);
    }
}
BENCHMARK(BM_Hyperscan_Build)->Unit(benchmark::kMicrosecond);

// The corpus as one buffer, every occurrence reported (as grep -o does).
void BM_Hyperscan_Corpus_Whole(benchmark::State& state) {
    const Corpus& c = corpus();
    std::string all;
    // The newline keeps the last word of a line from running into the first of the next, and makes
    // the buffer exactly c.bytes long.
    for (const auto& l : c.lines) all += l + "\n";
    // Without the single-match flag repeated hits count too, so this total is not comparable with
    // keys_found.
    Hyperscan hs(c.keys, 0);
    for (auto _ : state) {
        long found = 0;
        hs_scan(hs.db, all.data(), static_cast<unsigned>(all.size()), 0, hs.scratch, count_match, &found);
        benchmark::DoNotOptimize(found);
        state.counters["matches"] = static_cast<double>(found);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(c.bytes));
}
BENCHMARK(BM_Hyperscan_Corpus_Whole)->Unit(benchmark::kMillisecond);
#endif

}  // namespace

BENCHMARK_MAIN();
