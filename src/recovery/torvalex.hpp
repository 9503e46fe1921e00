#pragma once

#include "shared/runtime.hpp"

namespace tv {

// The error-recovery screen: shows the failure on row 25, waits for a key and
// hands back to the editor (or to the index scanner after its own failure).
void run_torvalex(Machine& m);

// The message shown after "ERROR CODE: N  -  " for an error number.
std::string recovery_message(int error_number, const Text& file_name);

}  // namespace tv
