// Search and replace over the document lines: plain functions, so tests call
// them without a screen. Letters match either case (A-Z as a-z and the code
// page's accented capitals as their small letters).
#pragma once

#include <optional>
#include <string_view>

#include "editor/edit_text.hpp"
#include "shared/block/shared_block.hpp"

namespace tv::editor {

struct Match {
    int line = 0, pos = 0, len = 0;
    bool operator==(const Match&) const = default;
};

// Where a search looks: lines first..last; it starts at `from` and, when
// `wrap` is set, goes on from the range's first line back up to `from`.
struct SearchRange {
    int first = 1, last = 1;
};

// Whether a search goes on from the range's top once it reaches its end.
enum class Wrap { AtEnd, Round };

// The next place of `needle` at or after `from` in the range; going round, a
// place before `from` when there is none after it. Nothing for an empty needle.
std::optional<Match> find_text(const SharedBlock& b, std::string_view needle, Position from, SearchRange range, Wrap wrap);

// Puts `with` in place of the match; the line's width-free count is kept right.
void replace_match(SharedBlock& b, const Match& m, std::string_view with);

// Replaces every place of `needle` in the range, each line from left to
// right, going on after each replacement (as a stream editor's global
// substitution does); returns how many were replaced.
int replace_all(SharedBlock& b, std::string_view needle, std::string_view with, SearchRange range);

}  // namespace tv::editor
