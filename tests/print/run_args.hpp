// Arguments of `torvale run` that put a document into the block: its lines
// at column 10, 60 columns long (texts with byte escapes).
#pragma once

#include <string>
#include <vector>

#include "support/run_names.hpp"

namespace tv::print_test {

using testing::Args;
using testing::with;

inline Args document(const std::vector<std::string>& lines) { return testing::document_args(lines, 10, 60); }

}  // namespace tv::print_test
