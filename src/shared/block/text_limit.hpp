// No text the programs build may pass 32767 bytes, the longest text the
// shared block (and every text variable of the programs) can hold. A line
// that would grow past it raises run-time error 14, which goes to the trap in
// force; the text being built is left as it was.
#pragma once

#include <string>
#include <string_view>

#include "shared/base/errors.hpp"
#include "shared/block/shared_block.hpp"

namespace tv {

// Raises error 14 naming `what` when a text of `size` bytes is too long.
inline void check_text_length(std::size_t size, std::string_view what) {
    if (size > max_text_length)
        throw RunError(err::out_of_string_space,
                       std::string(what) + " would be " + std::to_string(size) + " bytes, more than the 32767 a text can hold");
}

// out += piece, refused with error 14 (and `out` unchanged) when the result would be too long.
inline void append_checked(std::string& out, std::string_view piece, std::string_view what = "a line") {
    check_text_length(out.size() + piece.size(), what);
    out += piece;
}

}  // namespace tv
