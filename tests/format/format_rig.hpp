// Helpers of the document format tests: whole runs of docformat through
// `torvale run`, and machines for calling its engines directly.
#pragma once

#include <string>
#include <vector>

#include "host/editor_defaults.hpp"
#include "shared/base/escapes.hpp"
#include "shared/runtime.hpp"
#include "shared/console/scripted_backend.hpp"
#include "support/run_torvale.hpp"

namespace tv::testing {

// A number typed over a field's old value (Del clears up to four digits).
inline std::string typed(const std::string& value) { return "<Del><Del><Del><Del>" + value + "<Enter>"; }

// docformat run with extra arguments; `--get` of every name asked.
inline TorvaleRun run_docformat(const ScratchDir& dir, std::vector<std::string> args,
                                const std::vector<std::string>& gets = {}) {
    args.insert(args.begin(), {"run", "docformat", "--date", "05-14-1988"});
    return run_torvale(dir, with(args, get_args(gets)));
}

// A fresh editor block on a scripted console.
inline Machine scripted_machine(std::string_view keys = {}) {
    return Machine(fresh_block(), std::make_unique<ScriptedBackend>(parse_key_script(keys)), std::make_unique<Printer>(),
                   MachineSettings{}, nullptr);
}

// The first n cells of a screen row as plain ASCII (rows hold UTF-8 glyphs).
inline std::string ascii_row(const TorvaleRun& r, int row, std::size_t n = 80) { return r.row(row).substr(0, n); }

}  // namespace tv::testing
