/*
 * Gathers the settings from command-line options and environment variables into one checked
 * Settings. For most values pick() chooses the source and keeps a label for it, read_settings()
 * checks the text, and refuse() throws a SettingError built from that label. Checking goes in a
 * fixed order and stops at the first bad value, so one message is reported at a time. Variables
 * are reached only through the Environment function passed in, which lets a caller supply its own
 * lookup.
 */
#include "host/settings.hpp"

#include <charconv>
#include <cstdlib>

#include "shared/io/printer.hpp"

namespace tv {
namespace fs = std::filesystem;

namespace {

// One value: the option's text when given, else the variable's when set and
// not empty. `from` names the source for messages ("--date 13-01-2020",
// "TORVALE_DATE=13-01-2020").
struct Source {
    std::optional<std::string> text;
    std::string from;
};

// An option that is present wins even when its text is empty, so an empty --block is refused by
// the caller rather than replaced by TORVALE_BLOCK. An empty variable, by contrast, counts as
// unset. With no source, `text` is empty and the default stands.
Source pick(const std::optional<std::string>& option, const char* option_name, const char* variable, const Environment& env) {
    if (option) return {option, std::string(option_name) + " " + *option};
    const char* v = env(variable);
    if (v && *v) return {std::string(v), std::string(variable) + "=" + v};
    return {std::nullopt, {}};
}

[[noreturn]] void refuse(const Source& s, const std::string& why) { throw SettingError(s.from + ": " + why); }

// A folder setting: empty means the default; a name that exists and is not a
// folder is refused (a missing folder is a drive without its disk, which the
// programs report when they use it).
fs::path folder_setting(const char* variable, const Environment& env) {
    const Source s = pick(std::nullopt, "", variable, env);
    if (!s.text) return {};
    std::error_code ec;
    // The error_code overloads keep the file system from throwing. A path that cannot be examined
    // counts as not existing here and is passed on unchanged.
    if (fs::exists(*s.text, ec) && !fs::is_directory(*s.text, ec)) refuse(s, "not a folder");
    return *s.text;
}

}  // namespace

const char* process_environment(const char* name) { return std::getenv(name); }

bool valid_date(const std::string& d) {
    // The length is tested first because the lines below index fixed positions. The day is held to
    // 1-31 whatever the month.
    if (d.size() != 10 || d[2] != '-' || d[5] != '-') return false;
    for (std::size_t i : {0u, 1u, 3u, 4u, 6u, 7u, 8u, 9u})
        if (d[i] < '0' || d[i] > '9') return false;
    const int month = (d[0] - '0') * 10 + (d[1] - '0'), day = (d[3] - '0') * 10 + (d[4] - '0');
    return month >= 1 && month <= 12 && day >= 1 && day <= 31;
}

fs::path installed_data_folder() {
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return {};
    // Two steps up from the executable: /opt/t/bin/torvale gives /opt/t, and so
    // /opt/t/share/torvale.
    const fs::path shared = self.parent_path().parent_path() / "share" / "torvale";
    return fs::is_directory(shared, ec) ? shared : fs::path{};
}

std::string printer_limit_default_words() {
    return "(default: TORVALE_PRINTER_LIMIT, else " + std::to_string(default_printer_limit) + ")";
}

std::string string_space_default_words() {
    // Takes the number from a default MachineSettings, the same value read_settings() leaves in
    // place when nothing is given, so the help cannot drift from it.
    return "(default: TORVALE_STRING_SPACE, else " + std::to_string(MachineSettings{}.string_space) + ")";
}

Settings read_settings(const SettingOptions& given, const Environment& env) {
    Settings s;
    if (const Source b = pick(given.block, "--block", "TORVALE_BLOCK", env); b.text) {
        if (b.text->empty()) refuse(b, "expected a file name");
        s.block_file = *b.text;
    }
    if (const Source p = pick(given.printer, "--printer", "TORVALE_PRINTER", env); p.text) {
        if (p.text->empty() || *p.text == "|") refuse(p, "expected a file, |command or a device");
        s.printer = *p.text;
    }

    // This one has no option, so it is read without pick(). The size tests demand a destination
    // after the colon: "lp:office" gives "office", while a bare "lp:" falls through to the
    // refusal. "file" matches no branch and keeps the default.
    if (const char* v = env("TORVALE_PRINT_TO"); v && *v) {
        const std::string t = v;
        const Source to{t, std::string("TORVALE_PRINT_TO=") + t};
        if (t == "lp")
            s.print_to = {PrintTo::Kind::Lp, ""};
        else if (t.rfind("lp:", 0) == 0 && t.size() > 3)
            s.print_to = {PrintTo::Kind::Lp, t.substr(3)};
        else if (t.rfind("raw-lp:", 0) == 0 && t.size() > 7)
            s.print_to = {PrintTo::Kind::RawLp, t.substr(7)};
        else if (t != "file")
            refuse(to, "expected file, lp, lp:DEST or raw-lp:DEST");
    }

    // Set before the lookup because the field's own initial value is 0, not the default limit.
    s.printer_limit = default_printer_limit;
    if (const Source l = pick(given.printer_limit, "--printer-limit", "TORVALE_PRINTER_LIMIT", env); l.text) {
        const std::optional<long> limit = parse_printer_limit(*l.text);
        if (!limit) refuse(l, "expected a whole number of bytes, at least 1");
        s.printer_limit = *limit;
    }

    if (const Source n = pick(given.string_space, "--string-space", "TORVALE_STRING_SPACE", env); n.text) {
        long v = 0;
        const char* end = n.text->data() + n.text->size();
        const auto [p, ec] = std::from_chars(n.text->data(), end, v);
        // Requiring `p` to reach the end rejects trailing text such as "100k", and `ec` catches
        // numbers too large for long. Both bounds are allowed: 0 and 100000000 pass, 100000001
        // does not.
        if (n.text->empty() || ec != std::errc() || p != end || v < 0 || v > max_string_space)
            refuse(n, "expected a whole number of bytes from 0 to " + std::to_string(max_string_space));
        s.machine.string_space = v;
    }

    if (const Source d = pick(given.date, "--date", "TORVALE_DATE", env); d.text) {
        if (!valid_date(*d.text)) refuse(d, "expected a date MM-DD-YYYY");
        s.machine.date = *d.text;
    }

    s.machine.drives.drives = {folder_setting("TORVALE_DRIVE_A", env), folder_setting("TORVALE_DRIVE_B", env),
                               folder_setting("TORVALE_DRIVE_C", env)};
    s.machine.drives.data_folder = folder_setting("TORVALE_DATA", env);
    // The installed folder is looked for only when TORVALE_DATA gives none; the result may still
    // be empty.
    if (s.machine.drives.data_folder.empty()) s.machine.drives.data_folder = installed_data_folder();
    return s;
}

}  // namespace tv
