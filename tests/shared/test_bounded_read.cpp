// Whole-stream reads with a bound: everything up to the bound is read,
// whatever the stream says of its length; a byte more is refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <streambuf>

#include "shared/base/bounded_read.hpp"
#include "support/run_torvale.hpp"

namespace tv {
namespace {

// A stream that tells nothing of what is left and hands out at most 1000
// bytes a time, as a pipe does.
class PipeLike : public std::streambuf {
public:
    explicit PipeLike(std::string bytes) : bytes_(std::move(bytes)) {}

protected:
    int_type underflow() override {
        if (at_ == bytes_.size()) return traits_type::eof();
        const std::size_t n = std::min<std::size_t>(1000, bytes_.size() - at_);
        chunk_.assign(bytes_, at_, n);
        at_ += n;
        setg(chunk_.data(), chunk_.data(), chunk_.data() + n);
        return traits_type::to_int_type(chunk_[0]);
    }
    std::streamsize showmanyc() override { return 0; }

private:
    std::string bytes_, chunk_;
    std::size_t at_ = 0;
};

std::string pattern(std::size_t n) {
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>(i * 7 + i / 251);
    return s;
}

TEST(ReadAtMost, ReadsUpToTheBoundFromFilesAndPipes) {
    testing::ScratchDir dir;
    // Sizes about the first read's size (16 KB for a stream without a
    // length) and its doublings, and a file read whole in one.
    for (const std::size_t size : {0u, 1u, 16383u, 16384u, 16385u, 49153u, 200000u}) {
        const std::string bytes = pattern(size);
        dir.write("F", bytes);
        for (const std::size_t limit : {size, size + 1, size + 100000}) {
            SCOPED_TRACE("size " + std::to_string(size) + ", limit " + std::to_string(limit));
            std::ifstream file(dir / "F", std::ios::binary);
            EXPECT_EQ(read_at_most(file, limit), bytes);
            PipeLike pipe(bytes);
            std::istream from_pipe(&pipe);
            EXPECT_EQ(read_at_most(from_pipe, limit), bytes);
        }
        if (size == 0) continue;
        SCOPED_TRACE("size " + std::to_string(size) + ", a byte over the limit");
        std::ifstream file(dir / "F", std::ios::binary);
        EXPECT_EQ(read_at_most(file, size - 1), std::nullopt);
        PipeLike pipe(bytes);
        std::istream from_pipe(&pipe);
        EXPECT_EQ(read_at_most(from_pipe, size - 1), std::nullopt);
    }
}

// What is left after the stream's position, and a file that is longer than
// its start said (it grew while being read) is read to its end.
TEST(ReadAtMost, ReadsWhatIsLeftAndMoreThanTheStreamTold) {
    std::istringstream in("headrest");
    char head[4];
    in.read(head, 4);
    EXPECT_EQ(read_at_most(in, 100), "rest");

    // A buffer whose first answer is short of the truth.
    struct Understating : PipeLike {
        using PipeLike::PipeLike;
        std::streamsize showmanyc() override { return 10; }
    };
    const std::string bytes = pattern(50000);
    Understating buf(bytes);
    std::istream s(&buf);
    EXPECT_EQ(read_at_most(s, 50000), bytes);
}

}  // namespace
}  // namespace tv
