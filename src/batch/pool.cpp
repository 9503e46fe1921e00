#include "batch/pool.hpp"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/signalfd.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "batch/fd_io.hpp"

namespace tv::batch {

namespace {

using Clock = std::chrono::steady_clock;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool address_space_can_be_limited = false;  // the sanitizer reserves terabytes of it
#else
constexpr bool address_space_can_be_limited = true;
#endif

// One worker process and the document it is converting, if any.
struct Worker {
    pid_t pid = -1;
    int jobs = -1;     // write end: the indexes of the documents it is given
    int results = -1;  // read end: a manifest line for each
    unsigned slot = 0;
    bool busy = false;
    std::size_t index = 0;
    Clock::time_point started, deadline;
    std::string said;
    bool killed_for_time = false;
    bool retiring = false;  // it has said it takes no more documents
};

// The signals that stop a batch, delivered through a descriptor.
class StopSignals {
public:
    StopSignals() {
        sigemptyset(&set_);
        for (int s : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&set_, s);
        ::sigprocmask(SIG_BLOCK, &set_, &before_);
        fd_ = ::signalfd(-1, &set_, SFD_CLOEXEC | SFD_NONBLOCK);
    }
    ~StopSignals() {
        if (fd_ >= 0) ::close(fd_);
        ::sigprocmask(SIG_SETMASK, &before_, nullptr);
    }
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;
    int fd() const { return fd_; }
    // In a new worker: the signals ignored (the batch decides), the mask as before.
    void for_worker() const {
        for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) std::signal(s, SIG_IGN);
        ::sigprocmask(SIG_SETMASK, &before_, nullptr);
    }
    int take() const {
        signalfd_siginfo info{};
        return ::read(fd_, &info, sizeof info) == static_cast<ssize_t>(sizeof info) ? static_cast<int>(info.ssi_signo) : 0;
    }

private:
    sigset_t set_{}, before_{};
    int fd_ = -1;
};

// A worker's resident memory now, in bytes.
long resident_bytes() {
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return resident * ::sysconf(_SC_PAGESIZE);
}

// A worker converts the documents it is given, one at a time, until the
// batch closes its job pipe. It retires by itself (the batch starts another)
// after many documents or when it has grown, so that what a long run
// accumulates stays bounded.
[[noreturn]] void be_worker(const PoolOptions& o, const PoolCallbacks& cb, const StopSignals& signals, unsigned slot, int jobs,
                            int results, pid_t batch) {
    signals.for_worker();
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);  // a batch that dies takes its workers with it
    if (::getppid() != batch) ::_exit(3);
    if (o.memory_limit > 0 && address_space_can_be_limited) {
        const rlimit limit{static_cast<rlim_t>(o.memory_limit), static_cast<rlim_t>(o.memory_limit)};
        ::setrlimit(RLIMIT_AS, &limit);
    }
    // What a worker would say goes nowhere: its lines say it all.
    const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (null >= 0) {
        ::dup2(null, 0);
        ::dup2(null, 1);
        ::dup2(null, 2);
    }
    constexpr int documents_before_retiring = 1000;
    const long grown = o.memory_limit > 0 ? o.memory_limit / 4 : 256L * 1024 * 1024;
    // Each result is one line: "C" (the worker takes the next document) or
    // "R" (it retires after this one), then the manifest line.
    for (int done = 1;; ++done) {
        std::uint64_t index = 0;
        if (!read_all(jobs, &index, sizeof index)) ::_exit(0);
        std::string bytes;
        try {
            bytes = to_json(cb.work(static_cast<std::size_t>(index), slot)) + "\n";
        } catch (...) {
            ::_exit(4);
        }
        const bool retire = done >= documents_before_retiring || resident_bytes() > grown;
        bytes.insert(0, retire ? "R" : "C");
        if (!write_all(results, bytes.data(), bytes.size())) ::_exit(5);
        if (retire) ::_exit(0);
    }
}

ManifestLine made_up(const PoolCallbacks& cb, std::size_t index, std::string message) {
    ManifestLine l;
    l.source = cb.name(index);
    l.status = Status::Failed;
    l.message = std::move(message);
    return l;
}

// The line of a worker that has ended, from what it said and how it ended.
ManifestLine line_of(const Worker& w, int status, const PoolOptions& o, const PoolCallbacks& cb) {
    const long ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - w.started).count();
    ManifestLine l;
    if (w.killed_for_time) {
        l = made_up(cb, w.index, "timed out: not finished after " + std::to_string(static_cast<double>(o.timeout.count()) / 1000.0).substr(0, 5) + " s");
    } else if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
        l = made_up(cb, w.index, "the worker ended without a result");
    } else if (WIFSIGNALED(status)) {
        const int s = WTERMSIG(status);
        l = made_up(cb, w.index, "the conversion crashed (signal " + std::to_string(s) + ", " + ::strsignal(s) + ")" +
                                     (s == SIGSEGV || s == SIGABRT ? "; it may have run out of its memory limit" : ""));
    } else {
        l = made_up(cb, w.index, "the worker ended with status " + std::to_string(WEXITSTATUS(status)));
    }
    l.ms = ms;
    return l;
}

}  // namespace

PoolEnd run_pool(std::size_t count, const PoolOptions& o, const PoolCallbacks& cb) {
    StopSignals signals;
    // A worker that has died is seen on its result pipe; a job written to it
    // must not end the batch.
    struct IgnorePipe {
        void (*before)(int) = std::signal(SIGPIPE, SIG_IGN);
        ~IgnorePipe() { std::signal(SIGPIPE, before); }
    } ignore_pipe;
    const pid_t batch = ::getpid();
    const unsigned slots = static_cast<unsigned>(std::min<std::size_t>(o.workers < 1 ? 1 : o.workers, std::max<std::size_t>(count, 1)));
    std::vector<Worker> workers(slots);
    std::size_t next = 0;
    PoolEnd end;

    const auto start_worker = [&](Worker& w) {
        int job_fds[2], result_fds[2];
        if (::pipe2(job_fds, O_CLOEXEC) != 0) throw std::runtime_error(std::string("no pipe for a worker: ") + std::strerror(errno));
        if (::pipe2(result_fds, O_CLOEXEC) != 0) {
            ::close(job_fds[0]);
            ::close(job_fds[1]);
            throw std::runtime_error(std::string("no pipe for a worker: ") + std::strerror(errno));
        }
        std::fflush(nullptr);
        const pid_t pid = ::fork();
        if (pid < 0) {
            for (int fd : {job_fds[0], job_fds[1], result_fds[0], result_fds[1]}) ::close(fd);
            throw std::runtime_error(std::string("no worker can be started: ") + std::strerror(errno));
        }
        if (pid == 0) {
            ::close(job_fds[1]);
            ::close(result_fds[0]);
            // The other workers' pipes are closed on exec only; close them here.
            for (const Worker& other : workers)
                if (other.pid > 0) {
                    ::close(other.jobs);
                    ::close(other.results);
                }
            be_worker(o, cb, signals, w.slot, job_fds[0], result_fds[1], batch);
        }
        ::close(job_fds[0]);
        ::close(result_fds[1]);
        w.pid = pid;
        w.jobs = job_fds[1];
        w.results = result_fds[0];
        w.busy = false;
        w.said.clear();
        w.killed_for_time = false;
        w.retiring = false;
    };
    // Waits for a worker that has ended and closes its pipes; its exit
    // status, and in `usage` what it used.
    const auto wait_for = [](Worker& w, rusage& usage) {
        int status = 0;
        while (::wait4(w.pid, &status, 0, &usage) < 0 && errno == EINTR) {
        }
        if (w.jobs >= 0) ::close(w.jobs);
        ::close(w.results);
        w.pid = -1;
        w.jobs = -1;
        return status;
    };
    // Waits for a worker that has ended; its document, if it had one, gets
    // the line of how it ended.
    const auto reap = [&](Worker& w) {
        rusage usage{};
        const int status = wait_for(w, usage);
        if (cb.worker_ended) cb.worker_ended(usage.ru_maxrss);
        if (w.busy) {
            if (w.killed_for_time && cb.stopped) cb.stopped(w.index);
            cb.done(w.index, line_of(w, status, o, cb));
            w.busy = false;
        }
    };
    const auto give = [&](Worker& w) {
        const std::uint64_t index = next;
        if (!write_all(w.jobs, &index, sizeof index)) return false;  // it ended: reaped below
        w.busy = true;
        w.index = next++;
        w.started = Clock::now();
        w.deadline = w.started + o.timeout;
        w.said.clear();
        return true;
    };

    for (unsigned k = 0; k < slots; ++k) {
        workers[k].slot = k;
        start_worker(workers[k]);
    }
    for (;;) {
        // Hand out documents to the idle workers; start new workers for
        // those that ended; close the job pipes when nothing is left.
        for (Worker& w : workers) {
            if (end.interrupted) break;
            if (w.pid < 0 && next < count) start_worker(w);
            if (w.pid > 0 && !w.busy && !w.retiring && next < count) give(w);
            if (w.pid > 0 && !w.busy && next >= count && w.jobs >= 0) {
                ::close(w.jobs);  // the worker ends when it has read to the end
                w.jobs = -1;
            }
        }
        if (std::none_of(workers.begin(), workers.end(), [](const Worker& w) { return w.pid > 0; })) break;

        // Wait for a result, a deadline, a signal or the next tick.
        std::vector<pollfd> fds;
        fds.push_back({signals.fd(), POLLIN, 0});
        for (const Worker& w : workers) fds.push_back({w.pid > 0 ? w.results : -1, POLLIN, 0});
        auto wait = std::chrono::milliseconds(100);
        const auto now = Clock::now();
        for (const Worker& w : workers)
            if (w.pid > 0 && w.busy && !w.killed_for_time)
                wait = std::min(wait, std::chrono::duration_cast<std::chrono::milliseconds>(w.deadline - now) + std::chrono::milliseconds(1));
        if (wait.count() < 0) wait = std::chrono::milliseconds(0);
        ::poll(fds.data(), fds.size(), static_cast<int>(wait.count()));

        if ((fds[0].revents & POLLIN) && !end.interrupted) {
            if (const int s = signals.take()) {
                end.interrupted = true;
                end.signal = s;
                // The documents under way are given up: they have no line
                // and are done again by the next run.
                for (Worker& w : workers)
                    if (w.pid > 0) ::kill(w.pid, SIGKILL);
                for (Worker& w : workers) {
                    if (w.pid < 0) continue;
                    rusage usage{};
                    wait_for(w, usage);
                    if (w.busy && cb.stopped) cb.stopped(w.index);
                }
                break;
            }
        }
        for (std::size_t k = 0; k < workers.size(); ++k) {
            Worker& w = workers[k];
            if (w.pid < 0) continue;
            bool ended = false;
            if (fds[k + 1].revents & (POLLIN | POLLHUP | POLLERR)) {
                char buffer[4096];
                const ssize_t n = ::read(w.results, buffer, sizeof buffer);
                if (n > 0) {
                    if (w.said.size() < 1 << 20) w.said.append(buffer, static_cast<std::size_t>(n));
                } else if (n == 0 || errno != EINTR) {
                    ended = true;
                }
            }
            // A whole line is the document's result.
            if (w.busy && !w.killed_for_time) {
                const auto line_end = w.said.find('\n');
                if (line_end != std::string::npos && line_end > 0) {
                    w.retiring = w.said[0] == 'R';
                    auto parsed = parse_manifest_line(std::string_view(w.said).substr(1, line_end - 1));
                    ManifestLine l = parsed ? *parsed : made_up(cb, w.index, "the worker gave no result");
                    l.ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - w.started).count();
                    w.said.erase(0, line_end + 1);
                    w.busy = false;
                    cb.done(w.index, l);
                }
            }
            if (!ended && w.busy && !w.killed_for_time && Clock::now() >= w.deadline) {
                ::kill(w.pid, SIGKILL);
                w.killed_for_time = true;
            }
            if (ended) reap(w);
        }
        if (cb.tick) cb.tick();
    }
    return end;
}

}  // namespace tv::batch
