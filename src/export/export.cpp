/*
 * Turns a document model into one of five formats and delivers it to a stream, a string or a file.
 * The string form is the centre: the file version builds all bytes with it before opening the
 * target, while it hands HTML and Markdown on to the stream version. A model comes from a loaded
 * block, with a callback that fetches the footnote file through the drive map. Checking that a
 * file is a document at all is a separate step on the raw bytes, which building the model does not
 * run.
 */
#include "export/export.hpp"

#include <fstream>
#include <sstream>

#include "export/writers.hpp"
#include "shared/base/chars.hpp"
#include "shared/base/errors.hpp"
#include "shared/base/safe_write.hpp"
#include "shared/block/shared_block.hpp"

namespace tv {

namespace {

struct FormatName {
    ExportFormat format;
    std::string_view word;
};
// One row per format; format_word searches it in order and gives an empty word for a value without
// a row, so a new format needs its row here.
constexpr FormatName format_names[] = {
    {ExportFormat::Odt, "odt"}, {ExportFormat::Docx, "docx"}, {ExportFormat::Html, "html"},
    {ExportFormat::Markdown, "md"}, {ExportFormat::PlainText, "text"},
};

}  // namespace

std::string_view format_word(ExportFormat f) {
    for (const FormatName& n : format_names)
        if (n.format == f) return n.word;
    return "";
}

bool is_text_format(ExportFormat f) { return f == ExportFormat::Html || f == ExportFormat::Markdown || f == ExportFormat::PlainText; }

void export_document(const ExportDocument& doc, ExportFormat f, std::ostream& out) {
    switch (f) {
        case ExportFormat::Odt: out << odt_package(doc); break;
        case ExportFormat::Docx: out << docx_package(doc); break;
        case ExportFormat::Html: write_html(doc, out); break;
        case ExportFormat::Markdown: write_markdown(doc, out); break;
        case ExportFormat::PlainText: out << doc.plain_text; break;
    }
}

// Packages and plain text are already strings and are returned directly; only the formats that
// write to a stream take the detour through one.
std::string export_to_string(const ExportDocument& doc, ExportFormat f) {
    switch (f) {
        case ExportFormat::Odt: return odt_package(doc);
        case ExportFormat::Docx: return docx_package(doc);
        case ExportFormat::PlainText: return doc.plain_text;
        default: break;
    }
    std::ostringstream out;
    export_document(doc, f, out);
    return out.str();
}

void export_document(const ExportDocument& doc, ExportFormat f, const std::filesystem::path& target, Durability durability) {
    // Done before the writer is created, so an exception while building the bytes leaves the
    // target untouched.
    const std::string bytes = export_to_string(doc, f);
    SafeFileWriter out(target, durability);
    out.write(bytes);
    out.commit();
}

ExportDocument model_from_block(const SharedBlock& b, const DriveMap& drives, CommentLines comments) {
    const FootnoteReader reader = [&](const Text& name) -> std::optional<std::vector<std::string>> {
        // A RunError while opening or reading means no footnote file, not a failed export: the
        // reader answers nullopt and lines read so far are dropped.
        try {
            Files files(drives);
            files.open(2, name, FileMode::Input);
            std::vector<std::string> lines;
            while (!files.at_end(2)) lines.push_back(files.read_line(2));
            files.close(2);
            return lines;
        } catch (const RunError&) {
            return std::nullopt;
        }
    };
    return build_export_model(b, reader, comments);
}

void check_document_file(const std::filesystem::path& path, const std::string& shown_name) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return;  // the loader says why it cannot be read
    // Read in blocks, so that a file without line ends costs no more memory
    // than one block; the loader reads at most 1083 text lines, so do we.
    constexpr long last_line = max_text_lines + 1;  // the format record and the text lines
    long line = 1;
    // These stand outside the read loop because a line may straddle two blocks. open_line notes
    // that the current line holds something other than carriage returns, which matters only for a
    // last line without a line end.
    bool attributes = false, any = false, open_line = false;
    char buffer[65536];
    while (line <= last_line && in.read(buffer, sizeof buffer), in.gcount() > 0) {
        const std::streamsize n = in.gcount();
        for (std::streamsize k = 0; k < n; ++k) {
            any = true;
            if (buffer[k] == chars::end_of_line_mark) attributes = true;
            if (buffer[k] != '\n') {
                open_line = open_line || buffer[k] != '\r';
                continue;
            }
            open_line = false;
            if (!attributes)
                throw NotADocument("not a document file: " + shown_name + " (line " + std::to_string(line) +
                                   " has no attribute fields)");
            attributes = false;
            if (++line > last_line) break;
        }
        if (!in) break;
    }
    if (!any) throw NotADocument("not a document file: " + shown_name + " (it is empty)");
    // A last line without its line end is judged like the others.
    if (line <= last_line && open_line && !attributes)
        throw NotADocument("not a document file: " + shown_name + " (line " + std::to_string(line) + " has no attribute fields)");
}

}  // namespace tv
