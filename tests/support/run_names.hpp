// The names the end-to-end tests of the programs use for running torvale,
// brought into tv: a test that runs programs includes this header.
#pragma once

#include "support/run_torvale.hpp"

namespace tv {

using testing::Args;
using testing::get_args;
using testing::has;
using testing::run_torvale;
using testing::ScratchDir;
using testing::TorvaleRun;
using testing::with;

}  // namespace tv
