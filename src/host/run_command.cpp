#include "host/run_command.hpp"

#include <CLI/CLI.hpp>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include <malloc.h>
#include <unistd.h>

#include "host/doc_command.hpp"
#include "host/edit_command.hpp"
#include "host/messages.hpp"
#include "host/cli_errors.hpp"
#include "host/job_commands.hpp"
#include "host/preview_dispatch.hpp"
#include "host/outputs.hpp"
#include "host/editor_defaults.hpp"
#include "host/run_options.hpp"
#include "host/settings.hpp"
#include "shared/base/file_lock.hpp"
#include "shared/base/safe_write.hpp"
#include "shared/block/block_file.hpp"
#include "shared/base/cp437.hpp"
#include "shared/base/escapes.hpp"
#include "shared/block/field_access.hpp"
#include "shared/io/files.hpp"
#include "shared/base/safe_write.hpp"
#include "shared/console/scripted_backend.hpp"
#include "terminal/terminal_backend.hpp"

namespace tv {
namespace fs = std::filesystem;

namespace {

// The --set entries come last and in the order given, so a later one wins over an earlier one, and
// over --request, --function or --file-name, when they name the same field.
void apply_settings(SharedBlock& b, const RunOptions& o) {
    if (o.request) b.request_code = wrap16(*o.request);
    if (o.function) b.function_code = wrap16(*o.function);
    if (o.file_name) set_field(b, "file_name", *o.file_name);
    for (const auto& s : o.sets) {
        const auto eq = s.find('=');
        if (eq == std::string::npos) throw UsageError("--set " + s + ": expected NAME=VALUE");
        // Only the first "=" divides name and value: "file_name=A=B" sets file_name to "A=B", and
        // "file_name=" passes an empty value.
        set_field(b, s.substr(0, eq), s.substr(eq + 1));
    }
}

// The longest key script a file may hold; a longer one (or a device that
// never ends) is refused instead of being read into memory whole.
constexpr std::size_t max_key_script = 16 * 1024 * 1024;

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw UsageError(path + ": cannot be read: " + std::strerror(errno));
    // An empty optional means the file went past the limit; an empty file still gives an empty
    // string.
    auto bytes = read_at_most(in, max_key_script);
    if (!bytes) throw UsageError(path + ": longer than " + std::to_string(max_key_script) + " bytes, the most a key script may be");
    // Moves the text out of the optional, which saves a copy of up to 16 MiB.
    return std::move(*bytes);
}

std::string screen_text(const Frame& s) {
    std::string out;
    for (int r = 1; r <= s.rows; ++r) {
        for (int c = 1; c <= s.cols; ++c) append_cp437_glyph(out, s.at(r, c).ch);
        out += '\n';
    }
    return out;
}

std::string attrs_text(const Frame& s) {
    static const char hex[] = "0123456789abcdef";
    std::string out;
    for (int r = 1; r <= s.rows; ++r) {
        for (int c = 1; c <= s.cols; ++c) {
            const uint8_t a = s.at(r, c).attr;
            out += hex[a >> 4];
            out += hex[a & 15];
        }
        out += '\n';
    }
    return out;
}

// What happens without --block. TORVALE_BLOCK is looked at in either case; if that gives nothing
// too, None runs without a block file and EnvOrStandard takes TORVALE.BLK.
enum class BlockDefault { None, EnvOrStandard };

// "N=FILE" of --open.
std::pair<int, std::string> parse_open(const std::string& text) {
    const auto eq = text.find('=');
    int number = 0;
    // Without an "=" the range is empty, so from_chars reports an error rather than reading a
    // number from text that is no N=FILE.
    const auto [p, ec] = std::from_chars(text.data(), text.data() + (eq == std::string::npos ? 0 : eq), number);
    // The number has to end exactly at the "=": "3=DATA" gives 3 and "DATA", while "3x=DATA" stops
    // at the x and is refused, as are "=DATA" and "3=".
    if (eq == std::string::npos || eq == 0 || ec != std::errc() || p != text.data() + eq || number < 1 || number > 15 ||
        eq + 1 == text.size())
        throw UsageError("--open " + text + ": expected N=FILE with N from 1 to 15");
    return {number, text.substr(eq + 1)};
}

// What a job's step adds to a run: the drive and file mapping it needs, and
// where the final screen and block go.
struct RunExtras {
    std::optional<std::string> drive_c;
    std::vector<std::pair<std::string, fs::path>> read_aliases;
    Screen* final_screen = nullptr;
    SharedBlock* final_block = nullptr;
    bool* failed = nullptr;  // set when a program's job ended on a run-time failure
};

// Runs one program on a block as the options say; returns the exit status.
int run_with_options(const RunOptions& o, BlockDefault block_default, bool exec_editor, const RunExtras& extras = {}) {
    const Registry registry;
    if (!o.edit && !registry.find(o.program)) {
        std::string names;
        for (const auto& p : registry.programs()) names += std::string(names.empty() ? "" : ", ") + std::string(p.name);
        std::cerr << "torvale: no program named '" << o.program << "' (programs: " << names << ")\n";
        return exit_usage;
    }

    // Check every option before anything runs, so a typing error costs nothing.
    Settings settings = read_settings(o.settings);
    if (extras.drive_c) settings.machine.drives.drives[2] = *extras.drive_c;
    settings.machine.drives.read_aliases = extras.read_aliases;
    std::string block_file = settings.block_file;
    if (block_file.empty() && block_default == BlockDefault::EnvOrStandard) block_file = "TORVALE.BLK";
    std::optional<PrinterFault> fault;
    if (!o.printer_fault.empty()) {
        fault = parse_printer_fault(o.printer_fault);
        if (!fault) throw UsageError("--printer-fault " + o.printer_fault + ": expected paper@N, timeout@N, fault@N or offline@N");
    }

    // A block file that is a named pipe would never be read to its end, and
    // a read-only one would be read and then not written: both are refused
    // now. Anything else that is wrong with it is found when it is read.
    if (std::error_code ec; !block_file.empty() && (fs::is_fifo(block_file, ec) || fs::is_regular_file(block_file, ec))) {
        try {
            check_output_target(block_file);
        } catch (const RunError& e) {
            throw UsageError("block file " + refusal_words(e));
        }
    }
    check_writable("--screen", o.screen_file);
    check_writable("--attrs", o.attrs_file);
    check_writable("--trace", o.trace_file);
    if (!o.save_file.empty() && !is_stdout(o.save_file)) {
        try {
            check_output_target(resolve_name(settings.machine.drives, o.save_file));
        } catch (const RunError& e) {
            throw UsageError("--save " + refusal_words(e));
        }
    }
    std::vector<std::pair<int, std::string>> opens;
    for (const auto& text : o.opens) opens.push_back(parse_open(text));

    std::string script;
    if (o.keys) script = *o.keys;
    if (o.keys_file) script += read_file(*o.keys_file);

    // The block file, and the document the editor opens, are this run's
    // alone until it ends: another run waits for them (--lock-wait).
    const auto lock_wait = std::chrono::milliseconds(static_cast<long>(o.lock_wait * 1000));
    std::optional<FileLock> block_lock, document_lock;
    try {
        if (!block_file.empty()) block_lock.emplace(block_file, lock_wait, "block file");
        if (o.edit && !o.edit_file.empty())
            document_lock.emplace(resolve_name(settings.machine.drives, o.edit_file), lock_wait, "document");
    } catch (const FileLockBusy& e) {
        throw UsageError(e.what());
    }

    // The machine is made now so that its block is built in place, read or
    // fresh (the block is large: no temporary of it, no copy into the
    // machine); its console and printer are set below, once the options
    // that shape them are checked.
    Machine m(
        [&] {
            return !block_file.empty() && fs::exists(block_file) ? read_block_file(block_file) : fresh_block();
        },
        std::make_unique<ScriptedBackend>(), nullptr, settings.machine, &registry);
    SharedBlock& block = m.block;
    if (!o.doc_file.empty()) load_document_option(block, settings.machine.drives, o.doc_file, std::cerr);
    editor::OpenedFile opened;
    if (o.edit && !o.edit_file.empty()) opened = open_for_editing(block, settings.machine.drives, o.edit_file, std::cerr);
    opened.save_as_document = o.as_document;
    std::pair<int, int> size{screen_cols, screen_rows};
    if (!o.size.empty()) {
        int cols = 0, rows = 0;
        char x = 0, extra = 0;
        if (std::sscanf(o.size.c_str(), "%d%c%d%c", &cols, &x, &rows, &extra) != 3 || (x != 'x' && x != 'X') ||
            cols < 1 || rows < 2 || cols > 1000 || rows > 1000)
            throw UsageError("--size " + o.size + ": expected COLSxROWS, such as 120x40 (1..1000 columns, 2..1000 rows)");
        size = {cols, rows};
    }
    apply_settings(block, o);
    for (const auto& g : o.gets) (void)get_field(block, g);  // a bad name is a usage error now, not after the run

    std::unique_ptr<ConsoleBackend> backend;
    const bool interactive = !o.keys && !o.keys_file && ::isatty(0) && ::isatty(1);
    if (interactive) {
        backend = make_terminal_backend(o.edit);
    } else {
        auto scripted = std::make_unique<ScriptedBackend>(parse_key_script(script));
        scripted->set_size(size.first, size.second);
        backend = std::move(scripted);
    }

    m.console = Console(std::move(backend));
    m.printer = std::make_unique<Printer>(settings.printer, fault);
    m.printer->set_limit(settings.printer_limit);
    m.printer->set_timeout(std::chrono::milliseconds(static_cast<long>(o.printer_timeout * 1000)));
    for (const auto& [number, name] : opens) {
        try {
            m.files.open(number, name, FileMode::Input);
        } catch (const RunError& e) {
            throw UsageError("--open " + std::to_string(number) + "=" + name + ": " + describe_failure(e));
        }
    }

    // The trace is kept while the run goes and written whole at its end.
    std::ostringstream trace_text;
    std::ostream* trace = nullptr;
    if (is_stdout(o.trace_file))
        trace = &std::cout;
    else if (!o.trace_file.empty())
        trace = &trace_text;
    RunResult result =
        o.edit ? run_edit_session(m, registry, trace, opened, std::cerr) : follow_hand_offs(m, registry, o.program, trace);
    m.console.present();
    // What the display shows at the end: the editor's whole-terminal frame,
    // or the screen (centred when the display is larger).
    const auto [shown_cols, shown_rows] = m.console.backend().size();
    const Frame final_screen = m.console.frame() ? m.console.composed_frame()
                                                 : centred_frame(m.console.screen(), std::max(shown_cols, screen_cols),
                                                                 std::max(shown_rows, screen_rows));
    if (extras.final_screen) *extras.final_screen = m.console.screen();
    // Leave the terminal before anything is printed on it.
    m.console = Console(std::make_unique<ScriptedBackend>());

    // A printout that could not be completed (a command that failed, a
    // device that took no bytes) ends the run as a failed job.
    try {
        m.printer->finish();
    } catch (const RunError& e) {
        m.failures.push_back(JobFailure{"printer", e.number, e.detail, e.reason});
    }
    if (result.outcome == RunOutcome::Fault) {
        std::cerr << "torvale: internal fault in " << result.last_program << ": " << result.message << "\n";
        return exit_fault;
    }
    for (const auto& f : m.failures) std::cerr << failure_line(f) << "\n";
    if (extras.failed) *extras.failed = !m.failures.empty();
    if (!o.trace_file.empty() && !is_stdout(o.trace_file)) write_text_file(o.trace_file, trace_text.str());
    if (!o.screen_file.empty()) write_text_file(o.screen_file, screen_text(final_screen));
    if (!o.attrs_file.empty()) write_text_file(o.attrs_file, attrs_text(final_screen));
    // A block file that cannot be written does not cost the user the document:
    // --save and --get still run, and the failure is reported after them.
    std::optional<BlockFileError> block_problem;
    if (!block_file.empty()) {
        try {
            // Held against the file as it is (no copy of it is kept through
            // the run): an unchanged block is not written again.
            write_changed_block_file(block_file, m.block);
        } catch (const BlockFileError& e) {
            block_problem = e;
        }
    }
    bool saved = true;
    if (!o.save_file.empty()) {
        try {
            save_document_option(m.block, settings.machine.drives, o.save_file);
        } catch (const DocumentFileError& e) {
            std::cerr << "torvale: " << e.what() << "\n";
            saved = false;
        }
    }
    for (const auto& g : o.gets) std::cout << g << "=" << get_field(m.block, g) << "\n";
    if (extras.final_block) *extras.final_block = m.block;
    if (result.outcome == RunOutcome::Ended && !result.message.empty())
        std::cerr << "torvale: " << result.message << "\n";
    if (result.outcome == RunOutcome::KeysExhausted && !o.keys && !o.keys_file && !interactive)
        std::cerr << "torvale: " << result.last_program << " waits for a key and none was given (use --keys)\n";

    if (block_problem) throw *block_problem;  // reported as a refused block file, status 2
    if (exec_editor && result.outcome == RunOutcome::Editor) {
        // Hand control to the real editor when it is installed beside us or on PATH.
        std::cout.flush();
        std::error_code ec;
        const fs::path self = fs::read_symlink("/proc/self/exe", ec);
        for (const char* name : {"TORVALE.EXE", "TORVALE"}) {
            if (!ec) {
                const fs::path beside = self.parent_path() / name;
                if (::access(beside.c_str(), X_OK) == 0) ::execl(beside.c_str(), name, static_cast<char*>(nullptr));
            }
        }
        for (const char* name : {"TORVALE.EXE", "TORVALE"}) ::execlp(name, name, static_cast<char*>(nullptr));
    }
    if (!saved) return exit_usage;
    // The editor ended by a signal: the conventional status of that signal.
    if (result.end_signal > 0) return 128 + result.end_signal;
    if (result.outcome == RunOutcome::Editor && !m.failures.empty()) return exit_after_failure;
    return exit_status(result.outcome);
}

// The words the word count shows on row 25 (from column 54).
std::optional<long> shown_word_count(const Screen& s) {
    std::string digits;
    for (int c = 54; c <= screen_cols; ++c) {
        const char ch = static_cast<char>(s.at(screen_rows, c).ch);
        if (ch >= '0' && ch <= '9')
            digits += ch;
        else if (!digits.empty())
            break;
    }
    if (digits.empty()) return std::nullopt;
    return std::stol(digits);
}

// Runs a job's steps on one block (a temporary block file between them),
// then draws or reports what it asks for.
int run_job(const Job& job, const SettingOptions& given) {
    if (!job.steps.empty()) check_writable("--out", job.steps.back().save);
    check_writable("--pdf", job.pdf);
    check_writable("--text-preview", job.text_preview);
    if (job.pdf == "-" && job.text_preview == "-") throw UsageError("--pdf - and --text-preview -: only one output can go to standard output");
    if (job.drive_c) {
        std::error_code ec;
        fs::create_directories(*job.drive_c, ec);
        if (!fs::is_directory(*job.drive_c, ec))
            throw UsageError("--out " + *job.drive_c + ": cannot be made a folder" + (ec ? ": " + ec.message() : ""));
    }
    TemporaryFile block("torvale-job");
    fs::remove(block.path());  // the first step starts on a fresh block
    const bool drawn = !job.pdf.empty() || !job.text_preview.empty();
    std::optional<TemporaryFile> capture;
    if (drawn) capture.emplace("torvale-job-printer");
    Screen last_screen;
    SharedBlock last_block;
    for (std::size_t i = 0; i < job.steps.size(); ++i) {
        const JobStep& step = job.steps[i];
        RunOptions o;
        o.settings = given;
        o.settings.block = block.path().string();
        if (drawn)
            o.settings.printer = capture->path().string();
        else if (!job.printer.empty())
            o.settings.printer = job.printer;
        o.program = step.program;
        o.doc_file = step.doc;
        o.request = step.request;
        o.function = step.function;
        o.file_name = step.file_name;
        o.sets = step.sets;
        o.opens = step.opens;
        o.keys = step.keys;
        o.save_file = step.save;
        RunExtras extras;
        extras.drive_c = job.drive_c;
        extras.read_aliases = job.read_aliases;
        extras.final_screen = &last_screen;
        extras.final_block = &last_block;
        bool failed = false;
        extras.failed = &failed;
        const int status = run_with_options(o, BlockDefault::None, false, extras);
        // The error screen waits for a key the job does not give: the failure is the job's end.
        if (failed && (status == exit_keys_ran_out || status == exit_after_failure)) return exit_after_failure;
        if (status == exit_keys_ran_out) {
            std::cerr << "torvale: " << step.program << " asked a question the job has no answer for\n";
            return status;
        }
        if (status != exit_editor) return status;
    }
    if (job.report == JobReport::WordCount) {
        const std::optional<long> words = shown_word_count(last_screen);
        if (!words) throw std::runtime_error("the word count did not show a number");
        std::cout << *words << "\n";
    }
    if (drawn) {
        std::vector<std::string> outputs;
        if (!job.pdf.empty()) outputs.insert(outputs.end(), {"--pdf", job.pdf});
        if (!job.text_preview.empty()) outputs.insert(outputs.end(), {"--text", job.text_preview});
        try {
            draw_stream(capture->path().string(), last_block, outputs);
        } catch (const std::runtime_error& e) {
            throw UsageError(std::string("drawing the printout: ") + e.what());
        }
    }
    return exit_editor;
}

}  // namespace

// `torvale run PROGRAM ...` is the command line of every script and every
// tool start: it is parsed first by a parser that knows only `run`, which
// spares building the options and help texts of every other command. A
// command line it does not take whole (help, a mistake, any other command)
// goes to the full parser, which reads and reports it as always. Parsing has
// no side effects, so reading a line twice changes nothing.
namespace {
std::optional<int> quick_run(int argc, char** argv) {
    std::optional<RunOptions> o = read_plain_run_line(argc, argv);
    if (!o) o = parse_run_line(argc, argv);
    if (!o) return std::nullopt;
    return guarded("torvale", [&] { return run_with_options(*o, BlockDefault::None, false); }, std::cerr);
}
}  // namespace

namespace {
void keep_large_buffers_in_heap() {
    // The block file is read into one buffer that is freed once the block
    // is decoded; buffers of that size (above the allocator's usual 128 KB
    // mapping threshold) then stay in the heap for what is allocated after
    // them, instead of being mapped, faulted in page by page and unmapped.
    mallopt(M_MMAP_THRESHOLD, 4 << 20);
}
}  // namespace

int torvale_main(int argc, char** argv) {
    keep_large_buffers_in_heap();
    std::signal(SIGPIPE, SIG_IGN);  // a printer command that exits is a printer fault, not our death
    if (const auto status = quick_run(argc, argv)) return *status;
    CLI::App app{"torvale: runs the suite's programs on a shared block, standing in for the editor", "torvale"};
    app.require_subcommand(1);
    app.set_version_flag("--version", version_text());
    app.footer("Run 'torvale run --help' for the programs and their jobs.\n" + std::string(exit_status_text));
    RunOptions o;
    const Registry registry;
    CLI::App* run = app.add_subcommand("run", "run PROGRAM on a block and follow its hand-offs until control reaches the editor");
    run->add_option("PROGRAM", o.program, "the program to start (see PROGRAMS below)")->required();
    add_run_options(*run, o);
    run->footer(program_list(registry) + "\n" + exit_status_text +
                "Without --keys on a terminal the program runs interactively.");
    CLI::App* edit = app.add_subcommand("edit", "the stand-in editor: open FILE, change it, start the tools on it, save it");
    edit->add_option("FILE", o.edit_file, "the document file to edit (a missing file starts a fresh document of that name)");
    edit->add_option("--size", o.size, "with --keys: the display's size, COLSxROWS (default 80x25; a terminal tells its own)");
    edit->add_flag("--as-document", o.as_document, "save a plain text file as a document file (else it is saved back as UTF-8 text)");
    add_run_options(*edit, o);
    edit->footer(std::string("Keys: see the README (F1 on the screen shows the key strip). Without --keys on a terminal\n"
                             "the editor runs interactively; the scripted options work as for torvale run.\n") +
                 exit_status_text);
    // Carried out by torvale-preview (main() hands them over before parsing);
    // named here for --help and for the nearest-subcommand hint.
    app.add_subcommand("preview", "draw a printer byte stream as PDF, PNG pages or text (torvale preview --help)")->allow_extras();
    app.add_subcommand("print", "print a document file without dialogue and draw it (torvale print --help)")->allow_extras();
    app.add_subcommand("batch", "convert a tree of documents on every core (torvale batch --help)")->allow_extras();
    CLI::App* doc = app.add_subcommand("doc", "read document files");
    doc->require_subcommand(1);
    std::string doc_file;
    CLI::App* show = doc->add_subcommand("show", "print a document file's settings, then each line with its attributes");
    show->add_option("FILE", doc_file, "the document file (drive letters as in TORVALE_DRIVE_A..C)")->required();
    bool show_utf8 = false;
    show->add_flag("--utf8", show_utf8, "show the text of the lines as their CP437 glyphs in UTF-8 instead of byte escapes");
    show->footer(
        "Settings are NAME=VALUE lines with the names of --get; each text line is shown as\n"
        "\"line N [left margin,line length,width-free count] TEXT\"; bytes outside 32..126 and \"<\" as <NNN>.\n"
        "Exit status: 0 shown; 2 bad usage or a file that cannot be read.");
    // Carried out by torvale-export (main_torvale.cpp hands them over); here
    // only so that `torvale doc --help` names them.
    doc->add_subcommand("export", "write a document file as ODT, DOCX, HTML, Markdown or UTF-8 text (torvale doc export --help)")
        ->allow_extras();
    doc->add_subcommand("import", "make a document file from UTF-8 text or Markdown (torvale doc import --help)")->allow_extras();
    JobOptions job_options;
    const auto jobs = add_job_commands(app, job_options);
    for (const auto& [name, command] : jobs) {
        command->add_option("--date", o.settings.date, "the date the programs see, MM-DD-YYYY (default: TORVALE_DATE, else the system date)");
        command->add_option("--string-space", o.settings.string_space, "the string-space budget in bytes " + string_space_default_words());
        command->add_option("--printer-limit", o.settings.printer_limit,
                            "the most bytes a print job may send " + printer_limit_default_words());
    }
    return guarded("torvale", [&] {
        if (const auto status = parse_command_line(app, argc, argv, app.get_name())) return *status;
        for (const auto& [name, command] : jobs)
            if (command->parsed()) {
                SettingOptions given = o.settings;
                if (!job_options.printer.empty()) given.printer = job_options.printer;
                return run_job(build_job(name, job_options, read_settings(given).machine.drives), given);
            }
        if (show->parsed()) {
            show_document(doc_file, read_settings().machine.drives, std::cout, std::cerr,
                          show_utf8 ? LineText::Utf8 : LineText::Escapes);
            return 0;
        }
        o.edit = edit->parsed();
        return run_with_options(o, BlockDefault::None, false);
    }, std::cerr);
}

int deliverable_main(std::string_view program, int argc, char** argv) {
    keep_large_buffers_in_heap();
    std::signal(SIGPIPE, SIG_IGN);
    const Registry registry;
    const ProgramEntry* entry = registry.entry(program);
    CLI::App app{(entry ? program_description(*entry) : std::string(program) + "\n") +
                 "It reads the block file (--block, else TORVALE_BLOCK, else TORVALE.BLK), runs, follows hand-offs and\n"
                 "returns to the editor, starting TORVALE.EXE or TORVALE beside it or on PATH when there is one."};
    app.name(std::string(program));
    app.set_version_flag("--version", version_text());
    app.footer(exit_status_text);
    RunOptions o;
    o.program = std::string(program);
    add_run_options(app, o);
    return guarded("torvale", [&] {
        if (const auto status = parse_command_line(app, argc, argv, app.get_name())) return *status;
        return run_with_options(o, BlockDefault::EnvOrStandard, true);
    }, std::cerr);
}

}  // namespace tv
