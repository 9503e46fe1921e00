// Arguments of `torvale run` that put a document into the block: its lines
// at column 10, 60 columns long (texts with byte escapes).
#pragma once

#include <string>
#include <vector>

#include "support/run_torvale.hpp"

namespace tv::print_test {

using Args = std::vector<std::string>;

inline Args document(const std::vector<std::string>& lines) { return testing::document_args(lines, 10, 60); }

inline Args with(Args a, const Args& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

}  // namespace tv::print_test
