// The printer set-up a block carries (the installed printer type, the
// reverse-feed code, the command prefix, the page length), as the printer
// model takes it.
#pragma once

#include <optional>

#include "preview/printer_model.hpp"
#include "shared/shared_block.hpp"

namespace tv::preview {

struct InstalledPrinter {
    std::optional<int> printer_type;
    ModelOptions model;
};

InstalledPrinter installed_from(const SharedBlock& b);

// The most sheets a preview draws (file names have four digits).
inline constexpr int max_sheets = 9999;

}  // namespace tv::preview
