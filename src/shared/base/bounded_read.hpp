// Reading a whole stream with a bound, so that a huge file or a device that
// never ends is refused without filling the memory.
#pragma once

#include <cstddef>
#include <istream>
#include <optional>
#include <string>

namespace tv {

// All that is left of `in` when it is no more than `limit` bytes; nullopt as
// soon as it is found to be longer. Read in pieces.
std::optional<std::string> read_at_most(std::istream& in, std::size_t limit);

}  // namespace tv
