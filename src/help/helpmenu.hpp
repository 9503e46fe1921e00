#pragma once

#include "shared/runtime.hpp"

namespace tv {

// The help menu: fourteen topics in a box, each showing a page of the help
// file HELP.QV; "S" scans all eight pages; Home returns to the editor.
void run_helpmenu(Machine& m);

}  // namespace tv
