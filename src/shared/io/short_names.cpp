#include "shared/io/short_names.hpp"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <map>
#include <set>

#include "shared/base/errors.hpp"
#include "shared/base/text.hpp"

namespace tv {
namespace fs = std::filesystem;

namespace {

bool fits_as_is(std::string_view name) {
    for (const char ch : name)
        if (const auto c = static_cast<unsigned char>(ch); c <= 32 || c > 126 || std::string_view("*?\"<>|:\\/").find(static_cast<char>(c)) != std::string_view::npos) return false;
    const std::size_t dot = name.find('.');
    if (dot == std::string_view::npos) return !name.empty() && name.size() <= 8;
    if (name.find('.', dot + 1) != std::string_view::npos) return false;
    const std::size_t ext = name.size() - dot - 1;
    return dot >= 1 && dot <= 8 && ext >= 1 && ext <= 3;
}

std::string letters_and_digits(std::string_view s, std::size_t max) {
    std::string out;
    for (const char ch : s)
        if (const auto c = static_cast<unsigned char>(ch); out.size() < max && c < 128 && std::isalnum(c))
            out += static_cast<char>(std::toupper(c));
    return out;
}

uint32_t name_hash(std::string_view name) {
    uint32_t h = 2166136261u;  // FNV-1a
    for (const char c : name) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
    return h ^ (h >> 12) ^ (h >> 24);
}

// The short form of a long name with hash value `value` (0..4095).
std::string short_form(std::string_view name, uint32_t value) {
    const std::size_t dot = name.rfind('.');
    const bool has_ext = dot != std::string_view::npos && dot > 0 && dot + 1 < name.size();
    std::string base = letters_and_digits(has_ext ? name.substr(0, dot) : name, 4);
    if (base.empty()) base = "_";
    static const char hex[] = "0123456789ABCDEF";
    base += '~';
    for (int shift = 8; shift >= 0; shift -= 4) base += hex[(value >> shift) & 15];
    const std::string ext = has_ext ? letters_and_digits(name.substr(dot + 1), 3) : "";
    return ext.empty() ? base : base + "." + ext;
}

std::string cell_of_form(std::string_view listed) {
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
    std::sort(names.begin(), names.end());
    std::set<std::string> taken;  // upper-cased forms in use
    for (const auto& n : names)
        if (fits_as_is(n)) taken.insert(upper(n));
    // The forms of one group (four letters and an extension) given so far;
    // a group with all 4096 taken is skipped at once, so a folder of many
    // such names costs no search of every form for each name past the last.
    constexpr int group_forms = 0x1000;
    std::map<std::string, int> given;
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& n : names) {
        if (fits_as_is(n)) {
            out.emplace_back(n, n);
            continue;
        }
        int& in_group = given[short_form(n, 0)];
        if (in_group >= group_forms) continue;
        const uint32_t start = name_hash(n) & 0xFFF;
        bool placed = false;
        for (uint32_t k = 0; k < group_forms && !placed; ++k) {
            std::string form = short_form(n, (start + k) & 0xFFF);
            if (taken.insert(form).second) {
                out.emplace_back(n, std::move(form));
                placed = true;
            }
        }
        // More than 4096 names sharing four letters and an extension (names
        // listed as they are may hold forms too): the rest are not listed.
        in_group = placed ? in_group + 1 : group_forms;
    }
    return out;
}

std::vector<std::string> file_names(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        std::error_code kind;
        if (name.empty() || name[0] == '.' || !it->is_regular_file(kind)) continue;
        names.push_back(name);
    }
    if (ec) throw os_error(ec, folder.string());
    return names;
}

fs::path dir_or_dot(const fs::path& folder) { return folder.empty() ? fs::path(".") : folder; }

}  // namespace

std::vector<std::pair<std::string, std::string>> listed_names(const fs::path& folder) {
    return assign_forms(file_names(dir_or_dot(folder)));
}

std::string listed_cell(std::string_view form) { return cell_of_form(form); }

std::optional<std::string> find_listed_name(const fs::path& folder, std::string_view listed) {
    const std::string want = upper(trim_right(listed));
    if (want.find('~') == std::string::npos) return std::nullopt;  // every short form holds "~"
    std::error_code ec;
    if (!fs::is_directory(dir_or_dot(folder), ec)) return std::nullopt;
    for (auto& [name, form] : assign_forms(file_names(dir_or_dot(folder))))
        if (upper(form) == want) return name;
    return std::nullopt;
}

}  // namespace tv
