#include "shared/base/bounded_read.hpp"

#include <array>

namespace tv {

std::optional<std::string> read_at_most(std::istream& in, std::size_t limit) {
    std::string bytes;
    std::array<char, 65536> piece;
    while (in) {
        in.read(piece.data(), piece.size());
        bytes.append(piece.data(), static_cast<std::size_t>(in.gcount()));
        if (bytes.size() > limit) return std::nullopt;
    }
    return bytes;
}

}  // namespace tv
