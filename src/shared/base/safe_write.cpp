#include "shared/base/safe_write.hpp"

#include <atomic>
#include <chrono>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <utility>

#include <pthread.h>
#include <sys/random.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "shared/base/errors.hpp"

namespace tv {
namespace fs = std::filesystem;

namespace {

// Links in a chain deeper than this are a loop (the kernel's own limit).
constexpr int max_link_depth = 40;

std::string cause(int os_error) { return std::strerror(os_error); }

// What a path is, in words, when it is not a regular file.
std::string kind_of(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISFIFO(mode)) return "a named pipe (FIFO)";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a regular file";
}

std::string octal_mode(mode_t mode) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%04o", static_cast<unsigned>(mode & 07777));
    return buf;
}

// The folder part of a path, "." for a bare name.
fs::path folder_of(const fs::path& p) { return p.has_parent_path() ? p.parent_path() : fs::path("."); }

// A temporary for `final` is named ".NAME." and six random characters, in its folder.
std::string temporary_stem(const fs::path& final) { return (folder_of(final) / ("." + final.filename().string() + ".")).string(); }

// The name under which the system shows an open descriptor's file.
std::string descriptor_path(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

bool is_null_device(const struct stat& st) {
    struct stat null {};
    return S_ISCHR(st.st_mode) && ::stat("/dev/null", &null) == 0 && st.st_rdev == null.st_rdev;
}

[[noreturn]] void refuse(const fs::path& target, const std::string& what, int os_error) {
    int number = error_from_errno(os_error);
    if (os_error == ENOENT) number = err::path_not_found;  // only the folder can be missing here
    throw RunError(number, target.string() + ": " + what, cause(os_error));
}

// Where the bytes for `target` go, after its links are followed and the
// target and its folder are checked.
struct Resolved {
    fs::path final;
    bool exists = false;
    bool discard = false;
    struct stat st {};
};

Resolved resolve_target(const fs::path& target, NullDevice null_device) {
    if (target.empty()) throw RunError(err::bad_file_name, "an empty file name cannot be written");
    Resolved r;
    r.final = target;
    for (int depth = 0;; ++depth) {
        if (::lstat(r.final.c_str(), &r.st) != 0) {
            if (errno != ENOENT) refuse(target, "cannot be written", errno);
            break;
        }
        if (!S_ISLNK(r.st.st_mode)) {
            r.exists = true;
            break;
        }
        if (depth == max_link_depth) refuse(target, "cannot be written", ELOOP);
        std::error_code ec;
        const fs::path link = fs::read_symlink(r.final, ec);
        if (ec) refuse(target, "cannot be examined", ec.value());
        r.final = link.is_absolute() ? link : folder_of(r.final) / link;
    }
    if (r.exists && null_device == NullDevice::Discards && is_null_device(r.st)) {
        r.discard = true;
        return r;
    }
    if (r.exists && !S_ISREG(r.st.st_mode))
        throw RunError(err::bad_file_name, target.string() + ": cannot be written: it is " + kind_of(r.st.st_mode) +
                                               ", not a regular file; it is left as it is");
    if (r.exists && ((r.st.st_mode & 0222) == 0 || ::access(r.final.c_str(), W_OK) != 0)) {
        const int e = (r.st.st_mode & 0222) == 0 ? EACCES : errno;
        throw RunError(err::write_protected,
                       target.string() + ": cannot be written: it is read-only (mode " + octal_mode(r.st.st_mode) +
                           "); it is left as it is",
                       cause(e));
    }
    const fs::path folder = folder_of(r.final);
    struct stat fst {};
    if (::stat(folder.c_str(), &fst) != 0) {
        if (errno == ENOENT)
            throw RunError(err::path_not_found, target.string() + ": cannot be written: folder " + folder.string() + " does not exist",
                           cause(ENOENT));
        refuse(target, "cannot be written: folder " + folder.string(), errno);
    }
    if (!S_ISDIR(fst.st_mode)) refuse(target, "cannot be written: " + folder.string() + " is not a folder", ENOTDIR);
    if ((fst.st_mode & 0222) == 0)
        throw RunError(err::write_protected, target.string() + ": cannot be written: folder " + folder.string() +
                                                 " is read-only (mode " + octal_mode(fst.st_mode) + ")", cause(EACCES));
    if (::access(folder.c_str(), W_OK | X_OK) != 0) refuse(target, "cannot be written: folder " + folder.string(), errno);
    return r;
}

// The temporaries that exist right now, so that a signal that ends the
// process removes them. A signal handler may only look at memory that
// nothing frees or moves, so this is a process-wide list of nodes that are
// never freed: a node is taken (free -> claimed), given its path and armed;
// the handler unlinks every armed path. This is the one piece of global
// state of the writer, and only signals need it.
struct LiveTemporary {
    std::atomic<int> state{0};  // 0 free, 1 being filled, 2 armed
    char* path = nullptr;       // grown when a longer path comes
    std::size_t capacity = 0;
    LiveTemporary* next = nullptr;
};
std::atomic<LiveTemporary*> live_temporaries{nullptr};
constexpr int cleanup_signals[] = {SIGTERM, SIGHUP, SIGINT};
struct sigaction previous_actions[3];
std::atomic<bool> cleaning{false};

void remove_live_temporaries() {
    for (LiveTemporary* t = live_temporaries.load(); t; t = t->next)
        if (t->state.load() == 2) ::unlink(t->path);
}

void on_ending_signal(int sig) {
    if (!cleaning.exchange(true)) remove_live_temporaries();
    for (std::size_t i = 0; i < std::size(cleanup_signals); ++i)
        if (cleanup_signals[i] == sig) ::sigaction(sig, &previous_actions[i], nullptr);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
    ::raise(sig);
    cleaning.store(false);
}

void install_cleanup_once() {
    static std::once_flag once;
    std::call_once(once, [] {
        for (std::size_t i = 0; i < std::size(cleanup_signals); ++i) {
            struct sigaction now {};
            ::sigaction(cleanup_signals[i], nullptr, &now);
            if (now.sa_handler == SIG_IGN) continue;  // ignored on purpose (nohup): stays so
            previous_actions[i] = now;
            struct sigaction sa {};
            sa.sa_handler = on_ending_signal;
            sigemptyset(&sa.sa_mask);
            ::sigaction(cleanup_signals[i], &sa, nullptr);
        }
    });
}

// Six characters for a temporary's name, from the system's random source.
std::string random_suffix() {
    static constexpr char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char bytes[6] = {};
    if (::getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
        // No random source: the clock and the process, still unlikely to meet an existing name.
        const auto seed = static_cast<unsigned long>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                          (static_cast<unsigned long>(::getpid()) << 16);
        for (std::size_t i = 0; i < sizeof bytes; ++i) bytes[i] = static_cast<unsigned char>(seed >> (8 * i));
    }
    std::string out;
    for (const unsigned char b : bytes) out += letters[b % (sizeof letters - 1)];
    return out;
}

LiveTemporary* arm_temporary(const std::string& path) {
    install_cleanup_once();
    LiveTemporary* t = live_temporaries.load();
    for (; t; t = t->next) {
        int free = 0;
        if (t->state.compare_exchange_strong(free, 1)) break;
    }
    if (!t) {
        t = new LiveTemporary;  // never freed: the handler may be reading it
        t->state.store(1);
        t->next = live_temporaries.load();
        while (!live_temporaries.compare_exchange_weak(t->next, t)) {
        }
    }
    if (t->capacity < path.size() + 1) {
        // A node being filled is one no handler reads: its old room can go.
        delete[] t->path;
        t->capacity = path.size() + 64;
        t->path = new char[t->capacity];
    }
    std::memcpy(t->path, path.c_str(), path.size() + 1);
    t->state.store(2);
    return t;
}

void disarm_temporary(void* handle) {
    if (handle) static_cast<LiveTemporary*>(handle)->state.store(0);
}

}  // namespace

EndingSignalsHeld::EndingSignalsHeld() {
    sigset_t set;
    sigemptyset(&set);
    for (const int sig : cleanup_signals) sigaddset(&set, sig);
    ::pthread_sigmask(SIG_BLOCK, &set, &before_);
}

EndingSignalsHeld::~EndingSignalsHeld() { ::pthread_sigmask(SIG_SETMASK, &before_, nullptr); }

void EndingSignalsHeld::release_on_this_thread() const { ::pthread_sigmask(SIG_SETMASK, &before_, nullptr); }

RemovedAtEndingSignal::RemovedAtEndingSignal(const std::string& path) : live_(arm_temporary(path)) {}

RemovedAtEndingSignal::~RemovedAtEndingSignal() { disarm_temporary(live_); }

void check_output_target(const fs::path& target, NullDevice null_device) { (void)resolve_target(target, null_device); }

std::string refusal_words(const RunError& e) { return e.reason.empty() ? e.detail : e.detail + ": " + e.reason; }

void SafeFileWriter::fail(const std::string& what, int os_error) {
    abandon();
    refuse(target_, what, os_error);
}

SafeFileWriter::SafeFileWriter(const fs::path& target, Durability durability, NullDevice null_device, SpareFile* spare)
    : target_(target), final_(target), spare_(spare), durability_(durability) {
    const Resolved r = resolve_target(target, null_device);
    final_ = r.final;
    if (r.discard) {
        discard_ = true;
        return;
    }
    replaces_ = r.exists;
    if (r.exists) {
        old_device_ = r.st.st_dev;
        old_inode_ = r.st.st_ino;
    }
    uid_t owner = ::geteuid();
    gid_t group = ::getegid();
    if (spare && r.exists && !spare->empty() && spare->folder_ == folder_of(final_)) {
        // The file an earlier replacement displaced is written over: it is
        // ours alone, and its name is already noted for the ending signals.
        temp_ = std::move(spare->path_);
        fd_ = std::exchange(spare->fd_, -1);
        live_ = std::exchange(spare->live_, nullptr);
        reused_size_ = spare->size_;
        owner = spare->owner_;
        group = spare->group_;
        spare->path_.clear();
    } else if (r.exists || !open_unnamed()) {
        make_temporary(r.exists);
    }
    if (!r.exists) return;  // made with the usual mode less the umask, as an ordinary create would
    // Keep the owner of a file that someone else owns, where we are allowed
    // to; first, as a change of owner clears the set-user and set-group bits.
    if (r.st.st_uid != owner || r.st.st_gid != group) (void)::fchown(fd_, r.st.st_uid, r.st.st_gid);
    if (::fchmod(fd_, r.st.st_mode & 07777) != 0) fail("cannot be written", errno);
}

void SafeFileWriter::make_temporary(bool exists) {
    // The name is noted for the ending signals before the file is made, so
    // that no moment exists when it is there and not noted; it is made
    // exclusively (never an existing file, never through a link). A new
    // file is made with the mode an ordinary create gives; the stand-in for
    // an existing one is private until it gets that file's mode.
    const std::string stem = temporary_stem(final_);
    const mode_t mode = exists ? 0600 : 0666;
    for (int attempt = 0; fd_ < 0; ++attempt) {
        std::string name = stem + random_suffix();
        live_ = arm_temporary(name);
        fd_ = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd_ >= 0) {
            temp_ = std::move(name);
            break;
        }
        const int e = errno;
        disarm_temporary(live_);
        live_ = nullptr;
        if (e != EEXIST || attempt == 100) fail("cannot be written (no temporary file in its folder)", e);
    }
}

SafeFileWriter::~SafeFileWriter() { abandon(); }

void SafeFileWriter::abandon() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!temp_.empty() && !committed_) ::unlink(temp_.c_str());
    temp_.clear();
    disarm_temporary(live_);
    live_ = nullptr;
}

void SafeFileWriter::write(std::string_view bytes) {
    if (discard_) {
        written_ += static_cast<long>(bytes.size());
        return;
    }
    if (fd_ < 0 || finished_) throw RunError(err::bad_file_number, target_.string() + ": written after it was closed");
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            fail("cannot be written", errno);
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
        written_ += n;
    }
}

void SafeFileWriter::flush_bytes() {
    // A spare written over keeps none of its old bytes past the new ones.
    if (reused_size_ > written_ && ::ftruncate(fd_, written_) != 0) fail("cannot be written", errno);
    // The new bytes are on the disk before the name points at them ...
    if (durability_ != Durability::Deferred && ::fsync(fd_) != 0 && errno != EINVAL) fail("cannot be written", errno);
}

void SafeFileWriter::close_file() {
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) fail("cannot be written", errno);
    finished_ = true;
}

void SafeFileWriter::finish() {
    if (discard_ || finished_) return;
    if (fd_ < 0) throw RunError(err::bad_file_number, target_.string() + ": committed after it was closed");
    // A file without a name would end with its descriptor: one that waits
    // for its commit gets a temporary's name.
    if (unnamed_) name_temporary();
    flush_bytes();
    close_file();
}

void SafeFileWriter::commit() {
    if (discard_) return;
    if (unnamed_ && !finished_) {
        if (fd_ < 0) throw RunError(err::bad_file_number, target_.string() + ": committed after it was closed");
        flush_bytes();
        if (::linkat(AT_FDCWD, descriptor_path(fd_).c_str(), AT_FDCWD, final_.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            unnamed_ = false;
            committed_ = true;
            close_file();
            if (durability_ == Durability::AtCommit) sync_folder(folder_of(final_));
            return;
        }
        // A file of that name has come meanwhile: it is replaced as any other.
        if (errno != EEXIST) fail("cannot be written", errno);
    }
    finish();
    if (committed_ || temp_.empty()) throw RunError(err::bad_file_number, target_.string() + ": committed after it was closed");
    if (!(spare_ && replaces_ && exchange_into_spare())) {
        if (::rename(temp_.c_str(), final_.c_str()) != 0) fail("cannot be replaced", errno);
        committed_ = true;
        temp_.clear();
        disarm_temporary(live_);
        live_ = nullptr;
    }
    // ... and the new name is on the disk before we report success.
    if (durability_ == Durability::AtCommit) sync_folder(folder_of(final_));
}

bool SafeFileWriter::open_unnamed() {
    fd_ = ::open(folder_of(final_).c_str(), O_WRONLY | O_TMPFILE | O_CLOEXEC, 0666);
    if (fd_ < 0) return false;  // not on this file system: a named temporary
    // The file is named through its descriptor's entry in /proc; without
    // that it could never be named.
    if (::access(descriptor_path(fd_).c_str(), F_OK) != 0) {
        ::close(fd_);
        fd_ = -1;
        return false;
    }
    unnamed_ = true;
    return true;
}

void SafeFileWriter::name_temporary() {
    const std::string stem = temporary_stem(final_);
    const std::string from = descriptor_path(fd_);
    for (int attempt = 0;; ++attempt) {
        std::string name = stem + random_suffix();
        live_ = arm_temporary(name);
        if (::linkat(AT_FDCWD, from.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            temp_ = std::move(name);
            unnamed_ = false;
            return;
        }
        const int e = errno;
        disarm_temporary(live_);
        live_ = nullptr;
        if (e != EEXIST || attempt == 100) fail("cannot be written (no temporary file in its folder)", e);
    }
}

bool SafeFileWriter::exchange_into_spare() {
    // One step puts the new file under the target's name and the old one
    // under the temporary's; where the file system cannot exchange names
    // (or the target is gone), the caller renames instead.
    if (::renameat2(AT_FDCWD, temp_.c_str(), AT_FDCWD, final_.c_str(), RENAME_EXCHANGE) != 0) return false;
    committed_ = true;
    const std::string old = std::exchange(temp_, std::string());
    void* const live = std::exchange(live_, nullptr);
    spare_->clear();
    // Kept only if it is still the file the target was, has no other name,
    // carries no extended attributes (an access list, a label or a note of
    // its own would pass to the next file), and nobody has it open (the
    // lease is granted only then; it is given back at once, as only the
    // temporary's name reaches the file now).
    const int fd = ::open(old.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    struct stat st {};
    const bool keep = fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 1 &&
                      st.st_dev == old_device_ && st.st_ino == old_inode_ && ::flistxattr(fd, nullptr, 0) == 0 &&
                      ::fcntl(fd, F_SETLEASE, F_WRLCK) == 0;
    if (!keep) {
        if (fd >= 0) ::close(fd);
        ::unlink(old.c_str());
        disarm_temporary(live);
        return true;
    }
    (void)::fcntl(fd, F_SETLEASE, F_UNLCK);
    spare_->path_ = old;
    spare_->folder_ = folder_of(final_);
    spare_->fd_ = fd;
    spare_->size_ = static_cast<long>(st.st_size);
    spare_->owner_ = st.st_uid;
    spare_->group_ = st.st_gid;
    spare_->live_ = live;
    return true;
}

void SpareFile::clear() {
    if (fd_ < 0) return;
    ::close(fd_);
    fd_ = -1;
    ::unlink(path_.c_str());
    path_.clear();
    disarm_temporary(live_);
    live_ = nullptr;
}

void sync_folder(const fs::path& folder) {
    const int dfd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd < 0) return;  // nothing more can be done for durability; the rename itself has happened
    (void)::fsync(dfd);
    ::close(dfd);
}

void sync_file_system(const fs::path& folder) {
    const int dfd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd < 0) return;
    (void)::syncfs(dfd);
    ::close(dfd);
}

void commit_together(std::span<const std::unique_ptr<SafeFileWriter>> files) {
    if (files.empty()) return;
    for (const auto& f : files) f->finish();
    const fs::path folder = folder_of(files.front()->final_path());
    sync_file_system(folder);
    {
        const EndingSignalsHeld held;
        for (const auto& f : files) f->commit();
    }
    sync_folder(folder);
}

void write_file_safely(const fs::path& target, std::string_view bytes, NullDevice null_device) {
    SafeFileWriter out(target, Durability::AtCommit, null_device);
    out.write(bytes);
    out.commit();
}

TemporaryFile::TemporaryFile(const std::string& prefix) {
    std::error_code ec;
    const fs::path folder = fs::temp_directory_path(ec);
    std::string pattern = ((ec ? fs::path("/tmp") : folder) / (prefix + "-XXXXXX")).string();
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0)
        throw TemporaryFileError("no temporary file can be made in " + fs::path(pattern).parent_path().string() + ": " + std::strerror(errno));
    ::close(fd);
    path_ = pattern;
}

TemporaryFile::~TemporaryFile() {
    std::error_code ignore;
    fs::remove(path_, ignore);
}

}  // namespace tv
