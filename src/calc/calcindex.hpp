#pragma once

#include "shared/runtime.hpp"

namespace tv {

// The calculator and index formatter program: request_code 8 asks for the
// index and table formatter, every other value opens the calculator.
void run_calcindex(Machine& m);

}  // namespace tv
