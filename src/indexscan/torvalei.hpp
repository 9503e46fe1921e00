#pragma once

#include "shared/runtime.hpp"

namespace tv {

// The index and table scanner: paginates the listed document files as the
// print formatter would and collects, for every key of "INDEX.QV", the pages
// it occurs on (index mode), or every marked heading with its page (table
// mode, `job_kind` 4); hands the entries back to the editor as the current
// document. Started with `request_code` 75 (back from the error-recovery
// screen) it only finishes what is in the block.
void run_torvalei(Machine& m);

}  // namespace tv
