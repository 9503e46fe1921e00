#include "print/translate.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "shared/block/text_limit.hpp"

namespace tv {

namespace {

// The bytes a translation may change: the six control codes and the printer
// codes listed in `code_chars`. Anything else is copied as it is.
class ChangedBytes {
public:
    explicit ChangedBytes(const SharedBlock& b) {
        for (std::size_t k = 0; k < 6; ++k) mark(b.control_codes[k]);
        for (const int16_t c : b.code_chars)
            if (c >= 225) mark(c);
    }
    bool operator[](uint8_t c) const { return marks_[c] != 0; }
    // Whether any byte of `text` may change (every byte looked at: no branch a byte).
    bool any_in(std::string_view text) const {
        unsigned any = 0;
        for (const char c : text) any |= marks_[static_cast<uint8_t>(c)];
        return any != 0;
    }

private:
    void mark(int16_t c) {
        if (c >= 0 && c <= 255) marks_[static_cast<std::size_t>(c)] = 1;
    }
    uint8_t marks_[256] = {};
};

// Whether every byte of `text` is a plain character, 32..126: eight bytes
// at a time (a byte below 32 borrows into its top bit, one above 126 carries
// into it; either way the answer for the word is exact).
bool all_plain(std::string_view text) {
    constexpr uint64_t ones = 0x0101010101010101ULL, tops = 0x8080808080808080ULL;
    std::size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        uint64_t x = 0;
        std::memcpy(&x, text.data() + i, 8);
        const uint64_t below = (x - 32 * ones) & ~x;
        const uint64_t above = (x + ones) | x;
        if ((below | above) & tops) return false;
    }
    for (; i < text.size(); ++i) {
        const auto c = static_cast<uint8_t>(text[i]);
        if (c < 32 || c > 126) return false;
    }
    return true;
}

}  // namespace

bool translates(std::string_view text, const SharedBlock& b) {
    return ChangedBytes(b).any_in(text);
}

void TranslationCheck::make(const SharedBlock& b) {
    std::copy_n(b.control_codes.begin(), control_codes_.size(), control_codes_.begin());
    code_chars_ = b.code_chars;
    const ChangedBytes changed(b);
    plain_marked_ = false;
    for (std::size_t c = 0; c < marks_.size(); ++c) {
        marks_[c] = changed[static_cast<uint8_t>(c)] ? 1 : 0;
        if (marks_[c] && c >= 32 && c <= 126) plain_marked_ = true;
    }
    made_ = true;
}

bool TranslationCheck::translates(std::string_view text, const SharedBlock& b) {
    if (!made_ || !std::equal(control_codes_.begin(), control_codes_.end(), b.control_codes.begin()) ||
        code_chars_ != b.code_chars)
        make(b);
    if (!plain_marked_ && all_plain(text)) return false;
    unsigned any = 0;
    for (const char c : text) any |= marks_[static_cast<uint8_t>(c)];
    return any != 0;
}

std::string translate(std::string_view text, const SharedBlock& b, std::size_t* position) {
    const ChangedBytes changed(b);
    std::size_t first = 0;
    while (first < text.size() && !changed[static_cast<uint8_t>(text[first])]) ++first;
    // Most lines hold nothing to translate: one copy, and the position stays.
    if (first == text.size()) return std::string(text);

    std::string out;
    out.reserve(text.size() + 8);
    out.append(text.substr(0, first));
    const std::size_t tracked = position ? *position : std::string::npos;
    if (position && tracked < first) position = nullptr;  // already where it belongs
    for (std::size_t i = first; i < text.size(); ++i) {
        if (i == tracked && position) *position = out.size();
        auto c = static_cast<uint8_t>(text[i]);
        if (!changed[c]) {
            out += static_cast<char>(c);
            continue;
        }
        // The six replacements are made one after the other, as six passes
        // over the line would make them.
        for (std::size_t k = 0; k < 6; ++k)
            if (b.control_codes[k] == c) c = static_cast<uint8_t>(b.control_print_codes[k]);
        if (c >= 225) {
            bool listed = false;
            for (std::size_t j = 0; j < b.code_chars.size(); ++j) {
                if (b.code_chars[j] == c) {
                    append_checked(out, b.code_strings[j], "a printed line");
                    listed = true;
                    break;
                }
            }
            if (listed) continue;
        }
        out += static_cast<char>(c);
    }
    if (position && tracked >= text.size()) *position = out.size() + (tracked - text.size());
    return out;
}

}  // namespace tv
