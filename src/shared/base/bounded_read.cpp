#include "shared/base/bounded_read.hpp"

#include <algorithm>

namespace tv {

std::optional<std::string> read_at_most(std::istream& in, std::size_t limit) {
    // Read straight into the string. Its first size is what the stream says
    // is left (a file's size) and a byte more, so that a file shows its end
    // in the first read and is neither copied nor grown; a stream that
    // tells nothing (a pipe, a device) starts at 16 KB and doubles.
    std::string bytes;
    std::size_t have = 0;
    const std::streamsize left = in.rdbuf() ? in.rdbuf()->in_avail() : 0;
    std::size_t room = left > 0 ? std::min(static_cast<std::size_t>(left), limit) + 1 : std::size_t{16384};
    while (in) {
        bytes.resize(have + room);
        in.read(bytes.data() + have, static_cast<std::streamsize>(room));
        have += static_cast<std::size_t>(in.gcount());
        if (have > limit) return std::nullopt;
        room = std::max(have, std::size_t{16384});
    }
    bytes.resize(have);
    return bytes;
}

}  // namespace tv
