// Width-free characters: the printer control characters listed in
// `control_codes`, which take no print width. A line's width-free count
// (its attribute 2) is how many of its characters are such codes.
#pragma once

#include <string_view>

#include "shared/block/shared_block.hpp"

namespace tv {

// The characters of `text` listed in `control_codes` (a code listed twice
// still counts once per character).
int width_free_count(const SharedBlock& b, std::string_view text);

}  // namespace tv
