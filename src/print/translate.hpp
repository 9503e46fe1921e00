// Translation of a line for the printer: the printer control characters of
// the block's code list and the printer codes (characters 225 and above) are
// replaced by what the installed printer expects. Both the proportional and
// the fixed-pitch output send every text through it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "shared/block/shared_block.hpp"

namespace tv {

// First every character equal to `control_codes`(k), k = 0..5, becomes
// `control_print_codes`(k); then every character of 225 or above that is
// listed in `code_chars` is replaced by its `code_strings` entry (the scan
// goes on after the inserted string); an unlisted one is kept.
//
// `position`, when given, is a position in `text` (0-based) and is moved to
// where the same character stands in the result, so that a place found
// before the translation (the first stretchable blank) stays on the same
// character when printer codes before it expand.
std::string translate(std::string_view text, const SharedBlock& b, std::size_t* position = nullptr);

// Whether translate() would change `text` at all (most lines hold nothing to
// translate and can be sent as they are, without a copy).
bool translates(std::string_view text, const SharedBlock& b);

// translates() for a caller that asks line after line: the bytes that may
// change are worked out once and again only when the block's code lists
// change, and a line of plain characters (32..126) is passed in a few
// instructions when none of those is among them.
class TranslationCheck {
public:
    bool translates(std::string_view text, const SharedBlock& b);

private:
    void make(const SharedBlock& b);

    bool made_ = false;
    std::array<int16_t, 6> control_codes_{};
    std::array<int16_t, 22> code_chars_{};
    std::array<uint8_t, 256> marks_{};
    bool plain_marked_ = false;  // a character 32..126 is among the marked ones
};

}  // namespace tv
