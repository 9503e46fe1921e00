#include "shared/block/width_free.hpp"

#include <algorithm>

namespace tv {

WidthFreeSet::WidthFreeSet(const SharedBlock& b) {
    for (const int16_t code : b.control_codes)
        if (code >= 0 && code < 256) listed_[static_cast<std::size_t>(code)] = 1;
}

int WidthFreeSet::count(std::string_view text) const {
    // A sum of the flags rather than a test a character, sixteen at a step:
    // the merge counts every line it breaks or fills.
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();
    int n = 0;
    std::size_t i = 0;
    for (; i + 16 <= size; i += 16) {
        int s = 0;
        for (std::size_t d = 0; d < 16; ++d) s += listed_[p[i + d]];
        n += s;
    }
    for (; i < size; ++i) n += listed_[p[i]];
    return n;
}

bool is_width_free(const SharedBlock& b, char c) {
    const auto code = static_cast<int16_t>(static_cast<unsigned char>(c));
    return std::find(b.control_codes.begin(), b.control_codes.end(), code) != b.control_codes.end();
}

int width_free_count(const SharedBlock& b, std::string_view text) { return WidthFreeSet(b).count(text); }

}  // namespace tv
