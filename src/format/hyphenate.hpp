// Interactive hyphenation: down from the cursor line, each line whose room
// could take the front of the next line's first word is offered a break in
// that word; "H" accepts it, Left moves it, Home ends, any other key passes.
#pragma once

#include <optional>

#include "format/format_common.hpp"

namespace tv::format {

// A proposed break: the first `moved` characters of line k + 1 go up.
struct Proposal {
    int d = 0;      // the break value the Left key lowers
    int moved = 0;  // characters moved: d - 2 in fixed pitch, d by measured widths
};

// The break offered for line k, or none when k is not a candidate.
std::optional<Proposal> propose_break(const SharedBlock& b, int k, bool proportional);
// The characters moved for break value d.
int moved_for(int d, bool proportional);
// The smallest break value still offered.
int least_break(bool proportional);

// Line k takes a blank, the front `moved` characters of line k + 1 and a
// soft hyphen; the paragraph is filled again from line k + 1 on.
void accept_break(SharedBlock& b, int k, int moved, bool proportional);

// The interactive walk (function 6).
void hyphenate(Machine& m);

}  // namespace tv::format
