#include "print/translate.hpp"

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
    bool operator[](uint8_t c) const { return (bits_[c >> 6] >> (c & 63)) & 1u; }

private:
    void mark(int16_t c) {
        if (c >= 0 && c <= 255) bits_[static_cast<unsigned>(c) >> 6] |= uint64_t{1} << (c & 63);
    }
    uint64_t bits_[4] = {};
};

}  // namespace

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
