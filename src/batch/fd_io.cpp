/*
 * Moves exactly the requested number of bytes over a descriptor by looping until the count is
 * reached.
 */
#include "batch/fd_io.hpp"

#include <cerrno>
#include <unistd.h>

namespace tv::batch {

bool read_all(int fd, void* data, std::size_t size) {
    auto* p = static_cast<char*>(data);
    for (std::size_t done = 0; done < size;) {
        const ssize_t n = ::read(fd, p + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        // End of file is a failure even after part of the data has arrived, and a read that
        // returns 0 leaves errno unset.
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool write_all(int fd, const void* data, std::size_t size) {
    const auto* p = static_cast<const char*>(data);
    for (std::size_t done = 0; done < size;) {
        const ssize_t n = ::write(fd, p + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace tv::batch
