#include "shared/base/bounded_read.hpp"

#include <algorithm>
#include <array>

namespace tv {

std::optional<std::string> read_at_most(std::istream& in, std::size_t limit, std::size_t expected) {
    std::string bytes;
    // The bytes the stream is expected to hold go straight into one string
    // of their size: no piece is copied and no string outgrown.
    if (const std::size_t first = std::min(expected, limit); first > 0) {
        bytes.resize(first);
        in.read(bytes.data(), static_cast<std::streamsize>(first));
        bytes.resize(static_cast<std::size_t>(in.gcount()));
    }
    std::array<char, 65536> piece;
    while (in) {
        in.read(piece.data(), piece.size());
        bytes.append(piece.data(), static_cast<std::size_t>(in.gcount()));
        if (bytes.size() > limit) return std::nullopt;
    }
    return bytes;
}

}  // namespace tv
