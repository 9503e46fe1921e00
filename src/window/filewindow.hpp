#pragma once

#include "shared/runtime.hpp"

namespace tv {

// The file window program: `request_code` 14 makes the envelope; otherwise
// `file_name` chooses the job: "W" the file window, "G" graphs, "U" convert,
// anything else a printer driver installation.
void run_filewindow(Machine& m);

}  // namespace tv
