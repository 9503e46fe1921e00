// The outside programs the export tests read our files with.
#pragma once

#include <cstdlib>
#include <string>

#include "support/run_torvale.hpp"

namespace tv::testing {

// True when `tool` is on PATH.
inline bool have(const std::string& tool) { return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0; }

// Runs a shell command line in `dir`.
inline TorvaleRun shell(const ScratchDir& dir, const std::string& command) { return run_command(dir, {"/bin/sh", "-c", command}); }

}  // namespace tv::testing
