// The document in the shared block: the empty-document reset.
#pragma once

#include "shared/block/shared_block.hpp"

namespace tv {

// Which program's form of the document reader: the file window program's
// (loading the envelope template) keeps document lines 1081 to 1083 through
// the reset, gives the empty document a line length of 65, and takes an empty
// format record as left margin 1 and line length 255 only.
enum class ReaderKind { Standard, FileWindow };

// The empty-document state: every line empty with zero attributes, the
// default settings (60 columns from column 10, 54 lines on a 66-line page),
// and the scratch and header/footer tables emptied.
void reset_document(SharedBlock& b, ReaderKind kind = ReaderKind::Standard);

}  // namespace tv
