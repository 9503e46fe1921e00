// Whole reads and writes on a file descriptor (pipes between the batch and
// its workers, the manifest): a short transfer is continued, an interrupted
// one retried.
#pragma once

#include <cstddef>

namespace tv::batch {

// False when the other end has gone (end of file) or on an error (errno).
bool read_all(int fd, void* data, std::size_t size);
bool write_all(int fd, const void* data, std::size_t size);

}  // namespace tv::batch
