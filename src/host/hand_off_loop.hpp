// The host's hand-off loop: runs a program on a block and follows its
// hand-offs until control reaches the editor, and the exit statuses of a run.
#pragma once

#include <ostream>
#include <string>
#include <string_view>

#include "host/registry.hpp"

namespace tv {

enum class RunOutcome { Editor, KeysExhausted, Ended, Fault };

// Exit statuses of a run.
inline constexpr int exit_editor = 0, exit_fault = 1, exit_usage = 2, exit_keys_ran_out = 3, exit_no_hand_off = 4,
                     exit_after_failure = 5;

struct RunResult {
    RunOutcome outcome = RunOutcome::Fault;
    std::string last_program;
    std::string message;  // for Ended and Fault
    int end_signal = 0;   // the editor: the signal that ended it (-1: the terminal hung up)
};

// Starts `program` and follows every hand-off; each target is written to
// `trace` (one per line) as it is handed to.
RunResult follow_hand_offs(Machine& m, const Registry& registry, std::string_view program, std::ostream* trace);
int exit_status(RunOutcome o);

}  // namespace tv
