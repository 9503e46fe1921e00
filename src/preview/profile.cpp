#include "preview/profile.hpp"

#include <algorithm>

namespace tv::preview {
namespace {

// detect_profile picks by index: the daisy wheel must stay first, the dot matrix second.
constexpr Profile builtin[] = {
    {"daisy", "DRIVER1", ProfileKind::DaisyWheel,
     "daisy wheel: width commands (escape, 31, n), half-line feeds, bold, shadow and underline"},
    {"dotmatrix", "DRIVER2", ProfileKind::DotMatrix,
     "dot matrix: pitch styles, condensed and expanded print, line spacing, print passes"},
};

bool same_ignoring_case(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
               return lower(x) == lower(y);
           });
}

}  // namespace

std::span<const Profile> profiles() { return builtin; }

const Profile* find_profile(std::string_view name) {
    for (const Profile& p : builtin)
        if (same_ignoring_case(name, p.name) || same_ignoring_case(name, p.alias)) return &p;
    return nullptr;
}

std::string profile_names() {
    std::string out;
    for (const Profile& p : builtin) {
        if (!out.empty()) out += ", ";
        out += std::string(p.name) + " (" + std::string(p.alias) + ")";
    }
    return out;
}

const Profile& detect_profile(std::string_view stream, std::optional<int> installed_printer_type) {
    // The installed printer is the printer: propprint's width commands go to
    // a dot-matrix printer too, and the two drivers' strings mean different
    // things (escape, "E" is underline on the daisy wheel, bold on the dot
    // matrix).
    if (installed_printer_type) return *installed_printer_type == 0 ? builtin[1] : builtin[0];
    constexpr std::size_t look = 64 * 1024;
    const std::string_view head = stream.substr(0, std::min(look, stream.size()));
    bool daisy = false, dot = false;
    for (std::size_t i = 0; i + 2 < head.size(); ++i) {
        const auto c = static_cast<unsigned char>(head[i]);
        const auto d = static_cast<unsigned char>(head[i + 1]);
        // 31, escape, 0: not a width command whose motion is 27 (escape, 31, 27).
        if (c == 31 && d == 27 && head[i + 2] == 0 && (i == 0 || static_cast<unsigned char>(head[i - 1]) != 27)) daisy = true;
        if (c == 27 && d == 'A' && (static_cast<unsigned char>(head[i + 2]) & 0x7F) <= 85) dot = true;
    }
    if (!daisy && head.find_first_of(std::string_view("\x0E\x0F\x12", 3)) != std::string_view::npos) dot = true;
    if (dot && !daisy) return builtin[1];
    return builtin[0];
}

}  // namespace tv::preview
