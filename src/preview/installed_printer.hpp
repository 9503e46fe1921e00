// The printer set-up a block carries (the installed printer type, the
// reverse-feed code, the command prefix, the page length), as the printer
// model takes it.
#pragma once

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>

#include "shared/base/errors.hpp"
#include "preview/printer_model.hpp"
#include "shared/block/shared_block.hpp"

namespace tv::preview {

struct InstalledPrinter {
    std::optional<int> printer_type;  // none when no driver is installed
    ModelOptions model;
};

InstalledPrinter installed_from(const SharedBlock& b);

// The most sheets a preview draws (file names have four digits).
inline constexpr int max_sheets = 9999;

// The sheets drawn of a printout of `sheets` sheets: at least one (an empty
// stream is one blank sheet), at most max_sheets.
inline int sheets_drawn(int sheets) { return sheets < 1 ? 1 : sheets > max_sheets ? max_sheets : sheets; }

// The largest printer stream a preview reads: four times what one print job
// sends at the default printer limit, so that no device or huge file fills
// the memory.
inline constexpr std::size_t max_stream_bytes = 256u * 1024 * 1024;

// A printer stream file that cannot be read, or one past max_stream_bytes.
struct StreamReadError : UserError {
    using UserError::UserError;
};

// The bytes of a printer stream file (a print job's --printer file).
std::string read_stream_file(const std::string& path);

}  // namespace tv::preview
