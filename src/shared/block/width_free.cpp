#include "shared/block/width_free.hpp"

#include <array>

namespace tv {

int width_free_count(const SharedBlock& b, std::string_view text) {
    std::array<bool, 256> listed{};
    for (const int16_t code : b.control_codes)
        if (code >= 0 && code < 256) listed[static_cast<std::size_t>(code)] = true;
    int n = 0;
    for (const char c : text) n += listed[static_cast<unsigned char>(c)] ? 1 : 0;
    return n;
}

}  // namespace tv
