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
#include <vector>

namespace tv::batch {

namespace {

using Clock = std::chrono::steady_clock;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool address_space_can_be_limited = false;  // the sanitizer reserves terabytes of it
#else
constexpr bool address_space_can_be_limited = true;
#endif

struct Worker {
    pid_t pid = -1;
    int fd = -1;  // the read end of its result pipe
    std::size_t index = 0;
    unsigned slot = 0;
    Clock::time_point started, deadline;
    std::string said;
    bool killed_for_time = false;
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

[[noreturn]] void be_worker(const PoolOptions& o, const PoolCallbacks& cb, const StopSignals& signals, std::size_t index, unsigned slot,
                            int result_fd, pid_t batch) {
    signals.for_worker();
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);  // a batch that dies takes its workers with it
    if (::getppid() != batch) ::_exit(3);
    if (o.memory_limit > 0 && address_space_can_be_limited) {
        const rlimit limit{static_cast<rlim_t>(o.memory_limit), static_cast<rlim_t>(o.memory_limit)};
        ::setrlimit(RLIMIT_AS, &limit);
    }
    // What a worker would say goes nowhere: its line says it all.
    const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (null >= 0) {
        ::dup2(null, 0);
        ::dup2(null, 1);
        ::dup2(null, 2);
    }
    std::string bytes;
    try {
        bytes = to_json(cb.work(index, slot)) + "\n";
    } catch (...) {
        ::_exit(4);
    }
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t n = ::write(result_fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) ::_exit(5);
        done += static_cast<std::size_t>(n);
    }
    ::_exit(0);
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
        l = made_up(cb, w.index, "timed out: not finished after " + std::to_string(o.timeout.count() / 1000.0).substr(0, 5) + " s");
    } else if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
        const auto end = w.said.find('\n');
        auto parsed = parse_manifest_line(std::string_view(w.said).substr(0, end));
        l = parsed ? *parsed : made_up(cb, w.index, "the worker gave no result");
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
    const pid_t batch = ::getpid();
    const unsigned slots = o.workers < 1 ? 1 : o.workers;
    std::vector<Worker> running;
    std::vector<bool> slot_busy(slots, false);
    std::size_t next = 0;
    PoolEnd end;

    const auto reap = [&](Worker& w) {
        int status = 0;
        rusage usage{};
        while (::wait4(w.pid, &status, 0, &usage) < 0 && errno == EINTR) {
        }
        ::close(w.fd);
        slot_busy[w.slot] = false;
        if (w.killed_for_time && cb.stopped) cb.stopped(w.index);
        cb.done(w.index, line_of(w, status, o, cb), usage.ru_maxrss);
    };

    while (next < count || !running.empty()) {
        // Start workers while there are free slots.
        while (!end.interrupted && next < count && running.size() < slots) {
            unsigned slot = 0;
            while (slot_busy[slot]) ++slot;
            int fds[2];
            if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error(std::string("no pipe for a worker: ") + std::strerror(errno));
            std::fflush(nullptr);
            const pid_t pid = ::fork();
            if (pid < 0) {
                ::close(fds[0]);
                ::close(fds[1]);
                if (running.empty()) throw std::runtime_error(std::string("no worker can be started: ") + std::strerror(errno));
                break;  // try again when one has ended
            }
            if (pid == 0) {
                ::close(fds[0]);
                be_worker(o, cb, signals, next, slot, fds[1], batch);
            }
            ::close(fds[1]);
            Worker w;
            w.pid = pid;
            w.fd = fds[0];
            w.index = next++;
            w.slot = slot;
            w.started = Clock::now();
            w.deadline = w.started + o.timeout;
            slot_busy[slot] = true;
            running.push_back(std::move(w));
        }
        if (end.interrupted && running.empty()) break;

        // Wait for a result, a deadline, a signal or the next tick.
        std::vector<pollfd> fds;
        fds.push_back({signals.fd(), POLLIN, 0});
        for (const Worker& w : running) fds.push_back({w.fd, POLLIN, 0});
        auto wait = std::chrono::milliseconds(100);
        const auto now = Clock::now();
        for (const Worker& w : running)
            if (!w.killed_for_time)
                wait = std::min(wait, std::chrono::duration_cast<std::chrono::milliseconds>(w.deadline - now) + std::chrono::milliseconds(1));
        if (wait.count() < 0) wait = std::chrono::milliseconds(0);
        ::poll(fds.data(), fds.size(), static_cast<int>(wait.count()));

        if (fds[0].revents & POLLIN) {
            if (const int s = signals.take()) {
                end.interrupted = true;
                end.signal = s;
                // The documents under way are given up: they have no line
                // and are done again by the next run.
                for (Worker& w : running) ::kill(w.pid, SIGKILL);
                for (Worker& w : running) {
                    int status = 0;
                    while (::waitpid(w.pid, &status, 0) < 0 && errno == EINTR) {
                    }
                    ::close(w.fd);
                    if (cb.stopped) cb.stopped(w.index);
                }
                running.clear();
                break;
            }
        }
        std::vector<Worker> still;
        for (std::size_t k = 0; k < running.size(); ++k) {
            Worker& w = running[k];
            const short ev = fds[k + 1].revents;
            bool ended = false;
            if (ev & (POLLIN | POLLHUP | POLLERR)) {
                char buffer[4096];
                const ssize_t n = ::read(w.fd, buffer, sizeof buffer);
                if (n > 0) {
                    if (w.said.size() < 1 << 20) w.said.append(buffer, static_cast<std::size_t>(n));
                } else if (n == 0 || errno != EINTR) {
                    ended = true;
                }
            }
            if (!ended && !w.killed_for_time && Clock::now() >= w.deadline) {
                ::kill(w.pid, SIGKILL);
                w.killed_for_time = true;
            }
            if (ended)
                reap(w);
            else
                still.push_back(std::move(w));
        }
        running = std::move(still);
        if (cb.tick) cb.tick();
    }
    return end;
}

}  // namespace tv::batch
