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
// Names that do not fit a cell are listed in their short form (io/short_names.hpp).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shared/console/console.hpp"
#include "shared/io/files.hpp"
#include "shared/io/short_names.hpp"

namespace tv {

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

}  // namespace tv
