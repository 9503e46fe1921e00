// The stand-in editor's fresh block: the empty document plus the values the
// editor itself would have put into the block before starting a tool.
#pragma once

#include "shared/block/shared_block.hpp"

namespace tv {

SharedBlock fresh_block();

}  // namespace tv
