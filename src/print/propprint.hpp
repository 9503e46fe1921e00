#pragma once

#include "shared/runtime.hpp"

namespace tv {

// The print formatter: prints the document in the block, its copies, odd or
// even pages, with pauses between pages; paginates it for the editor (page
// marker lines); prints the next file of a linked print.
void run_propprint(Machine& m);

}  // namespace tv
