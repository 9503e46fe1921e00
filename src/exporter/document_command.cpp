// `torvale doc export` and `torvale doc import`: documents out to today's
// formats and text back in. They run in the program torvale-export, which
// links libzip and pugixml for the packages and nothing of the drawing.
#include "exporter/document_command.hpp"
#include "host/current_folder.hpp"

#include <CLI/CLI.hpp>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>
#include <set>
#include <unistd.h>

#include "export/export.hpp"
#include "export/import.hpp"
#include "host/cli_errors.hpp"
#include "host/doc_command.hpp"
#include "host/editor_defaults.hpp"
#include "host/messages.hpp"
#include "host/outputs.hpp"
#include "host/settings.hpp"
#include "shared/base/errors.hpp"
#include "shared/base/safe_write.hpp"

namespace tv {
namespace fs = std::filesystem;

namespace {

constexpr int exit_ok = 0;

// An output's safe writer, made before any work is done: a target that
// cannot be written is refused at once, and a failure later leaves it as it was.
std::unique_ptr<SafeFileWriter> output_writer(const std::string& option, const std::string& name) {
    try {
        // Named as given: the writers are committed once the current folder is this one again.
        return std::make_unique<SafeFileWriter>(fs::path(name), Durability::BytesAtCommit, NullDevice::Discards);
    } catch (const RunError& e) {
        // The refusal becomes a usage error that names the option, so that with several outputs
        // the user sees which one was refused.
        throw UsageError(option + " " + refusal_words(e));
    }
}

// The detail goes between the name and the reason only when it adds something. For the name
// "a.doc", a detail of "b.doc" gives "a.doc: b.doc: " and the reason, while a detail of "a.doc" is
// dropped so that the name is not printed twice.
std::string run_error_text(const std::string& name, const RunError& e) {
    std::string text = name + ": ";
    if (!e.detail.empty() && e.detail != name) text += e.detail + ": ";
    return text + describe_failure(e);
}


// What the command line of an export asks for. An empty output string means that the format is not
// wanted.
struct ExportRequest {
    std::string file;
    std::array<std::string, 5> outputs;  // by ExportFormat
    bool keep_commands = false;
    std::string comments = "keep";
};

// Each value here is used as an index into the five outputs and the five writers, so a further
// format needs all three arrays extended. The loops of run_export also take the formats in this
// order.
constexpr ExportFormat all_formats[] = {ExportFormat::Odt, ExportFormat::Docx, ExportFormat::Html, ExportFormat::Markdown,
                                        ExportFormat::PlainText};

// Goes from the cheap checks to the lasting effects: options, document, writers, model, contents,
// and the commits at the end. Bad requests are thrown as UsageError; a normal return means that
// the outputs were written.
int run_export(const ExportRequest& r) {
    int to_stdout = 0, any = 0;
    // This pass only counts and checks, before the settings or the document are touched. "--odt
    // a.odt --html -" gives any = 2 and to_stdout = 1 and passes; "--html - --md -" gives
    // to_stdout = 2 and is refused, as the two texts would run together in one stream.
    for (ExportFormat f : all_formats) {
        const std::string& out = r.outputs[static_cast<std::size_t>(f)];
        if (out.empty()) continue;
        ++any;
        const std::string option = "--" + std::string(format_word(f));
        if (is_stdout(out)) {
            if (!is_text_format(f)) throw UsageError(option + " -: a package cannot go to standard output; name a file");
            ++to_stdout;
        }
    }
    if (any == 0) throw UsageError("nothing to write: give --odt, --docx, --html, --md or --text");
    if (to_stdout > 1) throw UsageError("only one output can go to standard output");

    const DriveMap drives = read_settings().machine.drives;
    const fs::path doc = resolve_for_reading(drives, r.file);
    std::error_code ec;
    for (ExportFormat f : all_formats) {
        const std::string& out = r.outputs[static_cast<std::size_t>(f)];
        // The files are compared, not their names, so another spelling of the path or a link to
        // the document is caught too. A target that does not exist yet makes the comparison false
        // instead of throwing, because the error goes into ec.
        if (!out.empty() && !is_stdout(out) && fs::equivalent(doc, out, ec))
            throw UsageError("--" + std::string(format_word(f)) + " " + out + ": that is the document itself");
    }
    if (fs::is_regular_file(doc, ec)) check_document_file(doc, r.file);  // the loader says why another cannot be read

    // Every file output is opened before the work begins.
    std::array<std::unique_ptr<SafeFileWriter>, 5> writers;
    // Formats that are not wanted or go to standard output keep a null writer, which is how the
    // commit loop knows to pass over them.
    for (ExportFormat f : all_formats) {
        const std::string& out = r.outputs[static_cast<std::size_t>(f)];
        if (!out.empty() && !is_stdout(out)) writers[static_cast<std::size_t>(f)] = output_writer("--" + std::string(format_word(f)), out);
    }
    // Load and model in the document's folder.
    ExportDocument model;
    {
        SharedBlock b = fresh_block();
        // Made absolute before the folder changes, since a relative path would afterwards be
        // looked up from the wrong place. For "letters/a.doc" the current folder becomes the
        // letters folder and the loader is given just "a.doc".
        const fs::path absolute = fs::absolute(doc);
        CurrentFolder in_folder(absolute.parent_path());
        load_document_option(b, drives, absolute.filename().string(), std::cerr);
        // The loader saw only the bare file name; the name as the user gave it is set before the
        // model is built from the block.
        b.doc_name = r.file;
        model = model_from_block(b, DriveMap{}, r.comments == "drop" ? CommentLines::Drop : CommentLines::Keep);
        // The block ends with this scope, so the text that keeps the command lines has to be taken
        // here. It takes the place of the model's plain text.
        if (r.keep_commands) model.plain_text = document_as_text(b, KeepCommands::Yes);
    }
    for (ExportFormat f : all_formats) {
        const std::string& out = r.outputs[static_cast<std::size_t>(f)];
        if (out.empty()) continue;
        try {
            if (is_stdout(out)) {
                // Standard output has no commit step: its text leaves here, while the file outputs
                // stay pending until all formats have been produced.
                export_document(model, f, std::cout);
                std::cout.flush();
            } else {
                writers[static_cast<std::size_t>(f)]->write(export_to_string(model, f));
            }
        } catch (const RunError& e) {
            // Turned into a usage error here because the handler in document_main would put the
            // document's name, not the output's, in front of the message.
            throw UsageError("--" + std::string(format_word(f)) + " " + out + ": cannot be written" + (e.reason.empty() ? "" : ": " + e.reason));
        }
    }
    // Each output replaces its file whole: its bytes are on the disk before
    // its name, and each folder's names are flushed once after the last
    // rename into it. (Only our own files are flushed: a flush of the whole
    // file system would wait for whatever else is being written on it.)
    std::set<fs::path> folders;
    for (auto& w : writers)
        if (w) {
            w->commit();
            folders.insert(w->final_path().parent_path());
        }
    // The folders are synced in a loop of their own, as a rename made after its folder's sync
    // would not be covered by it.
    for (const fs::path& folder : folders) sync_folder(folder);
    return exit_ok;
}

// Both refusals come before import_file, which does the reading and writing. The replacement and
// truncation notices go to standard error afterwards and leave the exit status at 0.
int run_import(const ImportOptions& o, const std::string& in, const std::string& out) {
    if (is_stdout(out)) throw UsageError("--doc -: name the document file to write");
    std::error_code ec;
    // Standard input has no path to compare, so it skips this test. An output that does not exist
    // yet counts as a different file.
    if (!is_stdout(in) && fs::equivalent(in, out, ec)) throw UsageError("--doc " + out + ": that is the file being imported");
    ImportReport report = import_file(in, fs::path(out), o);
    if (report.replaced > 0) std::cerr << "torvale: doc import: " << in << ": " << replacement_summary(report) << "\n";
    if (report.truncated_lines > 0)
        std::cerr << "torvale: doc import: warning: " << in << " gives more than 1083 lines; the first 1083 were written\n";
    return exit_ok;
}

}  // namespace

// The caller must make sure that argv[2] exists, as it is read without a look at argc. The options
// are bound by reference to the locals below, so these hold their values only after
// parse_command_line has run. A subcommand other than "export" is handled as an import.
int document_main(int argc, char** argv) {
    const std::string sub = argv[2];
    CLI::App app;
    ExportRequest r;
    ImportOptions io;
    std::string in, out, paragraphs = "blank";
    if (sub == "export") {
        app.name("torvale doc export");
        app.description("torvale doc export: writes a document file as ODT, DOCX, HTML, Markdown or UTF-8 text (any set in one call)");
        app.add_option("FILE", r.file, "the document file (drive letters as in TORVALE_DRIVE_A..C)")->required();
        // Each format option fills its own slot of the outputs, and one that is not given leaves
        // its slot empty, which run_export reads as not wanted.
        app.add_option("--odt", r.outputs[static_cast<std::size_t>(ExportFormat::Odt)], "write an OpenDocument text file");
        app.add_option("--docx", r.outputs[static_cast<std::size_t>(ExportFormat::Docx)], "write an Office Open XML (DOCX) file");
        app.add_option("--html", r.outputs[static_cast<std::size_t>(ExportFormat::Html)], "write one self-contained HTML page (- for standard output)");
        app.add_option("--md", r.outputs[static_cast<std::size_t>(ExportFormat::Markdown)], "write CommonMark Markdown with footnotes and pipe tables (- for standard output)");
        app.add_option("--text", r.outputs[static_cast<std::size_t>(ExportFormat::PlainText)], "write the lines as UTF-8 text (- for standard output)");
        app.add_flag("--keep-commands", r.keep_commands, "text: keep the dot-command, comment, page-marker and page-break lines");
        app.add_option("--comments", r.comments, "comment lines (\"/.\"): keep (as comments, the default) or drop")
            ->check(CLI::IsMember({"keep", "drop"}));
        app.footer(
            "The text: each document line becomes one text line, its left margin as leading blanks (margin N: N-1 blanks),\n"
            "its text as UTF-8 glyphs; the paragraph mark, control characters and soft hyphens are left out (a soft hyphen\n"
            "that ends a line shows as \"-\"), a fixed blank is a blank; lines starting with \"/\" or character 247 are left\n"
            "out unless --keep-commands. The other formats carry paragraphs, alignment, pitch, spacing, tables, page breaks,\n"
            "headers and footers with page numbers, footnotes, underlined, raised and lowered text and the page set-up.\n"
            "Exit status: 0 written; 2 bad usage, a file that is not a document, or an output that cannot be written\n"
            "(each output is written whole or not at all); 1 internal fault.");
    } else {
        app.name("torvale doc import");
        app.description("torvale doc import: makes a document file from UTF-8 text or Markdown");
        app.add_option("IN", in, "the UTF-8 text or Markdown file (- for standard input)")->required();
        app.add_option("--doc", out, "the document file to write")->required();
        app.add_option("--paragraphs", paragraphs,
                       "text: blank (paragraphs separated by empty lines, re-wrapped; the default) or line (each line as it "
                       "stands, its leading blanks as its margin)")
            ->check(CLI::IsMember({"blank", "line"}));
        app.add_flag("--markdown", io.markdown, "read IN as Markdown (the default for names ending in .md or .markdown)");
        // Both ends of a range are allowed: a left margin of 1 or 200 passes, 0 or 201 is refused
        // during parsing.
        app.add_option("--left", io.left, "the left margin (default 10, as a fresh document)")->check(CLI::Range(1, 200));
        app.add_option("--length", io.length, "the line length (default 60)")->check(CLI::Range(10, 250));
        app.add_flag("--strict", io.strict, "refuse a character that code page 437 cannot hold instead of replacing it");
        app.footer(
            "A character that code page 437 cannot hold is written as \"?\" and counted on standard error (with the first\n"
            "few code points and lines); --strict refuses the file instead. Markdown: headings are centred, emphasis is\n"
            "underlined, strong emphasis bold, list items indented paragraphs, pipe tables rows with cell separators,\n"
            "footnotes go into a footnote file beside the document (NAME.FN.DOC).\n"
            "Exit status: 0 written; 2 bad usage, an unreadable input, a refused character, or an output that cannot be\n"
            "written (nothing is left half-written); 1 internal fault.");
    }
    // Skipping two arguments puts the subcommand where a parser expects the program's name:
    // "torvale-export doc export a.doc --md -" is passed on as "export a.doc --md -". A status
    // that comes back ends the run before any work is done.
    if (const auto status = parse_command_line(app, argc - 2, argv + 2, "torvale doc " + sub)) return *status;
    return guarded("torvale: doc " + sub, [&] {
        try {
            if (sub == "export") return run_export(r);
            io.paragraphs = paragraphs == "line" ? ParagraphRule::Line : ParagraphRule::Blank;
            // Without the flag the name decides, in any letter case: "NOTES.MD" is lowered to
            // "notes.md" and read as Markdown. Standard input, "-", has no such ending and is read
            // as text unless the flag is given.
            if (!app.count("--markdown")) {
                std::string lower = in;
                // The cast to unsigned char is needed because std::tolower is undefined for
                // negative values, which bytes above 127 can be in a plain char.
                for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                io.markdown = lower.ends_with(".md") || lower.ends_with(".markdown");
            }
            return run_import(io, in, out);
        } catch (const RunError& e) {
            // In both directions the message starts with the document's name: FILE for an export,
            // the --doc target for an import.
            throw UsageError(run_error_text(sub == "export" ? r.file : out, e));
        }
    }, std::cerr);
}

}  // namespace tv
