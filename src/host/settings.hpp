// The settings every command of the suite takes from the environment
// (TORVALE_BLOCK, TORVALE_PRINTER, TORVALE_DRIVE_A..C, TORVALE_STRING_SPACE,
// TORVALE_PRINTER_LIMIT, TORVALE_DATE, TORVALE_DATA), read and checked in one
// place. An option given on the command line wins over its setting; a value
// that is used is checked like its option, and a bad one is refused with the
// name of the option or the variable it came from.
#pragma once

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

#include "shared/base/errors.hpp"
#include "shared/io/files.hpp"
#include "shared/runtime.hpp"

namespace tv {

// A value the user gave (an option or a setting) that cannot be used; the
// message names where it came from. Commands report it with status 2.
struct SettingError : UserError {
    using UserError::UserError;
};

// What the command line gave for the values that have a setting behind them
// (unset: take the setting, else the default).
struct SettingOptions {
    std::optional<std::string> block;          // --block
    std::optional<std::string> printer;        // --printer
    std::optional<std::string> printer_limit;  // --printer-limit
    std::optional<std::string> string_space;   // --string-space
    std::optional<std::string> date;           // --date

    bool operator==(const SettingOptions&) const = default;
};

// Where the stand-in editor's print jobs go besides the printer file
// (TORVALE_PRINT_TO): "file" (nothing more, the default), "lp" or "lp:DEST"
// (the printout as a PDF to CUPS), "raw-lp:DEST" (the bytes to a raw queue).
struct PrintTo {
    enum class Kind { File, Lp, RawLp } kind = Kind::File;
    std::string destination;  // empty: the CUPS default destination
};

struct Settings {
    std::string block_file;  // empty: none named (the caller picks its default)
    std::string printer = "PRINTER.OUT";
    PrintTo print_to;
    long printer_limit = 0;
    MachineSettings machine;  // drives with the data folder, date, string space
};

// Looks a variable up; the standard one reads the process environment.
using Environment = std::function<const char*(const char*)>;
const char* process_environment(const char* name);

// Every setting, with the options winning; throws SettingError.
Settings read_settings(const SettingOptions& given = {}, const Environment& env = process_environment);

// The largest string-space budget accepted.
inline constexpr long max_string_space = 100'000'000;

// How the help of --printer-limit and --string-space ends: where the value
// comes from when not given, "(default: TORVALE_PRINTER_LIMIT, else 67108864)".
std::string printer_limit_default_words();
std::string string_space_default_words();

// "MM-DD-YYYY" with a month 1-12 and a day 1-31.
bool valid_date(const std::string& d);

// The installation's data folder: share/torvale beside the bin/ folder this
// program lies in, when there is one (TORVALE_DATA names another).
std::filesystem::path installed_data_folder();

}  // namespace tv
