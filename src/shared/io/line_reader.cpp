#include "shared/io/line_reader.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "shared/base/errors.hpp"

namespace tv {

LineReader::LineReader(int fd, std::string name) : fd_(fd), name_(std::move(name)), buffer_(buffer_size) {}

LineReader::~LineReader() {
    if (fd_ >= 0) ::close(fd_);
}

bool LineReader::fill() {
    pos_ = end_ = 0;
    for (;;) {
        const ssize_t got = ::read(fd_, buffer_.data(), buffer_.size());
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
    const char* from = buffer_.data() + pos_;
    const std::size_t left = end_ - pos_;
    const void* lf = std::memchr(from, '\n', left);
    const std::size_t n = lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - from) + 1 : left;
    pos_ += n;
    consumed_ += static_cast<long long>(n);
    return {from, n};
}

}  // namespace tv
