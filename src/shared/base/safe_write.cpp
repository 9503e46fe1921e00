#include "shared/base/safe_write.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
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

unsigned creation_mode() {
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return 0666u & ~static_cast<unsigned>(mask);
}

// The folder part of a path, "." for a bare name.
fs::path folder_of(const fs::path& p) { return p.has_parent_path() ? p.parent_path() : fs::path("."); }

}  // namespace

void sync_folder(const fs::path& folder) {
    const int dfd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd < 0) return;  // nothing more can be done for durability; the rename itself has happened
    (void)::fsync(dfd);
    ::close(dfd);
}

void SafeFileWriter::fail(const std::string& what, int os_error) {
    abandon();
    int number = error_from_errno(os_error);
    if (os_error == ENOENT) number = err::path_not_found;  // only the folder can be missing here
    throw RunError(number, target_.string() + ": " + what, cause(os_error));
}

SafeFileWriter::SafeFileWriter(const fs::path& target, Durability durability)
    : target_(target), final_(target), durability_(durability) {
    if (target.empty()) throw RunError(err::bad_file_name, "an empty file name cannot be written");
    // Follow symbolic links to the file they name: that file is replaced, the links stay.
    struct stat st {};
    bool exists = false;
    for (int depth = 0;; ++depth) {
        if (::lstat(final_.c_str(), &st) != 0) {
            if (errno != ENOENT) fail("cannot be examined", errno);
            break;
        }
        if (!S_ISLNK(st.st_mode)) {
            exists = true;
            break;
        }
        if (depth == max_link_depth) fail("cannot be written", ELOOP);
        std::error_code ec;
        const fs::path link = fs::read_symlink(final_, ec);
        if (ec) fail("cannot be examined", ec.value());
        final_ = link.is_absolute() ? link : folder_of(final_) / link;
    }
    if (exists && !S_ISREG(st.st_mode))
        throw RunError(err::bad_file_name, target_.string() + " is " + kind_of(st.st_mode) +
                                               ", not a regular file; it is left as it is and nothing is written");
    mode_ = exists ? static_cast<unsigned>(st.st_mode & 07777) : creation_mode();

    std::string templ = (folder_of(final_) / ("." + final_.filename().string() + ".XXXXXX")).string();
    fd_ = ::mkostemp(templ.data(), O_CLOEXEC);
    if (fd_ < 0) fail("cannot be written (no temporary file in its folder)", errno);
    temp_ = templ;
    if (::fchmod(fd_, static_cast<mode_t>(mode_)) != 0) fail("cannot be written", errno);
    // Keep the owner of a file that someone else owns, where we are allowed to.
    if (exists && (st.st_uid != ::geteuid() || st.st_gid != ::getegid())) (void)::fchown(fd_, st.st_uid, st.st_gid);
}

SafeFileWriter::~SafeFileWriter() { abandon(); }

void SafeFileWriter::abandon() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!temp_.empty() && !committed_) ::unlink(temp_.c_str());
    temp_.clear();
}

void SafeFileWriter::write(std::string_view bytes) {
    if (fd_ < 0) throw RunError(err::bad_file_number, target_.string() + ": written after it was closed");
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

void SafeFileWriter::commit() {
    if (fd_ < 0) throw RunError(err::bad_file_number, target_.string() + ": committed after it was closed");
    // The new bytes are on the disk before the name points at them ...
    if (durability_ != Durability::Deferred && ::fsync(fd_) != 0 && errno != EINVAL) fail("cannot be written", errno);
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) fail("cannot be written", errno);
    if (::rename(temp_.c_str(), final_.c_str()) != 0) fail("cannot be replaced", errno);
    committed_ = true;
    temp_.clear();
    // ... and the new name is on the disk before we report success.
    if (durability_ == Durability::AtCommit) sync_folder(folder_of(final_));
}

void sync_file_system(const fs::path& folder) {
    const int dfd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd < 0) return;
    (void)::syncfs(dfd);
    ::close(dfd);
}

void write_file_safely(const fs::path& target, std::string_view bytes) {
    SafeFileWriter out(target);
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
