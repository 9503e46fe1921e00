// The options of `torvale run` (and of a deliverable's own executable), and
// the two readers of a `torvale run` command line: a plain one that takes
// the common lines without building a parser, and the parser of the run
// subcommand alone. A line the plain reader does not take whole goes to the
// parser; one the parser does not take goes to the full command line, which
// reports it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "host/settings.hpp"

namespace CLI {
class App;
}

namespace tv {

// Everything `torvale run` and a deliverable take on the command line.
struct RunOptions {
    std::string program;
    SettingOptions settings;  // --block, --printer, --printer-limit, --string-space, --date
    std::string doc_file;
    std::optional<int> request, function;
    std::optional<std::string> file_name;
    std::vector<std::string> sets;
    std::optional<std::string> keys, keys_file;
    std::string printer_fault;
    double printer_timeout = 10;  // seconds
    double lock_wait = 10;        // seconds
    std::string screen_file, attrs_file, trace_file, save_file;
    std::vector<std::string> gets;
    std::vector<std::string> opens;
    bool edit = false;  // `torvale edit`: the stand-in editor instead of PROGRAM
    std::string edit_file;
    std::string size;          // `torvale edit --size COLSxROWS` for a key script
    bool as_document = false;  // `torvale edit --as-document`

    bool operator==(const RunOptions&) const = default;
};

void add_run_options(CLI::App& app, RunOptions& o);

// `torvale run PROGRAM [options]` read without a parser: PROGRAM once, and
// the text, number and repeatable options each as "--name value" or
// "--name=value", with values that start with no "-", numbers written
// plainly in decimal and no single option twice. Anything else (help, the
// options with checked values, a line that is wrong) is nullopt, for the
// parser to read and report. Where it takes a line, it reads it as the
// parser does.
std::optional<RunOptions> read_plain_run_line(int argc, const char* const* argv);

// `torvale run PROGRAM [options]` read by the parser of the run subcommand
// alone; nullopt for a line it does not take.
std::optional<RunOptions> parse_run_line(int argc, const char* const* argv);

}  // namespace tv
