// Printer profiles: what the preview knows of a printer's command language.
// Two are built in, one for each example driver file: a daisy wheel that
// prints proportionally under the formatter's width commands, and a dot-matrix
// printer with pitch styles, line-spacing commands and print passes.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tv::preview {

enum class ProfileKind { DaisyWheel, DotMatrix };

struct Profile {
    std::string_view name;         // as given to --profile
    std::string_view alias;        // the driver file it matches
    ProfileKind kind;
    std::string_view description;  // one line for --help
};

std::span<const Profile> profiles();

// By name or alias, ignoring case; nullptr when unknown.
const Profile* find_profile(std::string_view name);

// The names to list in a message: "daisy (DRIVER1), dotmatrix (DRIVER2)".
std::string profile_names();

// The profile a stream was written for: the installed printer's when a
// driver is installed (`installed_printer_type` 0 is the dot-matrix printer,
// anything else the daisy wheel); otherwise judged from the stream's first
// bytes: a line-spacing command (escape, "A", n) or a condensed or expanded
// byte (15, 18, 14), without the proportional formatter's line end (31,
// escape, 0), means the dot-matrix printer; anything else the daisy wheel.
const Profile& detect_profile(std::string_view stream, std::optional<int> installed_printer_type);

}  // namespace tv::preview
