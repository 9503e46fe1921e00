/*
 * Turns a filespec into a sorted list of files and prints it as the fixed grid of cells that is
 * later read back from the screen. list_directory splits the filespec into drive, folder and
 * pattern, checks that the folder exists, and keeps the names the pattern matches.
 * write_directory_listing then only lays out the finished DirectoryListing, so run-time errors for
 * a bad drive or folder come before anything is printed.
 */
#include "shared/dir_listing.hpp"

#include <algorithm>
#include <cctype>
#include <set>

#include "shared/base/errors.hpp"
#include "shared/base/text.hpp"

namespace tv {
namespace fs = std::filesystem;

namespace {

constexpr int cell_width = 12, cells_per_row = 4, cell_step = 18, last_name_row = 23;

// "*" any run of characters, "?" any one character; letters compared ignoring case.
bool wildcard_match(std::string_view pattern, std::string_view name) {
    std::size_t p = 0, n = 0, star = std::string_view::npos, resume = 0;
    const auto same = [](char a, char b) {
        return std::toupper(static_cast<unsigned char>(a)) == std::toupper(static_cast<unsigned char>(b));
    };
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || same(pattern[p], name[n]))) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            resume = n;
        } else if (star != std::string_view::npos) {
            // Backtracks to the last "*" and lets it take one more character. With "*.DOC" and
            // "A.B.DOC", the first "." matches but "D" fails on "B", so matching restarts just
            // after the "*" until the second "." fits.
            p = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

// An empty path stands for the current folder, but the filesystem calls would not accept it as a
// folder.
fs::path dir_or_dot(const fs::path& folder) { return folder.empty() ? fs::path(".") : folder; }

}  // namespace

DirectoryListing list_directory(const DriveMap& drives, std::string_view given) {
    std::string filespec = trim_right(given);
    std::string drive;
    fs::path folder;
    if (filespec.size() >= 2 && filespec[1] == ':' && std::isalpha(static_cast<unsigned char>(filespec[0]))) {
        drive = upper(filespec.substr(0, 2));
        folder = drives.folder_for(filespec[0]);
        filespec.erase(0, 2);
    }
    std::replace(filespec.begin(), filespec.end(), '/', '\\');
    std::error_code ec;
    // Tested before the folder part is resolved, so a missing drive folder gives its own error
    // rather than path_not_found.
    if (!fs::is_directory(dir_or_dot(folder), ec))
        throw RunError(err::drive_not_ready, "drive " + drive + " is the folder " + folder.string() + ", which does not exist");
    // The folder part up to the last "\", then a name or a pattern.
    const std::size_t split = filespec.rfind('\\');
    std::string shown = split == std::string::npos ? "" : filespec.substr(0, split + 1);
    std::string pattern = split == std::string::npos ? filespec : filespec.substr(split + 1);
    // "\" alone names no folder to resolve: with a drive it stays the drive's folder, without one
    // it becomes the host root.
    if (shown.find_first_not_of('\\') != std::string::npos)
        folder = resolve_name(drives, drive + shown.substr(0, shown.size() - 1));
    else if (!shown.empty() && drive.empty())
        folder = "/";
    if (!fs::is_directory(dir_or_dot(folder), ec)) throw RunError(err::path_not_found, folder.string());
    if (!pattern.empty() && pattern.find_first_of("*?") == std::string::npos) {
        const fs::path named = resolve_name(drives, drive + shown + pattern);
        if (fs::is_directory(named, ec)) {  // a folder named last is listed whole
            folder = named;
            shown += pattern + "\\";
            pattern.clear();
        }
    }
    // Matched literally, "*.*" would drop names that have no ".".
    if (pattern.empty() || pattern == "*.*") pattern = "*";
    if (shown.empty() || shown[0] != '\\') shown.insert(0, "\\");

    DirectoryListing listing;
    std::error_code abs_ec;
    listing.header = drive + shown + "   (" + fs::absolute(dir_or_dot(folder), abs_ec).lexically_normal().string() + ")";
    if (listing.header.size() > 79) listing.header.resize(79);
    // Either form may match, so a file can be asked for by its real name or by the short form on
    // the screen.
    for (auto& [name, form] : listed_names(folder))
        if (wildcard_match(pattern, name) || wildcard_match(pattern, form)) listing.files.push_back({name, listed_cell(form)});
    std::sort(listing.files.begin(), listing.files.end(), [](const ListedFile& a, const ListedFile& b) {
        const std::string ua = upper(a.cell), ub = upper(b.cell);
        // Cells that are equal ignoring case fall back to the real name, which keeps the order
        // fixed.
        return ua != ub ? ua < ub : a.name < b.name;
    });
    const fs::space_info space = fs::space(dir_or_dot(folder), ec);
    listing.free_bytes = ec ? 0 : space.available;
    return listing;
}

void write_directory_listing(Console& console, const DirectoryListing& listing) {
    console.write_line(listing.header);
    // Rows 2 to 23 give 22 * 4 = 88 names, which leaves row 24 for the closing line.
    const std::size_t room = static_cast<std::size_t>((last_name_row - 1) * cells_per_row);
    const std::size_t shown = std::min(listing.files.size(), room);
    for (std::size_t i = 0; i < shown; i += cells_per_row) {
        std::string row;
        for (std::size_t k = i; k < std::min(shown, i + cells_per_row); ++k) {
            if (k > i) row += std::string(cell_step - cell_width, ' ');
            row += listing.files[k].cell;
        }
        console.write_line(row);
    }
    // The count is of all matches: 100 files give "100 File(s), 88 shown".
    std::string closing = std::string(cell_width + 1, ' ') + std::to_string(listing.files.size()) + " File(s)";
    if (shown < listing.files.size()) closing += ", " + std::to_string(shown) + " shown";
    closing += "   " + std::to_string(listing.free_bytes) + " Bytes free";
    console.write_line(closing);
}

}  // namespace tv
