// Width-free characters: the printer control characters listed in
// `control_codes`, which take no print width. A line's width-free count
// (its attribute 2) is how many of its characters are such codes.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "shared/block/shared_block.hpp"

namespace tv {

// The bytes listed in `control_codes`, looked up in one step; codes outside
// 0..255 list nothing.
class WidthFreeSet {
public:
    explicit WidthFreeSet(const SharedBlock& b);
    bool operator()(char c) const { return listed_[static_cast<unsigned char>(c)] != 0; }
    int count(std::string_view text) const;

private:
    std::array<uint8_t, 256> listed_{};  // 1 for a listed code
};

// Whether `c` takes no print width (it is listed in `control_codes`).
bool is_width_free(const SharedBlock& b, char c);

// The characters of `text` listed in `control_codes` (a code listed twice
// still counts once per character).
int width_free_count(const SharedBlock& b, std::string_view text);

}  // namespace tv
