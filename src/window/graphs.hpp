// Graphs: a chart in text characters drawn into new document lines below
// the graph command on the document's last line.
#pragma once

#include "shared/runtime.hpp"

namespace tv {

// The graphs job; hands back to "TORVALE.EXE" with `request_code` 2.
[[noreturn]] void run_graphs(Machine& m);

}  // namespace tv
