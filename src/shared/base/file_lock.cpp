#include "shared/base/file_lock.hpp"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "shared/base/text.hpp"

namespace tv {
namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

// flock, retried until the deadline; false when another keeps it.
bool lock_until(int fd, Clock::time_point deadline) {
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
        if (errno == EINTR) continue;
        if (errno != EWOULDBLOCK) return true;  // a file system without locks: nothing to wait for
        if (Clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

bool same_file(int fd, const fs::path& path) {
    struct stat held {}, now {};
    return ::fstat(fd, &held) == 0 && ::stat(path.c_str(), &now) == 0 && held.st_dev == now.st_dev && held.st_ino == now.st_ino;
}

// The lock file that stands in for a file that does not exist yet: in the
// system's temporary folder, named after the file's full path, so that
// every run that would create that file locks the same one. It is empty;
// its holder removes it before letting go, and a run that got the lock on
// one that was removed meanwhile starts again (so two runs never hold two
// different lock files of one name).
fs::path stand_in_name(const fs::path& path) {
    std::error_code ec;
    fs::path full = fs::weakly_canonical(fs::absolute(path, ec), ec);
    if (ec) full = fs::absolute(path, ec);
    const std::uint64_t hash = fnv1a(full.string());
    char name[64];
    std::snprintf(name, sizeof name, "torvale-%016llx.lock", static_cast<unsigned long long>(hash));
    return fs::path("/tmp") / name;
}

}  // namespace

FileLock::FileLock(const fs::path& path, std::chrono::milliseconds wait, const std::string& what) {
    const auto deadline = Clock::now() + wait;
    const auto busy = [&] {
        return FileLockBusy(what + " " + path.string() + " is in use by another run; waited " + duration_words(wait) +
                            " for it (--lock-wait)");
    };
    for (;;) {
        struct stat st {};
        if (::stat(path.c_str(), &st) == 0) {
            if (!S_ISREG(st.st_mode)) return;
            const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
            if (fd < 0) return;
            if (!lock_until(fd, deadline)) {
                ::close(fd);
                throw busy();
            }
            if (same_file(fd, path)) {
                fd_ = fd;
                return;
            }
            ::close(fd);  // replaced while we waited: lock the new file
            continue;
        }
        if (errno != ENOENT) return;
        // Not there yet: a lock file of its own name stands in for it.
        const fs::path stand_in = stand_in_name(path);
        const int lfd = ::open(stand_in.c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (lfd < 0) return;  // none can be made: the run goes on unlocked, as on a file system without locks
        if (!lock_until(lfd, deadline)) {
            ::close(lfd);
            throw busy();
        }
        if (!same_file(lfd, stand_in)) {
            ::close(lfd);  // its holder removed it as we waited: take the lock anew
            continue;
        }
        if (::access(path.c_str(), F_OK) == 0) {
            ::unlink(stand_in.c_str());
            ::close(lfd);  // made meanwhile: lock the file itself
            continue;
        }
        fd_ = lfd;
        stand_in_ = stand_in;
        stand_in_note_ = std::make_unique<RemovedAtEndingSignal>(stand_in.string());
        return;
    }
}

FileLock::~FileLock() {
    if (fd_ < 0) return;
    // Removed while still held: a run waiting on it finds it gone and starts again.
    if (!stand_in_.empty()) ::unlink(stand_in_.c_str());
    stand_in_note_.reset();
    ::close(fd_);
}

}  // namespace tv
