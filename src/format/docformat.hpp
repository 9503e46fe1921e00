#pragma once

#include "shared/runtime.hpp"

namespace tv {

// The document format program: the settings screen (request 22), draw mode
// (request 23) and the block and paragraph functions chosen by
// `function_code`. Every way back to the editor but the end of the settings
// screen sets `request_code` 20; failures hand back quietly.
void run_docformat(Machine& m);

}  // namespace tv
