// Forked worker processes against threads for torvale batch: the documents
// of one folder (so that the threads, which share one current folder, still
// find each document's companions) converted to PDF + text by N workers of
// each kind; documents per second and the peak memory.
//   bench_batch_workers FOLDER WORKERS...
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <cstring>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <thread>
#include <vector>

#include "batch/convert.hpp"
#include "batch/pool.hpp"
#include "batch/sources.hpp"
#include "preview/render.hpp"

namespace fs = std::filesystem;
using namespace tv::batch;

namespace {

double seconds_since(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

ConvertOptions options_for(const fs::path& out) {
    ConvertOptions o;
    o.formats = {find_output_format("pdf"), find_output_format("text")};
    o.out_dir = out;
    return o;
}

}  // namespace

// For each worker count, the forked pool converts the folder first, then a child process converts
// it again with threads and sends its two figures back through a pipe. The parent prints one row
// per count.
int main(int argc, char** argv) {
    if (argc < 3) {
        std::cerr << "usage: bench_batch_workers FOLDER WORKERS...\n";
        return 2;
    }
    std::vector<std::string> unlisted;
    const std::vector<Source> docs = find_sources({argv[1]}, Selection{}, unlisted);
    // The process id in the name keeps two benchmarks running at once out of each other's output.
    const fs::path out = fs::temp_directory_path() / ("bench-batch-" + std::to_string(::getpid()));
    std::printf("%zu documents; workers, processes docs/s, threads docs/s, threads peak RSS of the process\n", docs.size());
    for (int a = 2; a < argc; ++a) {
        const unsigned n = static_cast<unsigned>(std::atoi(argv[a]));
        // Each round starts without the previous round's output, so no count finds files already
        // written.
        fs::remove_all(out);
        PoolOptions po;
        po.workers = n;
        PoolCallbacks cb;
        cb.name = [&](std::size_t i) { return docs[i].relative; };
        cb.work = [&](std::size_t i, unsigned slot) {
            // The pool writes below "p" and the threads below "t", so the second run does not meet
            // the first one's results.
            ConvertOptions o = options_for(out / "p");
            o.capture = out / ("capture-" + std::to_string(slot));
            return convert_document(fs::absolute(docs[i].path), docs[i].relative, o);
        };
        cb.done = [](std::size_t, const ManifestLine&) {};
        fs::create_directories(out);
        // Done before the clock starts, so the warm-up is not counted in the pool's time.
        warm_up_drawing("propprint");
        auto start = std::chrono::steady_clock::now();
        run_pool(docs.size(), po, cb);
        const double processes = static_cast<double>(docs.size()) / seconds_since(start);

        // The threads run in a child process of their own, so that a crash
        // among them is reported instead of ending the benchmark.
        int result[2];
        if (::pipe(result) != 0) return 1;
        const pid_t child = ::fork();
        if (child == 0) {
            std::atomic<std::size_t> next{0};
            // The child starts its own clock, so the cost of the fork is left out of the threads'
            // figure.
            const auto t0 = std::chrono::steady_clock::now();
            std::vector<std::thread> threads;
            for (unsigned t = 0; t < n; ++t)
                threads.emplace_back([&, t] {
                    ConvertOptions o = options_for(out / "t");
                    o.capture = out / ("thread-capture-" + std::to_string(t));
                    // The atomic counter hands each index to one thread: with 3 documents and 2
                    // threads, 0, 1 and 2 are each taken once, and a thread that draws 3 or more
                    // ends.
                    for (std::size_t i; (i = next++) < docs.size();) convert_document(fs::absolute(docs[i].path), docs[i].relative, o);
                });
            for (auto& t : threads) t.join();
            rusage self{};
            ::getrusage(RUSAGE_SELF, &self);
            // Linux gives ru_maxrss in kilobytes, so 204800 is reported as 200.0 MB.
            const double figures[2] = {static_cast<double>(docs.size()) / seconds_since(t0), static_cast<double>(self.ru_maxrss) / 1024.0};
            // Leaving by _exit skips the flush of stdio, so heading text still buffered at the
            // fork is not printed a second time by the child.
            if (::write(result[1], figures, sizeof figures) != sizeof figures) ::_exit(1);
            ::_exit(0);
        }
        ::close(result[1]);
        double figures[2] = {0, 0};
        // With the parent's write end closed, a child that dies before writing gives end of file
        // here instead of a wait without end.
        const bool got = ::read(result[0], figures, sizeof figures) == sizeof figures;
        ::close(result[0]);
        int status = 0;
        ::waitpid(child, &status, 0);
        if (got)
            std::printf("%u, %.1f, %.1f, %.1f MB\n", n, processes, figures[0], figures[1]);
        else
            std::printf("%u, %.1f, threads crashed (%s), -\n", n, processes,
                        WIFSIGNALED(status) ? ::strsignal(WTERMSIG(status)) : "no result");
        // Shows the row at once and leaves nothing buffered for the next round's forks to copy.
        std::fflush(stdout);
    }
    fs::remove_all(out);
    tv::preview::release_font_caches();
    return 0;
}
