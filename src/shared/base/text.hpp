// Small text helpers over byte strings (code page 437: only the ASCII
// letters change case).
#pragma once

#include <cctype>
#include <string>
#include <string_view>

namespace tv {

// `s` with its ASCII letters in capitals.
inline std::string upper(std::string_view s) {
    std::string out(s);
    for (auto& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

}  // namespace tv
