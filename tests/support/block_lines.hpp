// A document written straight into a block, as the unit tests of the
// engines set one up, and its lines read back.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "shared/block/shared_block.hpp"

namespace tv::testing {

// `lines` as the document's lines 1.., each at margin `left` with line
// length `length`; `last_line` counts them.
inline void put_lines(SharedBlock& b, const std::vector<std::string>& lines, int left = 10, int length = 60) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
        b.doc_lines[i + 1] = lines[i];
        b.attr(static_cast<int>(i + 1), 0) = static_cast<int16_t>(left);
        b.attr(static_cast<int>(i + 1), 1) = static_cast<int16_t>(length);
    }
    b.last_line = static_cast<int16_t>(lines.size());
}

// The document's lines 1 to `last_line`.
inline std::vector<std::string> document_lines(const SharedBlock& b) {
    std::vector<std::string> out;
    for (int i = 1; i <= b.last_line; ++i) out.push_back(b.doc_lines[static_cast<std::size_t>(i)]);
    return out;
}

}  // namespace tv::testing
