// Reading a whole stream with a bound, so that a huge file or a device that
// never ends is refused without filling the memory.
#pragma once

#include <cstddef>
#include <istream>
#include <optional>
#include <string>

namespace tv {

// All that is left of `in` when it is no more than `limit` bytes; nullopt as
// soon as it is found to be longer. Read in pieces; `expected` bytes (a
// file's size, where known) are read at once into their place.
std::optional<std::string> read_at_most(std::istream& in, std::size_t limit, std::size_t expected = 0);

}  // namespace tv
