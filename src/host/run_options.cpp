/*
 * Turns a `run` command line into a RunOptions by two routes that fill the same fields. The plain
 * route walks argv by hand, finds each option name in a table of member pointers and stores the
 * text, giving up with nullopt at the first word it might read differently from the parser. The
 * parser route registers the options on a CLI11 app bound to a RunOptions and lets the library
 * fill it. Neither prints anything or judges dates, limits and the like, which stay text here. An
 * option missing from the table still works through the parser; one present in both must store the
 * same value from both.
 */
#include "host/run_options.hpp"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <array>
#include <charconv>
#include <string_view>

namespace tv {

// Each add_option call binds a field of `o` by reference and writes to it only during parsing, so
// `o` must outlive the app's parse. Fields whose option is not given keep their defaults from
// RunOptions.
void add_run_options(CLI::App& app, RunOptions& o) {
    app.add_option("--block", o.settings.block, "block file: read at start if it exists (else a fresh block), written back at the end");
    app.add_option("--doc", o.doc_file, "before starting, load this document file into the block as the editor would");
    app.add_option("--save", o.save_file, "at the end, save the block's document as this document file (- for standard output)");
    app.add_option("--request", o.request, "set request_code before starting");
    app.add_option("--function", o.function, "set function_code before starting");
    app.add_option("--file-name", o.file_name, "set file_name before starting (byte escapes <NNN>, <<)");
    // Repeatable options take one value each, so PROGRAM may come after them.
    app.add_option("--set", o.sets, "set a block field: NAME=VALUE, NAME[i]=VALUE, line_attr[i][j]=VALUE (repeatable)")
        ->allow_extra_args(false);
    app.add_option("--keys", o.keys, "the keys the user types, as a key script: abc<Enter><Home><F1><Ctrl-N><254><idle:5>");
    // The check runs while the line is parsed: a missing file makes the parse throw, as does a
    // value outside the Range of the two timing options below. The plain reader has no such
    // checks, which is why these options are not in its table.
    app.add_option("--keys-file", o.keys_file, "read the key script from FILE")->check(CLI::ExistingFile);
    app.add_option("--printer", o.settings.printer, "printer target: a file, |command, or a device (default: TORVALE_PRINTER, else PRINTER.OUT)");
    app.add_option("--printer-fault", o.printer_fault, "raise a printer condition after N bytes: paper@N, timeout@N, fault@N or offline@N");
    app.add_option("--printer-limit", o.settings.printer_limit, "the most bytes a print job may send " + printer_limit_default_words() + "; past it the job ends as out of paper, error 27");
    app.add_option("--printer-timeout", o.printer_timeout,
                   "seconds a device or named pipe printer may leave the bytes waiting (default 10); then error 24")
        ->check(CLI::Range(0.01, 3600.0));
    app.add_option("--lock-wait", o.lock_wait,
                   "seconds to wait for another run that has the block file (or the edited document) in use (default 10); "
                   "then status 2")
        ->check(CLI::Range(0.0, 86400.0));
    app.add_option("--screen", o.screen_file,
                   "at the end, write the screen (25 lines of 80 glyphs, UTF-8) to FILE (- for standard output, /dev/null for none)");
    app.add_option("--attrs", o.attrs_file,
                   "at the end, write the colour attributes (25 lines of 80 hex pairs) to FILE (- for standard output, /dev/null for none)");
    app.add_option("--trace", o.trace_file, "write each hand-off target to FILE, one per line (- for standard output, /dev/null for none)");
    app.add_option("--get", o.gets, "at the end, print NAME=VALUE for a block field (repeatable)")->allow_extra_args(false);
    app.add_option("--open", o.opens, "open FILE for input as numbered file N before the run, as the editor opens the mail-merge data file: N=FILE (repeatable)")
        ->allow_extra_args(false);
    app.add_option("--date", o.settings.date, "the date the programs see, MM-DD-YYYY (default: TORVALE_DATE, else the system date)");
    app.add_option("--string-space", o.settings.string_space, "the string-space budget in bytes, 0 to " + std::to_string(max_string_space) + " " + string_space_default_words());
}

namespace {

// The options the plain reader takes, and where each value goes. Options
// with a checked value (--keys-file, --printer-timeout, --lock-wait) are left
// to the parser.
enum class Kind { Text, OptionalText, Number, Repeated };
// One table row: the option name without its dashes and one pointer to the member that takes the
// value. The helpers below set exactly one of the five pointers and leave the rest null; `kind`
// tells store() which to follow, so a kind that disagrees with the pointer would dereference null.
struct PlainOption {
    std::string_view name;
    Kind kind;
    std::string RunOptions::*text = nullptr;
    std::optional<std::string> RunOptions::*optional_text = nullptr;
    std::optional<std::string> SettingOptions::*setting = nullptr;
    std::optional<int> RunOptions::*number = nullptr;
    std::vector<std::string> RunOptions::*repeated = nullptr;
};

PlainOption text(std::string_view name, std::string RunOptions::*to) { return {name, Kind::Text, to}; }
PlainOption optional_text(std::string_view name, std::optional<std::string> RunOptions::*to) {
    return {name, Kind::OptionalText, nullptr, to};
}
// Shares OptionalText with optional_text() but targets a member of the nested SettingOptions,
// which needs a different pointer type. store() tells the two apart by whether `setting` is null.
PlainOption setting(std::string_view name, std::optional<std::string> SettingOptions::*to) {
    return {name, Kind::OptionalText, nullptr, nullptr, to};
}
PlainOption number(std::string_view name, std::optional<int> RunOptions::*to) {
    return {name, Kind::Number, nullptr, nullptr, nullptr, to};
}
PlainOption repeated(std::string_view name, std::vector<std::string> RunOptions::*to) {
    return {name, Kind::Repeated, nullptr, nullptr, nullptr, nullptr, to};
}

// The size must equal the number of rows. A larger one would add a row with an empty name and null
// pointers, and the bare word "--" would match it.
const std::array<PlainOption, 18> plain_options = {
    setting("block", &SettingOptions::block),
    text("doc", &RunOptions::doc_file),
    text("save", &RunOptions::save_file),
    number("request", &RunOptions::request),
    number("function", &RunOptions::function),
    optional_text("file-name", &RunOptions::file_name),
    repeated("set", &RunOptions::sets),
    optional_text("keys", &RunOptions::keys),
    setting("printer", &SettingOptions::printer),
    text("printer-fault", &RunOptions::printer_fault),
    setting("printer-limit", &SettingOptions::printer_limit),
    text("screen", &RunOptions::screen_file),
    text("attrs", &RunOptions::attrs_file),
    text("trace", &RunOptions::trace_file),
    repeated("get", &RunOptions::gets),
    repeated("open", &RunOptions::opens),
    setting("date", &SettingOptions::date),
    setting("string-space", &SettingOptions::string_space),
};

// A number as the parser would read it, written plainly: decimal digits with
// no leading zero (the parser would read one as octal) and an optional
// minus, within int.
std::optional<int> plain_number(std::string_view v) {
    const std::string_view digits = v.substr(v.starts_with('-') ? 1 : 0);
    // Nine digits at most keeps every accepted number within a 32-bit int: 999999999 fits, while
    // 1234567890 also would but is left to the parser, which spares an overflow test here. A lone
    // 0 passes; 007 does not.
    if (digits.empty() || digits.size() > 9 || (digits[0] == '0' && digits.size() > 1)) return std::nullopt;
    if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
    int n = 0;
    // The result code needs no look, since the tests above have established that the whole text is
    // a number in range. It starts from `v`, not `digits`, so that the minus counts.
    std::from_chars(v.data(), v.data() + v.size(), n);
    return n;
}

// Stores `value` for option `o`; false where the parser might read it
// otherwise (a second value of a single option, a number not written plainly).
bool store(RunOptions& r, const PlainOption& o, std::string_view value) {
    switch (o.kind) {
    case Kind::Text:
        if (!(r.*o.text).empty()) return false;  // given twice (a stored value is never empty)
        r.*o.text = std::string(value);
        return true;
    case Kind::OptionalText: {
        // Both branches yield the same type, so one reference serves settings and direct fields. A
        // value already present means the option was repeated, and the line is handed over instead
        // of choosing between the two.
        std::optional<std::string>& to = o.setting ? r.settings.*o.setting : r.*o.optional_text;
        if (to) return false;
        to = std::string(value);
        return true;
    }
    case Kind::Number: {
        const auto n = plain_number(value);
        // The optional itself records whether the option was seen, so a stored 0 still counts as
        // given and a second --request is turned down.
        if (!n || r.*o.number) return false;
        r.*o.number = *n;
        return true;
    }
    case Kind::Repeated:
        (r.*o.repeated).emplace_back(value);
        return true;
    }
    return false;
}

}  // namespace

std::optional<RunOptions> read_plain_run_line(int argc, const char* const* argv) {
    // The shortest line taken has three words: the executable, `run` and PROGRAM.
    if (argc < 3 || std::string_view(argv[1]) != "run") return std::nullopt;
    RunOptions r;
    bool have_program = false;
    for (int i = 2; i < argc; ++i) {
        const std::string_view word = argv[i];
        if (!word.starts_with("--")) {
            // The one positional, PROGRAM; a second one or a short option is the parser's.
            if (have_program || word.empty() || word[0] == '-') return std::nullopt;
            r.program = std::string(word);
            have_program = true;
            continue;
        }
        const std::size_t eq = word.find('=');
        // The first '=' ends the name, so later ones belong to the value: in --set=A=5 it is at
        // index 5, the name is the 3 characters after the dashes, "set", and the value is "A=5".
        const std::string_view name = word.substr(2, eq == std::string_view::npos ? std::string_view::npos : eq - 2);
        const auto o = std::find_if(plain_options.begin(), plain_options.end(), [&](const PlainOption& p) { return p.name == name; });
        if (o == plain_options.end()) return std::nullopt;
        std::string_view value;
        if (eq != std::string_view::npos) {
            value = word.substr(eq + 1);
        } else {
            if (i + 1 >= argc) return std::nullopt;
            // Moves past the value as well, so the loop does not take it for PROGRAM on its next
            // turn.
            value = argv[++i];
        }
        // An empty value or one that looks like an option is read by the parser's own rules.
        if (value.empty() || value[0] == '-') return std::nullopt;
        // A refusal drops everything gathered so far: `r` is local, and the caller gets either a
        // complete RunOptions or nothing.
        if (!store(r, *o, value)) return std::nullopt;
    }
    if (!have_program) return std::nullopt;
    return r;
}

// Builds an app with the `run` subcommand only, with empty help texts because nothing from it is
// shown. Options may stand before or after PROGRAM.
std::optional<RunOptions> parse_run_line(int argc, const char* const* argv) {
    if (argc < 3 || std::string_view(argv[1]) != "run") return std::nullopt;
    CLI::App app{"", "torvale"};
    app.require_subcommand(1);
    RunOptions o;
    CLI::App* run = app.add_subcommand("run", "");
    run->add_option("PROGRAM", o.program, "")->required();
    add_run_options(*run, o);
    try {
        // CLI11 reports by exception, and its request for help derives from CLI::Error too. A
        // --help therefore ends as nullopt just like a bad option or a missing PROGRAM, and the
        // partly filled `o` is discarded.
        app.parse(argc, argv);
    } catch (const CLI::Error&) {
        return std::nullopt;
    }
    if (!run->parsed()) return std::nullopt;
    return o;
}

}  // namespace tv
