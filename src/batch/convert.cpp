/*
 * Turns one document into the outputs asked for. A table pairs a flag and a suffix with a writer
 * and says what that writer needs: the printout or the export model. The conversion first screens
 * the file by its type and first bytes, then loads it, either through a print run whose stream is
 * interpreted into a printout or straight into a block, builds the model if a format needs it, and
 * passes both to the writers in turn. The exceptions it catches become a failed manifest line that
 * lists no outputs, even if some were written before the failure.
 */
#include "batch/convert.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <iostream>
#include <new>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include "export/export.hpp"
#include "host/current_folder.hpp"
#include "host/doc_command.hpp"
#include "host/editor_defaults.hpp"
#include "host/messages.hpp"
#include "host/print_job.hpp"
#include "preview/render.hpp"
#include "preview/text_preview.hpp"
#include "shared/base/errors.hpp"
#include "shared/base/safe_write.hpp"

namespace tv::batch {
namespace fs = std::filesystem;

namespace {

// The drawing calls take the first and last sheet counted from 0, last one included: two drawn
// sheets give 0 and 1.
int last_sheet(const preview::Printout& p) { return preview::sheets_drawn(p.sheets) - 1; }

// Needs c.profile to be set; convert_document sets it for every format, printout or not.
preview::RenderOptions render_options(const Converted& c) {
    preview::RenderOptions ro;
    ro.home_offset = preview::home_offset_for(*c.profile);
    return ro;
}

// The PNG pages go into a new folder beside the target, which then takes
// the target's place in one step (the old folder, if any, goes with the
// same step to the new folder's name and is removed), so the target is
// always a whole set of pages: the old one or the new one.
void write_png_folder(const Converted& c, const fs::path& target) {
    // The new folder is made beside the target so that the later rename stays on one file system.
    // Its name, such as ".LETTER.DOC.png.Ab12Cd", has the shape remove_stray_temporaries looks
    // for, so a run killed here is tidied up by the next one.
    const fs::path parent = target.parent_path();
    std::string templ = (parent / ("." + target.filename().string() + ".XXXXXX")).string();
    if (!::mkdtemp(templ.data())) throw os_error(errno, target.string() + ": no folder can be made beside it");
    // mkdtemp has put the real name into templ by now; a path taken from it earlier would still
    // end in XXXXXX.
    const fs::path fresh = templ;
    try {
        char name[32];
        preview::write_pngs(
            *c.printout, 0, last_sheet(*c.printout),
            [&](int s) {
                // Sheet index 0 becomes page-0001.png. Four digits is a minimum width, so index
                // 9999 gives page-10000.png, which the buffer still holds.
                std::snprintf(name, sizeof name, "page-%04d.png", s + 1);
                return (fresh / name).string();
            },
            render_options(c));
        std::error_code ec;
        // symlink_status looks at the name itself, so a link whose target is gone still counts as
        // present and is exchanged. The two cases are needed because an exchange requires both
        // names to exist, while a plain rename can't replace a folder that has files in it.
        if (fs::exists(fs::symlink_status(target, ec))) {
            if (::renameat2(AT_FDCWD, fresh.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE) != 0)
                throw os_error(errno, target.string() + ": cannot be replaced");
        } else if (::rename(fresh.c_str(), target.c_str()) != 0) {
            throw os_error(errno, target.string() + ": cannot be written");
        }
    } catch (...) {
        // Clean-up errors are dropped so that the caller gets the exception that stopped the
        // write.
        std::error_code ignore;
        fs::remove_all(fresh, ignore);
        throw;
    }
    std::error_code ignore;
    fs::remove_all(fresh, ignore);  // the old pages, if there were any
}

// Counts a folder's regular files one level deep, which is enough for the flat PNG folder. A
// single file whose size can't be read counts as 0.
long size_of(const fs::path& p) {
    std::error_code ec;
    if (fs::is_directory(p, ec)) {
        long total = 0;
        for (const auto& e : fs::directory_iterator(p, ec))
            if (e.is_regular_file(ec)) total += static_cast<long>(e.file_size(ec));
        return total;
    }
    const auto n = fs::file_size(p, ec);
    return ec ? 0 : static_cast<long>(n);
}

// Control characters that have no place in a document file: all below 32
// but tab, line feed, form feed, carriage return, the setting-group
// delimiters 3-8, the in-text marks 20-24 and the old end-of-file mark 26.
bool foreign_control(unsigned char c) {
    // Bytes from 128 up are accepted, so text in an 8-bit character set doesn't look like binary
    // data; 127 is counted as foreign.
    if (c >= 32) return c == 127;
    return !(c == 9 || c == 10 || c == 12 || c == 13 || (c >= 3 && c <= 8) || (c >= 20 && c <= 24) || c == 26);
}

// The line keeps its default empty outputs and zero counts. Number 0 stands for a failure that has
// no run-time error number, such as an empty file.
ManifestLine failed(const std::string& relative, int number, std::string message) {
    ManifestLine l;
    l.source = relative;
    l.status = Status::Failed;
    l.error = number;
    l.message = std::move(message);
    return l;
}

// The writer of an export format, over the document's model.
std::function<void(const Converted&, const fs::path&)> exporter(ExportFormat f) {
    // The format is captured by value because the returned function outlives this call. It
    // dereferences c.model, so a row using it must be marked MadeFrom::Document.
    return [f](const Converted& c, const fs::path& target) { export_document(*c.model, f, target); };
}

}  // namespace

const std::vector<OutputFormat>& output_formats() {
    // Built once and never changed, so the row pointers that find_output_format gives out and
    // ConvertOptions holds stay valid. The made_from value must match what the writer
    // dereferences: convert_document fills in the printout or the model only when some chosen row
    // asks for it.
    static const std::vector<OutputFormat> formats = {
        {"pdf", ".pdf", "a PDF of the printout, one page a sheet, with selectable text", MadeFrom::Printout, false,
         [](const Converted& c, const fs::path& target) {
             preview::write_pdf(*c.printout, 0, last_sheet(*c.printout), target.string(), render_options(c));
         }},
        {"png", ".png", "a folder of PNG pictures of the sheets (page-0001.png, ...)", MadeFrom::Printout, true, write_png_folder},
        {"text-preview", ".preview.txt", "the printout as UTF-8 text (1/10 inch columns, 1/6 inch rows, sheets separated by form feeds)",
         MadeFrom::Printout, false,
         [](const Converted& c, const fs::path& target) {
             write_file_safely(target, preview::text_preview(*c.printout, 0, last_sheet(*c.printout)));
         }},
        {"text", ".txt", "the document's text as UTF-8, as torvale doc export --text writes it", MadeFrom::Document, false,
         exporter(ExportFormat::PlainText)},
        {"odt", ".odt", "the document as an OpenDocument text, as torvale doc export --odt writes it", MadeFrom::Document, false,
         exporter(ExportFormat::Odt)},
        {"docx", ".docx", "the document as an Office Open XML document, as torvale doc export --docx writes it", MadeFrom::Document, false,
         exporter(ExportFormat::Docx)},
        {"html", ".html", "the document as one self-contained HTML page, as torvale doc export --html writes it", MadeFrom::Document, false,
         exporter(ExportFormat::Html)},
        {"md", ".md", "the document as CommonMark with footnotes, as torvale doc export --md writes it", MadeFrom::Document, false,
         exporter(ExportFormat::Markdown)},
    };
    return formats;
}

const OutputFormat* find_output_format(std::string_view option) {
    for (const OutputFormat& f : output_formats())
        if (f.option == option) return &f;
    return nullptr;
}

// The suffix is added, not swapped for the old extension, so LETTER.DOC and LETTER.TXT in one
// folder get separate outputs.
std::string output_relative(std::string_view relative, const OutputFormat& format) {
    return std::string(relative) + std::string(format.suffix);
}

// Call it before the write begins and while no other process writes the same target, since a
// temporary in use would match as well.
void remove_stray_temporaries(const fs::path& target) {
    const std::string name = target.filename().string();
    const std::string safe_prefix = "." + name + ".";  // the safe writer's temporaries (and the PNG folder's)
    const std::string render_prefix = name + ".tmp";  // older drawing temporaries
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(target.parent_path(), ec)) {
        const std::string f = e.path().filename().string();
        // The six extra characters are those that replace XXXXXX in a template: for
        // LETTER.DOC.pdf, ".LETTER.DOC.pdf.Ab12Cd" matches and a longer or shorter ending doesn't.
        const bool safe_temp = f.size() == safe_prefix.size() + 6 && f.compare(0, safe_prefix.size(), safe_prefix) == 0;
        // At least one digit and nothing but digits must follow: "LETTER.DOC.pdf.tmp123" is
        // removed, "LETTER.DOC.pdf.tmp" and "LETTER.DOC.pdf.tmpl" are kept.
        const bool render_temp = f.size() > render_prefix.size() && f.compare(0, render_prefix.size(), render_prefix) == 0 &&
                                 f.find_first_not_of("0123456789", render_prefix.size()) == std::string::npos;
        if (safe_temp || render_temp) {
            std::error_code ignore;
            fs::remove_all(e.path(), ignore);
        }
    }
}

std::optional<ManifestLine> refuse_non_document(const fs::path& path, const std::string& relative) {
    // stat follows symbolic links, so a link to a regular file is accepted.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        const int e = errno;
        return failed(relative, error_from_errno(e), "cannot be read: " + std::string(std::strerror(e)));
    }
    // Checked before the file is opened, because opening a named pipe for reading would wait until
    // something opens it for writing.
    if (!S_ISREG(st.st_mode)) {
        const char* what = S_ISDIR(st.st_mode) ? "a folder" : S_ISFIFO(st.st_mode) ? "a named pipe" : S_ISSOCK(st.st_mode) ? "a socket" : "a device";
        return failed(relative, err::bad_file_name, std::string("not a document file: it is ") + what);
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        const int e = errno;
        return failed(relative, error_from_errno(e), "cannot be read: " + std::string(std::strerror(e)));
    }
    // The verdict rests on the first read alone, at most 64 KiB; binary data further on isn't
    // noticed here.
    char buffer[64 * 1024];
    ssize_t n;
    while ((n = ::read(fd, buffer, sizeof buffer)) < 0 && errno == EINTR) {
    }
    // Saved before close, which may change errno.
    const int read_error = errno;
    ::close(fd);
    if (n < 0) return failed(relative, error_from_errno(read_error), "cannot be read: " + std::string(std::strerror(read_error)));
    if (n == 0) return failed(relative, 0, "not a document file: it is empty");
    long foreign = 0;
    // The limit is one percent of the bytes read. Of 65536 bytes, 655 foreign ones pass (65500 is
    // not above 65536) and 656 are refused (65600 is); in a file under 100 bytes a single one is
    // enough.
    for (ssize_t k = 0; k < n; ++k) foreign += foreign_control(static_cast<unsigned char>(buffer[k]));
    // A document is text: a few stray control characters are kept (old
    // files have them), but binary data has them everywhere.
    if (foreign * 100 > n)
        return failed(relative, 0,
                      "not a document file: binary data (" + std::to_string(foreign) + " of the first " + std::to_string(n) +
                          " bytes are control characters)");
    return std::nullopt;
}

void warm_up_drawing(const std::string& program) {
    try {
        const TemporaryFile scratch("torvale-batch-warm");
        const preview::Profile& profile = default_print_profile(program);
        const preview::Printout empty = preview::interpret("", profile);
        preview::write_pdf(empty, 0, 0, scratch.path().string(), {});
    } catch (const std::exception&) {
        // The workers will say what is wrong with the drawing, document by document.
    }
}

ManifestLine convert_document(const fs::path& path, const std::string& relative, const ConvertOptions& o) {
    // Comes first so that a refused file costs no print run and creates nothing in the output
    // folder.
    if (auto refused = refuse_non_document(path, relative)) return *refused;
    ManifestLine line;
    line.source = relative;
    try {
        bool need_printout = false;
        for (const OutputFormat* f : o.formats) need_printout |= f->made_from == MadeFrom::Printout;
        // Declared out here because Converted keeps a reference to the block and a pointer to the
        // printout; both must live until the last writer has returned.
        SharedBlock loaded;
        std::optional<preview::Printout> printout;
        const preview::Profile& profile = default_print_profile(o.program);
        if (need_printout) {
            PrintJob job;
            job.program = o.program;
            job.start = fresh_block();
            job.settings = o.settings;
            job.printer_limit = o.printer_limit;
            job.capture = o.capture;
            // One print run yields the printer stream and the loaded document, so formats of both
            // kinds can be made without loading the file twice.
            PrintedDocument printed = print_without_dialogue(path, std::move(job), profile);
            printout = preview::interpret(printed.stream, profile, printed.installed.model);
            line.sheets = preview::sheets_drawn(printout->sheets);
            loaded = std::move(printed.loaded);
        } else {
            loaded = fresh_block();
            load_document_option(loaded, o.settings.drives, fs::absolute(path).string(), std::cerr);
        }
        bool need_model = false;
        for (const OutputFormat* f : o.formats) need_model |= f->made_from == MadeFrom::Document;
        std::optional<ExportDocument> model;
        if (need_model) {
            // Made absolute first, because a bare name such as LETTER.DOC has an empty parent
            // path.
            const CurrentFolder in_folder(fs::absolute(path).parent_path());  // its footnote file is found beside it
            model = model_from_block(loaded, o.settings.drives);
        }
        // A null printout or model means that no chosen format needs it.
        const Converted converted{loaded, printout ? &*printout : nullptr, &profile, model ? &*model : nullptr};
        for (const OutputFormat* f : o.formats) {
            const std::string out_relative = output_relative(relative, *f);
            const fs::path target = o.out_dir / out_relative;
            // The relative path may contain subfolders that don't exist yet. They must be there
            // before the writer runs, since temporaries are made beside the target.
            fs::create_directories(target.parent_path());
            remove_stray_temporaries(target);
            f->write(converted, target);
            // Listed after the write has returned, so a finished line names no output whose writer
            // threw.
            line.outputs.push_back(out_relative);
            line.bytes += size_of(target);
        }
        return line;
    } catch (const DocumentFileError& e) {
        return failed(relative, e.number, e.what());
    } catch (const NotADocument& e) {
        return failed(relative, 0, e.what());
    } catch (const PrintJobFailure& e) {
        return failed(relative, e.number, e.what());
    } catch (const RunError& e) {
        return failed(relative, e.number, e.what());
    } catch (const std::bad_alloc&) {
        return failed(relative, err::out_of_memory, "out of memory (the worker's memory limit was reached)");
    } catch (const std::exception& e) {
        return failed(relative, 0, e.what());
    }
}

}  // namespace tv::batch
