// The short names of a folder's files: the name a file is listed under when
// its own name does not fit an 8.3 cell, and the way back from such a name to
// the file it stands for.
//
// Names that do not fit a cell as they are (longer than 8 characters before
// the point or 3 after it, more than one point, blanks, characters outside
// 33..126 or one of * ? " < > | : \ /) are listed in a short form: the first
// four letters and digits of the name in capitals, "~", three hexadecimal
// digits computed from the whole name, then "." and the first three letters
// and digits of its last extension in capitals. "Quarterly report.text" is
// listed as, say, QUAR~5A1.TEX. The form depends only on the name, so a short
// name noted from a listing still opens the same file later; only when two
// names of one folder would get the same form, the one later in byte order
// takes the next free value.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tv {

struct ListedFile {
    std::string name;  // the real name in the folder
    std::string cell;  // its 12-character cell
};

// Each file of a folder (no folders, no names starting with ".") as its real
// name and its listed form, in byte order of the real names.
std::vector<std::pair<std::string, std::string>> listed_names(const std::filesystem::path& folder);

// The 12-character cell of a listed form: the name padded to 8 characters,
// "." and the extension ("LETTER  .DOC"; a name without extension has no ".").
std::string listed_cell(std::string_view form);

// The real name in `folder` of a file listed as `listed` (compared ignoring
// case, trailing blanks of a cell dropped), if there is one.
std::optional<std::string> find_listed_name(const std::filesystem::path& folder, std::string_view listed);

}  // namespace tv
