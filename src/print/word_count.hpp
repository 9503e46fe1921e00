// The word count of the "COUNT" job: words of the text lines of a document,
// a word broken by a soft hyphen at the end of a line counted once.
#pragma once

#include "shared/block/shared_block.hpp"

namespace tv {

// What one document line adds to the count: command lines, page-break lines
// (character 247 alone), a bare paragraph mark and empty lines add nothing.
// Otherwise 1 for a first word that does not follow a leading blank, 1 for
// every blank followed by something else (or ending the line), and 1 less when the line ends in a
// soft hyphen, a blank, or a blank and the paragraph mark (its last word goes
// on in the next line, or was counted already).
int line_words(const Text& line, const Text& blank_string);

}  // namespace tv
