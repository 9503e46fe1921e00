/*
 * Gives each regular file of a folder a form that fits a 12-character cell, and builds, writes and
 * looks up listings from those forms. assign_forms() is the common core: listing, cell table and
 * reverse lookup all call it on the complete set of names in the folder, which is why a form seen
 * in one is found again by the others. list_directory() takes the filespec apart, filters and
 * sorts; write_directory_listing() lays the result out in the columns the browser reads back from
 * the screen.
 */
#include "shared/dir_listing.hpp"

#include <algorithm>
#include <cctype>
#include <set>

#include "shared/errors.hpp"

namespace tv {
namespace fs = std::filesystem;

namespace {

constexpr int cell_width = 12, cells_per_row = 4, cell_step = 18, last_name_row = 23;

std::string upper(std::string_view s) {
    std::string out(s);
    for (auto& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// "README" and "LETTER.DOC" pass; "A." and ".X" fail because both sides of a point need at least
// one character. "~" is allowed, so a real name can look like a short form.
bool fits_as_is(std::string_view name) {
    for (unsigned char c : name)
        if (c <= 32 || c > 126 || std::string_view("*?\"<>|:\\/").find(static_cast<char>(c)) != std::string_view::npos) return false;
    const std::size_t dot = name.find('.');
    if (dot == std::string_view::npos) return !name.empty() && name.size() <= 8;
    if (name.find('.', dot + 1) != std::string_view::npos) return false;
    const std::size_t ext = name.size() - dot - 1;
    return dot >= 1 && dot <= 8 && ext >= 1 && ext <= 3;
}

std::string letters_and_digits(std::string_view s, std::size_t max) {
    std::string out;
    for (unsigned char c : s)
        if (out.size() < max && c < 128 && std::isalnum(c)) out += static_cast<char>(std::toupper(c));
    return out;
}

uint32_t name_hash(std::string_view name) {
    uint32_t h = 2166136261u;  // FNV-1a
    for (unsigned char c : name) h = (h ^ c) * 16777619u;
    // Only the low 12 bits are used later, so the upper bits are folded into them.
    return h ^ (h >> 12) ^ (h >> 24);
}

// The short form of a long name with hash value `value` (0..4095).
std::string short_form(std::string_view name, uint32_t value) {
    // The last point counts, and only with something on both sides: "archive.tar.gz" gives base
    // "ARCH" and extension "GZ".
    const std::size_t dot = name.rfind('.');
    const bool has_ext = dot != std::string_view::npos && dot > 0 && dot + 1 < name.size();
    std::string base = letters_and_digits(has_ext ? name.substr(0, dot) : name, 4);
    // Reached when the base has no ASCII letter or digit at all.
    if (base.empty()) base = "_";
    static const char hex[] = "0123456789ABCDEF";
    base += '~';
    // Three digits, highest first: 0x5A1 gives "5", "A", "1".
    for (int shift = 8; shift >= 0; shift -= 4) base += hex[(value >> shift) & 15];
    const std::string ext = has_ext ? letters_and_digits(name.substr(dot + 1), 3) : "";
    return ext.empty() ? base : base + "." + ext;
}

// Expects a form of at most 8 characters before the point and 3 after it; resize() would cut
// anything longer. Both branches return 12 characters, 8 + 1 + 3 or 8 + 4.
std::string cell_of(std::string_view listed) {
    const std::size_t dot = listed.find('.');
    std::string base(listed.substr(0, dot));
    base.resize(8, ' ');
    if (dot == std::string_view::npos) return base + "    ";
    std::string ext(listed.substr(dot + 1));
    ext.resize(3, ' ');
    return base + "." + ext;
}

// Listed forms of the given real names, in byte order of the names.
std::vector<std::pair<std::string, std::string>> assign_forms(std::vector<std::string> names) {
    // The order in which a folder is read is unspecified; sorting makes the outcome of a clash the
    // same each time.
    std::sort(names.begin(), names.end());
    std::set<std::string> taken;  // upper-cased forms in use
    // Names that fit are reserved before any short form is made, so a short form cannot take the
    // place of a real name, whatever its case.
    for (const auto& n : names)
        if (fits_as_is(n)) taken.insert(upper(n));
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& n : names) {
        if (fits_as_is(n)) {
            out.emplace_back(n, n);
            continue;
        }
        // The search starts at the hash value and wraps from 4095 to 0 until a form is unused. The
        // set holds upper-cased names, and short forms are in capitals already, so the comparison
        // ignores case.
        const uint32_t start = name_hash(n) & 0xFFF;
        for (uint32_t k = 0; k < 0x1000; ++k) {
            std::string form = short_form(n, (start + k) & 0xFFF);
            if (taken.insert(form).second) {
                out.emplace_back(n, std::move(form));
                break;
            }
        }  // more than 4096 names sharing four letters and an extension: the rest are not listed
    }
    return out;
}

std::vector<std::string> file_names(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // A separate error code: an entry whose type cannot be read is skipped, while an error in
        // ec ends the scan and is thrown after the loop.
        std::error_code kind;
        if (name.empty() || name[0] == '.' || !it->is_regular_file(kind)) continue;
        names.push_back(name);
    }
    if (ec) throw os_error(ec, folder.string());
    return names;
}

// "*" any run of characters, "?" any one character; letters compared ignoring case.
bool wildcard_match(std::string_view pattern, std::string_view name) {
    // On a mismatch the match goes back to the latest "*" and lets it cover one character more.
    // "*.DOC" against "A.D.DOC" first tries the point after "A", fails at the second point, and
    // succeeds from there.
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
            p = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

// The filesystem calls do not take an empty path as the current folder, so it is spelled out.
fs::path dir_or_dot(const fs::path& folder) { return folder.empty() ? fs::path(".") : folder; }

std::string trimmed(std::string_view s) {
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return std::string(s);
}

}  // namespace

std::vector<ListedFile> listed_forms(const fs::path& folder) {
    std::vector<ListedFile> out;
    for (auto& [name, form] : assign_forms(file_names(dir_or_dot(folder)))) out.push_back({name, cell_of(form)});
    return out;
}

std::optional<std::string> find_listed_name(const fs::path& folder, std::string_view listed) {
    const std::string want = upper(trimmed(listed));
    // Without "~" the folder need not be read at all.
    if (want.find('~') == std::string::npos) return std::nullopt;  // every short form holds "~"
    std::error_code ec;
    if (!fs::is_directory(dir_or_dot(folder), ec)) return std::nullopt;
    for (auto& [name, form] : assign_forms(file_names(dir_or_dot(folder))))
        if (upper(form) == want) return name;
    return std::nullopt;
}

DirectoryListing list_directory(const DriveMap& drives, std::string_view given) {
    std::string filespec = trimmed(given);
    std::string drive;
    fs::path folder;
    // Without a drive prefix both drive and folder stay empty, which means the current folder.
    if (filespec.size() >= 2 && filespec[1] == ':' && std::isalpha(static_cast<unsigned char>(filespec[0]))) {
        drive = upper(filespec.substr(0, 2));
        folder = drives.folder_for(filespec[0]);
        filespec.erase(0, 2);
    }
    std::replace(filespec.begin(), filespec.end(), '/', '\\');
    std::error_code ec;
    // The drive's own folder is checked before the path below it, so a missing drive and a missing
    // folder give different errors.
    if (!fs::is_directory(dir_or_dot(folder), ec))
        throw RunError(err::drive_not_ready, "drive " + drive + " is the folder " + folder.string() + ", which does not exist");
    // The folder part up to the last "\", then a name or a pattern.
    const std::size_t split = filespec.rfind('\\');
    // "B:\LETTERS\*.DOC" becomes drive "B:", shown "\LETTERS\" and pattern "*.DOC".
    std::string shown = split == std::string::npos ? "" : filespec.substr(0, split + 1);
    std::string pattern = split == std::string::npos ? filespec : filespec.substr(split + 1);
    // A path of backslashes alone names no folder below the top: with a drive it stays at the
    // drive's folder, without one it is the root of the host.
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
    // "*.*" would otherwise demand a point and leave out names without an extension.
    if (pattern.empty() || pattern == "*.*") pattern = "*";
    // The browser recognises the header by a "\" in its first 12 columns, so one is put directly
    // after the drive.
    if (shown.empty() || shown[0] != '\\') shown.insert(0, "\\");

    DirectoryListing listing;
    std::error_code abs_ec;
    listing.header = drive + shown + "   (" + fs::absolute(dir_or_dot(folder), abs_ec).lexically_normal().string() + ")";
    if (listing.header.size() > 79) listing.header.resize(79);
    // Forms are assigned before filtering, so a pattern cannot change them. A file matches by
    // either name: "*.TEX" finds "Quarterly report.text" through its short form.
    for (auto& [name, form] : assign_forms(file_names(dir_or_dot(folder))))
        if (wildcard_match(pattern, name) || wildcard_match(pattern, form)) listing.files.push_back({name, cell_of(form)});
    std::sort(listing.files.begin(), listing.files.end(), [](const ListedFile& a, const ListedFile& b) {
        const std::string ua = upper(a.cell), ub = upper(b.cell);
        // Cells that differ only in case are ordered by real name.
        return ua != ub ? ua < ub : a.name < b.name;
    });
    const fs::space_info space = fs::space(dir_or_dot(folder), ec);
    // Unknown free space shows as 0 and does not spoil the listing.
    listing.free_bytes = ec ? 0 : space.available;
    return listing;
}

void write_directory_listing(Console& console, const DirectoryListing& listing) {
    console.write_line(listing.header);
    // Rows 2 to 23 with four cells each hold 88 names.
    const std::size_t room = static_cast<std::size_t>((last_name_row - 1) * cells_per_row);
    const std::size_t shown = std::min(listing.files.size(), room);
    for (std::size_t i = 0; i < shown; i += cells_per_row) {
        std::string row;
        for (std::size_t k = i; k < std::min(shown, i + cells_per_row); ++k) {
            // Six blanks between cells put them at columns 1, 19, 37 and 55.
            if (k > i) row += std::string(cell_step - cell_width, ' ');
            row += listing.files[k].cell;
        }
        console.write_line(row);
    }
    // The 13 leading blanks keep the first cell of this row empty, which is where the browser
    // stops looking for names.
    std::string closing = std::string(cell_width + 1, ' ') + std::to_string(listing.files.size()) + " File(s)";
    if (shown < listing.files.size()) closing += ", " + std::to_string(shown) + " shown";
    closing += "   " + std::to_string(listing.free_bytes) + " Bytes free";
    console.write_line(closing);
}

}  // namespace tv
