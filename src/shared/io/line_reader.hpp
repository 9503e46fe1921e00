// Buffered reading of an input file: the one reader under every sequential
// read of a document, key list, footnote file or data file.
//
// The file is read in large blocks into a buffer of our own; a line is found
// with memchr over the buffer, so a line costs a few instructions a block
// rather than a stream call a byte. A line that fits the buffer is handed
// out as a view into it, without a copy.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <memory>

namespace tv {

class LineReader {
public:
    // Reads the file open as `fd` (taken over: closed by the destructor).
    // `name` is what a read failure names. `st`, when given, is what fstat
    // said of `fd` (its size picks the buffer), so that it is not asked again.
    LineReader(int fd, std::string name, const struct stat* st = nullptr);
    ~LineReader();
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;

    // The bytes up to and including the next LF, or, when no LF is in the
    // buffer, up to the buffer's end (a piece of a longer line). Empty at
    // the end of the file. The view holds until the next call.
    std::string_view next_piece();

    // The next line when it lies whole in the buffer (its LF is there): its
    // bytes without the LF and a CR before it, taken. False, with nothing
    // taken, when the buffer holds no whole line (next_piece then goes on).
    bool next_buffered_line(std::string_view& line) {
        const char* from = buffer_.get() + pos_;
        const void* lf = std::memchr(from, '\n', end_ - pos_);
        if (lf == nullptr) return false;
        const auto n = static_cast<std::size_t>(static_cast<const char*>(lf) - from);
        pos_ += n + 1;
        consumed_ += static_cast<long long>(n + 1);
        line = {from, n != 0 && from[n - 1] == '\r' ? n - 1 : n};
        return true;
    }

    // Where byte `c` first is in `line` (npos: nowhere), as line.find(c).
    // A line that lies in the buffer is answered from one memchr over the
    // rest of the buffer, kept for the lines after it: a file whose lines
    // seldom hold `c` is looked through once, not line by line.
    std::size_t find_in_line(std::string_view line, char c) {
        const std::less<const char*> before;
        const char* const start = buffer_.get();
        if (line.empty() || before(line.data(), start) || before(start + end_, line.data() + line.size()))
            return line.find(c);
        const auto from = static_cast<std::size_t>(line.data() - start);
        if (c != sought_ || from < sought_from_ || sought_at_ < from) {
            const void* hit = std::memchr(line.data(), c, end_ - from);
            sought_ = c;
            sought_from_ = from;
            sought_at_ = hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - start) : end_;
        }
        return sought_at_ < from + line.size() ? sought_at_ - from : std::string_view::npos;
    }

    // The next byte without taking it, or -1 at the end of the file.
    int peek() {
        if (pos_ == end_ && !fill()) return -1;
        return static_cast<unsigned char>(buffer_[pos_]);
    }
    void skip() { ++pos_, ++consumed_; }
    bool at_end() { return peek() < 0; }

    // Bytes taken so far.
    long long consumed() const { return consumed_; }

    static constexpr std::size_t buffer_size = std::size_t{1} << 17;

private:
    bool fill();

    int fd_;
    std::string name_;
    std::size_t size_;                // buffer_size, or less for a small file
    std::unique_ptr<char[]> buffer_;  // size_ bytes, not cleared: only what read() filled is looked at
    std::size_t pos_ = 0, end_ = 0;
    long long consumed_ = 0;
    // find_in_line's last look: the first `sought_` at or after
    // `sought_from_` is at `sought_at_` (end_: none in the buffer). A fill
    // forgets it (sought_from_ past any line).
    char sought_ = 0;
    std::size_t sought_from_ = static_cast<std::size_t>(-1), sought_at_ = 0;
};

}  // namespace tv
