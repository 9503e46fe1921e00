#include "print/translate.hpp"

#include "shared/text_limit.hpp"

namespace tv {

std::string translate(std::string_view text, const SharedBlock& b, std::size_t* position) {
    std::string out;
    out.reserve(text.size() + 8);
    const std::size_t tracked = position ? *position : std::string::npos;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (i == tracked) *position = out.size();
        auto c = static_cast<uint8_t>(text[i]);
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

bool is_control_code(const SharedBlock& b, uint8_t c) {
    for (const int16_t code : b.control_codes)
        if (code == c) return true;
    return false;
}

}  // namespace tv
