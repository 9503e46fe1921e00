#pragma once

#include "shared/runtime.hpp"

namespace tv {

// The proportional-spacing preparation: re-wraps the current screen (or, for
// the job letter "J", the whole document) by measured print widths, marks the
// document with a last line "/PS" and hands back to the editor.
void run_propspace(Machine& m);

namespace propspace {

// The part of the document a run works on.
struct WorkRange {
    int first = 1;
    int last = 0;
};

// Re-wraps the lines of the job's range: too-wide lines are split, then the
// paragraphs are filled again. Leaves `current_line` before the range.
WorkRange prepare_range(SharedBlock& b, bool whole_document);

// Appends the "/PS" line unless the last line already begins with "/PS".
void mark_prepared(SharedBlock& b);

}  // namespace propspace
}  // namespace tv
