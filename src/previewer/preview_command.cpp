#include "previewer/preview_command.hpp"
#include "host/cups_print.hpp"
#include "host/current_folder.hpp"

#include <CLI/CLI.hpp>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <set>
#include <sstream>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "batch/batch_command.hpp"
#include "host/doc_command.hpp"
#include "host/print_job.hpp"
#include "host/editor_defaults.hpp"
#include "host/cli_errors.hpp"
#include "host/messages.hpp"
#include "host/outputs.hpp"
#include "host/registry.hpp"
#include "host/settings.hpp"
#include "host/hand_off_loop.hpp"
#include "host/preview_dispatch.hpp"
#include "preview/installed_printer.hpp"
#include "preview/printer_model.hpp"
#include "preview/render.hpp"
#include "preview/text_preview.hpp"
#include "shared/block/block_file.hpp"
#include "shared/console/console.hpp"
#include "shared/base/escapes.hpp"
#include "shared/base/number_range.hpp"
#include "shared/block/field_access.hpp"
#include "shared/base/safe_write.hpp"
#include "shared/block/job_codes.hpp"

namespace tv {
namespace fs = std::filesystem;
using namespace preview;

namespace {

constexpr int exit_ok = 0, exit_bad = 2, exit_internal = 1;

// A failure the user can mend; the message says what and where.
struct PreviewFailure : UserError {
    using UserError::UserError;
};

struct Outputs {
    std::string pdf, png_dir, text;
    std::string profile, pages, paper = "letter";
    std::optional<std::string> block;  // else TORVALE_BLOCK when that file exists
    double dpi = 100;
    int columns_per_inch = 0;  // the text preview's grid; 0: its default
    std::optional<int> form_lines;
    std::vector<std::string> sets;  // print only: block fields set after the document is loaded
    bool lp = false;                // print only: the PDF to CUPS (lp), to `lp_destination` or the default
    std::string lp_destination;
    std::string raw_lp;             // print only: the byte stream to this raw CUPS queue
};

void add_output_options(CLI::App& app, Outputs& o) {
    app.add_option("--pdf", o.pdf, "write a PDF, one page a sheet, with selectable text (- for standard output)");
    app.add_option("--png", o.png_dir, "write one PNG a sheet into this folder (page-0001.png, ...); made if missing");
    app.add_option("--text", o.text,
                   "write a UTF-8 text preview: 1/6 inch rows, sheets separated by form feeds, columns as --cpi says (- for standard output)");
    app.add_option("--cpi", o.columns_per_inch,
                   "columns an inch of the text preview (default 10 for fixed-pitch print, 12 when anything is printed proportionally)")
        ->check(CLI::Range(1, 60));
    app.add_option("--profile", o.profile, "the printer: " + profile_names() +
                                          "; default: judged from the stream, else the block's printer_type (print: the formatter's printer)");
    app.add_option("--pages", o.pages, "the sheets to draw: A-B, A- (to the end) or A; default all");
    app.add_option("--paper", o.paper, "letter (default) or a4")->check(CLI::IsMember({"letter", "a4"}, CLI::ignore_case));
    app.add_option("--dpi", o.dpi, "resolution of the PNG pages (default 100)")->check(CLI::Range(10.0, 600.0));
    app.add_option("--block", o.block, "a block file whose installed printer set-up (printer type, reverse-feed code, command prefix) applies "
                   "(default: TORVALE_BLOCK when that file exists)");
}

// "A-B", "A-", "A" as 0-based first and last sheets within `sheets`.
std::pair<int, int> sheet_range(const std::string& pages, int sheets) {
    if (pages.empty()) return {0, sheets - 1};
    const auto range = parse_number_range(pages, 999999, OpenEnd::allowed);
    if (!range) throw PreviewFailure("--pages " + pages + ": expected A-B, A- or A with page numbers from 1");
    if (range->first > sheets)
        throw PreviewFailure("--pages " + pages + ": the printout has " + std::to_string(sheets) + (sheets == 1 ? " sheet" : " sheets"));
    return {range->first - 1, std::min(range->last.value_or(sheets), sheets) - 1};
}

// A line on standard error that follows the sheets once a job has taken
// more than a second.
class ProgressLine {
public:
    explicit ProgressLine(std::string what) : what_(std::move(what)), start_(std::chrono::steady_clock::now()) {}
    // Ends the line that the carriage returns kept rewriting, also when a writer leaves by an
    // exception; a job that showed nothing gets no empty line.
    ~ProgressLine() {
        if (shown_) std::cerr << "\n";
    }
    void operator()(int done, int total) {
        // Once the line has been shown it follows every call; before that, calls within the first
        // second print nothing.
        if (!shown_ && std::chrono::steady_clock::now() - start_ < std::chrono::seconds(1)) return;
        shown_ = true;
        std::cerr << "\rtorvale: " << what_ << ": sheet " << done << " of " << total << std::flush;
    }

private:
    std::string what_;
    std::chrono::steady_clock::time_point start_;
    bool shown_ = false;
};

std::string read_stream(const std::string& path) {
    if (path == "-") {
        std::optional<std::string> bytes = read_at_most(std::cin, max_stream_bytes);
        if (!bytes) throw PreviewFailure("standard input: larger than " + std::to_string(max_stream_bytes / (1024 * 1024)) +
                                         " MB, more than a printer stream holds");
        if (std::cin.bad()) throw PreviewFailure("standard input: cannot be read");
        return std::move(*bytes);
    }
    try {
        return read_stream_file(path);
    } catch (const StreamReadError& e) {
        throw PreviewFailure(e.what());
    }
}

// A named profile wins and the stream is then not looked at; only without --profile do the stream
// and the printer type decide.
const Profile& choose_profile(const Outputs& o, std::string_view stream, std::optional<int> printer_type) {
    if (o.profile.empty()) return detect_profile(stream, printer_type);
    const Profile* p = find_profile(o.profile);
    if (!p) throw PreviewFailure("--profile " + o.profile + ": unknown profile; known: " + profile_names());
    return *p;
}

void check_outputs(const Outputs& o) {
    if (o.pdf.empty() && o.png_dir.empty() && o.text.empty() && !o.lp && o.raw_lp.empty())
        throw PreviewFailure("nothing to write: give --pdf, --png or --text (print: or --lp, --raw-lp)");
    if (o.pdf == "-" && o.text == "-") throw PreviewFailure("--pdf - and --text -: only one output can go to standard output");
    if (o.png_dir == "-") throw PreviewFailure("--png -: PNG pages go into a folder, not to standard output");
    check_writable("--pdf", o.pdf);
    check_writable("--text", o.text);
    check_writable_folder("--png", o.png_dir);
    // The pages of an existing folder are refused as the files would be (a
    // read-only folder, judged by its mode bits).
    if (std::error_code ec; !o.png_dir.empty() && fs::is_directory(o.png_dir, ec))
        check_writable("--png", (fs::path(o.png_dir) / "page-0001.png").string());
}

// The name of sheet `s` (0-based) in a --png folder.
std::string page_name(int s) {
    char name[32];
    std::snprintf(name, sizeof name, "page-%04d.png", s + 1);
    return name;
}

// Removes the pages an earlier job left in a --png folder that this job did
// not write (a longer printout, other --pages): the folder then holds this
// printout's pages only. Only files named as pages are touched.
void remove_other_pages(const fs::path& folder, int first, int last) {
    // "page-" and four or more digits and ".png", as page_name() makes them.
    const auto is_page_name = [](std::string_view n) {
        if (!n.starts_with("page-") || !n.ends_with(".png")) return false;
        const std::string_view digits = n.substr(5, n.size() - 9);
        return digits.size() >= 4 && digits.find_first_not_of("0123456789") == std::string_view::npos;
    };
    std::set<std::string> written;
    for (int s = first; s <= last; ++s) written.insert(page_name(s));
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        if (!written.count(name) && is_page_name(name) && entry.is_regular_file(ec)) fs::remove(entry.path(), ec);
    }
}

// The block whose installed printer set-up applies: --block, else the
// TORVALE_BLOCK file when there is one, else none.
std::optional<SharedBlock> installed_block(const Outputs& o, const Settings& settings) {
    if (o.block) return read_block_file(*o.block);
    std::error_code ec;
    if (!settings.block_file.empty() && fs::exists(settings.block_file, ec)) return read_block_file(settings.block_file);
    return std::nullopt;
}

// Copies a finished file to standard output (a PDF asked for as "-" is drawn
// into a temporary first: the drawing needs a file).
void copy_to_stdout(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::cout << in.rdbuf();
    std::cout.flush();
    if (!std::cout) throw PreviewFailure(std::string("standard output: cannot be written: ") + std::strerror(errno));
}

// The text preview, written as the sheets come, through the safe writer.
class TextOutput {
public:
    // "-": standard output.
    TextOutput(const std::string& path, const TextGrid& grid) : grid_(grid) {
        if (path != "-") file_.emplace(path, Durability::AtCommit, NullDevice::Discards);
    }
    void add(std::span<const Mark> sheet, int form_length) {
        if (sheets_++ > 0) buffer_ += '\f';
        append_text_sheet(sheet, form_length, grid_, buffer_);
        if (buffer_.size() >= 1 << 16) flush();
    }
    void finish() {
        flush();
        if (file_) file_->commit();
    }

private:
    void flush() {
        if (file_) {
            file_->write(buffer_);
        } else {
            std::cout.write(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
            if (!std::cout) throw RenderError(std::string("standard output: cannot be written: ") + std::strerror(errno));
        }
        buffer_.clear();
    }
    TextGrid grid_;
    std::optional<SafeFileWriter> file_;
    std::string buffer_;
    int sheets_ = 0;
};

// Reads the stream twice: once for the sheet count and the bytes skipped,
// then sheet by sheet into every output asked for, each sheet drawn and let
// go before the next, so that memory does not grow with the stream.
template <class Bytes>
int render_outputs(Bytes& stream, const Profile& profile, const ModelOptions& model, const Outputs& o, std::string_view what) {
    const SheetPlan plan = plan_sheets(stream, profile, model, max_sheets);
    const Printout& p = plan.summary;
    if (p.skipped > 0) {
        std::cerr << "torvale: " << what << ": " << p.skipped << (p.skipped == 1 ? " byte" : " bytes") << " the " << profile.name
                  << " profile does not know skipped (";
        for (std::size_t k = 0; k < p.first_skips.size(); ++k)
            std::cerr << (k ? ", " : "") << "byte " << int(p.first_skips[k].byte) << " at " << p.first_skips[k].offset;
        std::cerr << (p.skipped > static_cast<long>(p.first_skips.size()) ? ", ..." : "") << ")\n";
    }
    const int sheets = sheets_drawn(p.sheets);
    if (p.sheets > sheets)
        std::cerr << "torvale: " << what << ": the printout has " << p.sheets << " sheets; only the first " << max_sheets << " are drawn\n";
    // Plain names, not a structured binding: lambdas below use them (clang 14 allows no capture of a binding).
    const auto range = sheet_range(o.pages, sheets);
    const int first = range.first, last = range.second;
    RenderOptions ro;
    ro.paper = o.paper == "a4" || o.paper == "A4" ? Paper::A4 : Paper::Letter;
    ro.home_offset = home_offset_for(profile);
    ro.dpi = o.dpi;
    if (!o.png_dir.empty()) {
        std::error_code ec;
        fs::create_directories(o.png_dir, ec);
        if (!fs::is_directory(o.png_dir, ec)) throw PreviewFailure(o.png_dir + ": is not a folder that can be made");
    }
    std::optional<Faces> faces;  // before the writers: they draw with it
    if (!o.pdf.empty() || !o.png_dir.empty()) faces.emplace();
    std::optional<TextOutput> text;
    std::optional<TemporaryFile> pdf_for_stdout;
    if (o.pdf == "-") pdf_for_stdout.emplace("torvale-pdf");
    std::optional<PdfWriter> pdf;
    std::optional<PngWriter> png;
    std::string names;
    if (!o.text.empty())
        text.emplace(o.text, TextGrid{o.columns_per_inch > 0 ? o.columns_per_inch : default_columns_per_inch(p), ro.home_offset}), names = o.text;
    if (!o.pdf.empty())
        pdf.emplace(*faces, pdf_for_stdout ? pdf_for_stdout->path().string() : o.pdf, ro),
            names += (names.empty() ? "" : ", ") + (pdf_for_stdout ? std::string("standard output") : o.pdf);
    if (!o.png_dir.empty()) {
        png.emplace(*faces, [dir = o.png_dir](int s) { return (fs::path(dir) / page_name(s)).string(); }, ro);
        names += (names.empty() ? "" : ", ") + o.png_dir;
    }
    ProgressLine progress(std::string(what) + " to " + names);
    // An empty stream is one blank sheet, which no pass hands on.
    const auto draw = [&](int s, std::span<const Mark> marks) {
        if (s < first || s > last) return;
        if (text) text->add(marks, p.form_length);
        if (pdf) pdf->add(marks);
        if (png) png->add(s, marks);
        progress(s - first + 1, last - first + 1);
    };
    int handed = 0;
    interpret_sheets(stream, profile, model, plan, [&](int s, std::span<const Mark> marks) {
        draw(s, marks);
        handed = s + 1;
    });
    for (int s = handed; s <= last; ++s) draw(s, {});
    if (text) text->finish();
    if (pdf) pdf->finish();
    if (pdf_for_stdout) copy_to_stdout(pdf_for_stdout->path());
    if (png) {
        png->finish();
        remove_other_pages(o.png_dir, first, last);
    }
    return exit_ok;
}

// The stream file read through a window when it is a regular file, else
// (a device, a pipe) whole within the size a stream may have.
// `fixed`: the profile to use, else it is judged from the stream.
int render_stream_file(const std::string& path, const Outputs& o, const InstalledPrinter& installed, std::string_view what,
                       const Profile* fixed = nullptr) {
    struct stat st {};
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<std::size_t>(st.st_size) <= max_stream_bytes) {
        StreamFile stream(fd, static_cast<std::size_t>(st.st_size), path);
        try {
            const Profile& profile = fixed ? *fixed : choose_profile(o, stream.head(64 * 1024), installed.printer_type);
            return render_outputs(stream, profile, installed.model, o, what);
        } catch (const StreamFileError& e) {
            throw PreviewFailure(e.what());
        }
    }
    if (fd >= 0) ::close(fd);
    std::string_view stream;
    const std::string bytes = read_stream(path);
    stream = bytes;
    const Profile& profile = fixed ? *fixed : choose_profile(o, stream, installed.printer_type);
    return render_outputs(stream, profile, installed.model, o, what);
}

int run_preview(const std::string& stream_file, const Outputs& o) {
    check_outputs(o);
    const Settings settings = read_settings();
    InstalledPrinter installed;
    if (const std::optional<SharedBlock> b = installed_block(o, settings)) installed = installed_from(*b);
    if (o.form_lines) installed.model.form_length = *o.form_lines * line_feed;
    return render_stream_file(stream_file, o, installed, "preview");
}

// The outputs with their names made absolute, for a run in another folder.
Outputs absolute(Outputs o) {
    for (std::string* name : {&o.pdf, &o.png_dir, &o.text})
        if (!name->empty() && *name != "-") *name = fs::absolute(*name).string();
    if (o.block) o.block = fs::absolute(*o.block).string();
    return o;
}

int run_print(const std::string& doc, const std::string& program, const Outputs& given) {
    check_outputs(given);
    const Outputs o = absolute(given);
    Settings settings = read_settings();
    if (!settings.block_file.empty()) settings.block_file = fs::absolute(settings.block_file).string();
    PrintJob job;
    job.program = program;
    job.shown_name = doc;
    job.start = installed_block(o, settings).value_or(fresh_block());
    job.sets = o.sets;
    // A bare name not in the current folder is the installed sample of that
    // name; the drives stay where they were when the print runs in the
    // document's folder.
    const fs::path doc_path = fs::absolute(resolve_for_reading(settings.machine.drives, doc));
    settings.machine.drives.make_absolute();
    job.settings = settings.machine;
    job.printer_limit = settings.printer_limit;
    const TemporaryFile capture("torvale-print");  // stands in for the printer; drawn from the file
    job.capture = capture.path();
    job.stream = StreamInMemory::No;
    const Profile& profile = o.profile.empty() ? default_print_profile(program) : choose_profile(o, {}, {});
    PrintedDocument printed = print_without_dialogue(doc_path, std::move(job), profile);
    if (o.form_lines) printed.installed.model.form_length = *o.form_lines * line_feed;
    const InstalledPrinter& installed = printed.installed;

    const std::string title = fs::path(doc).filename().string();
    // The printer's own bytes to a raw queue, as they would go to the printer.
    if (!o.raw_lp.empty()) {
        const std::string answer = send_to_lp(capture.path().string(), o.raw_lp, LpMode::Raw, title);
        std::cerr << "torvale: print: " << answer << "\n";
    }
    int status = exit_ok;
    if (!o.pdf.empty() || !o.png_dir.empty() || !o.text.empty())
        status = render_stream_file(capture.path().string(), o, installed, "print " + doc, &profile);
    if (o.lp) {
        // The drawn printout as a PDF, which CUPS prints on any printer it knows.
        const TemporaryFile pdf("torvale-lp");
        // Readable by the print system's filters, which do not run as us:
        // the safe writer keeps this mode when it replaces the file.
        std::error_code ec;
        fs::permissions(pdf.path(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read, ec);
        Outputs to_pdf = o;
        to_pdf.pdf = pdf.path().string();
        to_pdf.png_dir.clear();
        to_pdf.text.clear();
        render_stream_file(capture.path().string(), to_pdf, installed, "print " + doc, &profile);
        const std::optional<std::string> destination =
            o.lp_destination.empty() ? std::nullopt : std::optional<std::string>(o.lp_destination);
        const std::string answer = send_to_lp(pdf.path().string(), destination, LpMode::Document, title);
        std::cerr << "torvale: print: " << answer << "\n";
    }
    return status;
}

}  // namespace

int preview_main(int argc, char** argv) {
    if (argc < 2 || !is_preview_command(argv[1])) {
        std::cerr << "torvale-preview: draws printouts for torvale; run it as torvale preview STREAM ... or torvale print DOC ... (--help)\n";
        return exit_bad;
    }
    const std::string sub = argv[1];
    if (sub == "batch") return batch::batch_main(argc - 1, argv + 1);
    CLI::App app;
    Outputs o;
    std::string input, program = "propprint";
    if (sub == "preview") {
        app.description("torvale preview: draws a printer byte stream as the printer would have printed it");
        app.name("torvale preview");
        app.add_option("STREAM", input, "the printer byte stream (what --printer received, e.g. PRINTER.OUT; - for standard input)")->required();
    } else {
        app.description("torvale print: prints a document file without any dialogue into memory and draws the printout");
        app.name("torvale print");
        app.add_option("DOC", input, "the document file (drive letters as in TORVALE_DRIVE_A..C)")->required();
        app.add_option("--program", program, "the print formatter (default propprint)");
        app.add_option("--lp", o.lp_destination,
                       "print on a CUPS printer: the printout as a PDF to lp, to DEST or the default destination")
            ->expected(0, 1)
            ->type_name("[DEST]");
        app.add_option("--raw-lp", o.raw_lp, "send the printer byte stream to the raw CUPS queue DEST (lp -o raw)")->type_name("DEST");
        app.add_option("--set", o.sets,
                       "set a block field after the document is loaded: NAME=VALUE, NAME[i]=VALUE, line_attr[i][j]=VALUE "
                       "(repeatable; texts take the byte escapes <NNN> and <<)");
    }
    add_output_options(app, o);
    app.add_option("--form-length", o.form_lines, "lines of 1/6 inch on one sheet (default 66, or the document's page length)")
        ->check(CLI::Range(1, 1000));
    app.footer("Exit status: 0 written; 2 bad usage, an unreadable input, an unknown profile, an output that cannot be\n"
               "written, or a document that could not be printed; 1 internal fault. Outputs are written whole or not at all.");
    if (const auto status = parse_command_line(app, argc - 1, argv + 1, "torvale " + sub)) return *status;
    o.lp = sub == "print" && app.count("--lp") > 0;
    struct Release {
        ~Release() { release_font_caches(); }
    } release;
    return guarded("torvale: " + sub,
                   [&] {
                       try {
                           return sub == "preview" ? run_preview(input, o) : run_print(input, program, o);
                       } catch (const RunError& e) {  // an output that could not be written, named with the reason
                           throw PreviewFailure(refusal_words(e));
                       }
                   },
                   std::cerr);
}

}  // namespace tv
