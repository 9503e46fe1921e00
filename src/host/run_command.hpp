// The command lines of the host: `torvale` with its subcommands, and the
// executable of every deliverable. Each runs a program on a block through
// the hand-off loop; on a terminal they draw the screen on it.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "host/hand_off_loop.hpp"

namespace tv {

// `torvale ...` (all subcommands).
int torvale_main(int argc, char** argv);
// A deliverable's own executable: the options of `torvale run` without the program name.
int deliverable_main(std::string_view program, int argc, char** argv);

}  // namespace tv
