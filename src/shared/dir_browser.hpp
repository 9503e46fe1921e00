// The directory browser: the user picks a file from the directory listing
// of a drive or filespec instead of typing its name. The listing is
// written from the top of the screen, a highlight bar is moved over the
// names with the cursor keys, the name under the bar is read back from the
// screen and shown on row 25; Enter hands it to the caller, Home leaves.
#pragma once

#include <functional>
#include <string>

#include "shared/runtime.hpp"

namespace tv {

// When the caller's Enter action runs: after the highlight is removed (the
// file window) or while the bar is still shown (the print formatters).
enum class EnterTiming { AfterHighlightRemoved, BeforeHighlightRemoved };

struct BrowserCaller {
    std::string action;  // the word of "<ENTER>= " on row 25, such as "CONVERT "
    int name_column;     // where row 25 shows the built name
    int name_width;      // the built name is shown left-aligned in this many columns
    EnterTiming enter_timing;
};

namespace browser_callers {
BrowserCaller filewindow();       // "CONVERT ", column 18, 15 columns, after the highlight is removed
BrowserCaller print_formatter();  // "LINK ", column 15, 16 columns, before the highlight is removed
}  // namespace browser_callers

enum class AfterEnter { KeepBrowsing, Leave };

// Called on Enter with `file_name` holding the built name and the 12
// characters of the cell under the bar (12 blanks for an empty cell).
using BrowserEnter = std::function<AfterEnter(Machine&, const std::string& cell)>;

enum class BrowseEnd {
    Home,        // the user left with Home
    PathListed,  // the filespec holds "\": the listing is shown, not browsed
    Entered,     // Enter, and the caller's action said Leave
};

struct BrowseResult {
    BrowseEnd end = BrowseEnd::Home;
    std::string cell;  // the cell of the last Enter
};

// Runs the browser on the filespec held in `file_name` ("A:", "C:*.DOC").
// Failures of the listing (no such drive or folder) are run-time errors for
// the caller's trap. With no names listed the bar stays on the first cell.
BrowseResult browse_directory(Machine& m, const BrowserCaller& caller, const BrowserEnter& on_enter);

// The file name built from a cell: the first 8 characters without trailing
// copies of the `blank_string` character, the last 4 when the cell holds a
// ".", after the drive of the filespec when its first 2 characters hold ":".
std::string built_file_name(const std::string& cell, const std::string& filespec, const SharedBlock& b);

}  // namespace tv
