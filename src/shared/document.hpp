// The document in the shared block: the empty-document reset.
#pragma once

#include "shared/shared_block.hpp"

namespace tv {

// The empty-document state: every line empty with zero attributes, the
// default settings (60 columns from column 10, 54 lines on a 66-line page),
// and the scratch and header/footer tables emptied.
void reset_document(SharedBlock& b);

}  // namespace tv
