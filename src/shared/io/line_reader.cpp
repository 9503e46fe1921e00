#include "shared/io/line_reader.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "shared/base/errors.hpp"

namespace tv {

namespace {

// A regular file smaller than the buffer gets a buffer of its size (and one
// byte, so that the end shows in the same read): a short document then
// touches no more memory than it needs, and its buffer, being below the
// allocator's mapping threshold, is reused by what comes after the load.
std::size_t buffer_for(int fd, const struct stat* known) {
    struct stat st {};
    if (known != nullptr)
        st = *known;
    else if (::fstat(fd, &st) != 0)
        return LineReader::buffer_size;
    if (S_ISREG(st.st_mode) && st.st_size >= 0 && static_cast<unsigned long long>(st.st_size) < LineReader::buffer_size)
        return static_cast<std::size_t>(st.st_size) + 1;
    return LineReader::buffer_size;
}

}  // namespace

LineReader::LineReader(int fd, std::string name, const struct stat* st)
    : fd_(fd), name_(std::move(name)), size_(buffer_for(fd, st)), buffer_(new char[size_]) {}

LineReader::~LineReader() {
    if (fd_ >= 0) ::close(fd_);
}

bool LineReader::fill() {
    pos_ = end_ = 0;
    sought_from_ = static_cast<std::size_t>(-1);
    for (;;) {
        const ssize_t got = ::read(fd_, buffer_.get(), size_);
        if (got > 0) {
            end_ = static_cast<std::size_t>(got);
            return true;
        }
        if (got == 0) return false;
        if (errno != EINTR) throw os_error(errno, name_);
    }
}

std::string_view LineReader::next_piece() {
    if (pos_ == end_ && !fill()) return {};
    const char* from = buffer_.get() + pos_;
    const std::size_t left = end_ - pos_;
    const void* lf = std::memchr(from, '\n', left);
    const std::size_t n = lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - from) + 1 : left;
    pos_ += n;
    consumed_ += static_cast<long long>(n);
    return {from, n};
}

}  // namespace tv
