// The job commands of torvale (merge, index, toc, format, convert, count,
// pages): each takes files and options and runs the suite's programs with the
// answers their dialogues would be given, on one block, so a job gives the
// same documents, printer bytes and files as the dialogue run it replaces.
// A job is a list of steps; each step is one `torvale run` of a program with
// its block fields and the keys that answer its questions.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "shared/io/files.hpp"

namespace CLI {
class App;
}

namespace tv {

// One run of a program, as `torvale run` would be given it.
struct JobStep {
    std::string program;
    std::string doc;  // --doc (first step only)
    std::optional<int> request, function;
    std::optional<std::string> file_name;
    std::vector<std::string> sets;   // NAME=VALUE
    std::vector<std::string> opens;  // N=FILE
    std::string keys;                // a key script
    std::string save;                // --save (last step only)
};

// What a job's run reports besides its files.
enum class JobReport {
    None,
    WordCount,  // the words the count shows on row 25, printed on standard output
};

struct Job {
    std::vector<JobStep> steps;
    JobReport report = JobReport::None;
    std::string printer;               // the printer target (empty: the settings')
    std::string pdf, text_preview;     // the printout drawn (the printer output drawn by torvale-preview)
    std::optional<std::string> drive_c;  // the data drive for this job (convert's parts)
    std::vector<std::pair<std::string, std::filesystem::path>> read_aliases;  // a program's file name read from another file
    std::shared_ptr<const void> keep;  // what the steps' files need kept while they run (a converted data file)
};

// A merge's data file has its records counted before the job when the form
// has prompted variables (their answers are typed for every letter): up to
// this many records, found within this many bytes, else it is refused.
inline constexpr std::size_t most_counted_records = 100000;
inline constexpr long long most_counted_data_bytes = 256LL << 20;

// A quoted CSV file with a header row naming the fields, as the suite's
// comma file (a record a line: a leading item, then each field followed by a
// comma, CR LF). The CSV `name` is read a row at a time (a row is one line,
// as the comma file's records are), each record handed to `write` as soon as
// it is made; the field names are returned. Throws UsageError naming the file
// and the row for what the comma file cannot hold (a comma or a line end
// inside a field, a row with another number of fields than the header, a
// line longer than max_input_line) and for a file that cannot be read.
std::vector<std::string> comma_file_from_csv(const DriveMap& drives, const std::string& name,
                                             const std::function<void(std::string_view)>& write);

// The options of every job command, as parsed.
struct JobOptions {
    std::vector<std::string> files;  // DOC... or FILE
    std::string form, data;           // merge
    std::string out;
    std::string names;                // merge: a,b,c
    bool csv = false;                 // merge: DATA is a quoted CSV with a header row
    std::vector<std::string> vars;    // merge: NAME=VALUE
    std::string condition;            // merge: the IF line
    std::string keys_file;            // index: the key list
    std::optional<int> left, length;  // format margins (unset: kept)
    int index_left = 10, index_length = 60;  // index/toc margins
    bool proportional = false;
    std::string leader = "dots";
    bool headings = false;
    bool justify = false, remove_spaces = false, indent = false;
    std::string sort;    // format: alpha | numeric
    std::string lines;   // format: A-B
    std::string pages;   // pages: the page numbers asked for
    std::string printer, pdf, text_preview;
};

// The job commands' subcommands on `app`; returns them in a list with their names.
std::vector<std::pair<std::string, CLI::App*>> add_job_commands(CLI::App& app, JobOptions& o);

// The job the parsed subcommand `name` asks for; throws UsageError for options
// that do not fit (a missing value for a variable, a bad range, ...).
Job build_job(const std::string& name, const JobOptions& o, const DriveMap& drives);

}  // namespace tv
