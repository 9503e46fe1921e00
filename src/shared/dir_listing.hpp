// The directory listing of a drive or filespec, written to the
// screen in the layout the directory browser reads back:
//
//   row 1      a header holding "\" in its first 12 columns: the drive and
//              folder listed ("A:\", "C:\LETTERS"), then the host folder
//   rows 2..   names in 12-character cells, four a row at columns 1, 19, 37
//              and 55: the name padded to 8 characters, "." and the extension
//              ("LETTER  .DOC"; a name without extension has no ".")
//   then       a line whose first 12 columns are blank, with the number of
//              files and " Bytes free"
//
// Only files are listed (no folders, no names starting with "."), sorted by
// their listed form. Names rows stop at row 23, so the screen never scrolls;
// the closing line then says how many were shown.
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
// takes the next free value. resolve_listed_name() turns a short form back
// into the file it stands for.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shared/console.hpp"
#include "shared/files.hpp"

namespace tv {

struct ListedFile {
    std::string name;  // the real name in the folder
    std::string cell;  // its 12-character cell
};

struct DirectoryListing {
    std::string header;
    std::vector<ListedFile> files;
    std::uintmax_t free_bytes = 0;
};

// The listing of a filespec: "A:", "C:*.DOC", "B:\LETTERS", "A:MEMO.TXT",
// "" (the current folder). A drive letter other than A..C is run-time error
// 68, a drive whose folder does not exist 71, a missing folder 76.
DirectoryListing list_directory(const DriveMap& drives, std::string_view filespec);

// Writes the listing from the cursor (row 1, column 1) in the colours in force.
void write_directory_listing(Console& console, const DirectoryListing& listing);

// The 12-character cell of each file of a folder under its listed form, by
// real name; the same for every listing of an unchanged folder.
std::vector<ListedFile> listed_forms(const std::filesystem::path& folder);

// The real name in `folder` of a file listed as `listed` (compared ignoring
// case, trailing blanks of a cell dropped), if there is one.
std::optional<std::string> find_listed_name(const std::filesystem::path& folder, std::string_view listed);

}  // namespace tv
