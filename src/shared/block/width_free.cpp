#include "shared/block/width_free.hpp"

#include <algorithm>

namespace tv {

WidthFreeSet::WidthFreeSet(const SharedBlock& b) {
    for (const int16_t code : b.control_codes)
        if (code >= 0 && code < 256) listed_[static_cast<std::size_t>(code)] = true;
}

int WidthFreeSet::count(std::string_view text) const {
    // A sum of the flags rather than a test a character: the merge counts
    // every line it breaks or fills, and the sum has no branch to mispredict.
    int n = 0;
    for (const char c : text) n += static_cast<int>(listed_[static_cast<unsigned char>(c)]);
    return n;
}

bool is_width_free(const SharedBlock& b, char c) {
    const auto code = static_cast<int16_t>(static_cast<unsigned char>(c));
    return std::find(b.control_codes.begin(), b.control_codes.end(), code) != b.control_codes.end();
}

int width_free_count(const SharedBlock& b, std::string_view text) { return WidthFreeSet(b).count(text); }

}  // namespace tv
