// Exporting a document to today's formats, as plain functions over the
// model (export/model.hpp): `torvale doc export` and the batch conversion
// both call these.
//
// ODT and DOCX are zip packages of XML (written with libzip and pugixml);
// HTML is one self-contained page with print CSS; Markdown is CommonMark
// with footnotes and pipe tables; text is the document's lines as UTF-8.
#pragma once

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "export/model.hpp"
#include "shared/base/errors.hpp"
#include "shared/base/safe_write.hpp"
#include "shared/io/files.hpp"

namespace tv {

enum class ExportFormat { Odt, Docx, Html, Markdown, PlainText };

// "odt", "docx", "html", "md", "text": the option word and file extension.
std::string_view format_word(ExportFormat f);
// Text formats may go to standard output; packages may not.
bool is_text_format(ExportFormat f);

// Writes the document in format `f` to `out` (bytes, binary for packages).
void export_document(const ExportDocument& doc, ExportFormat f, std::ostream& out);
// The same into a string.
std::string export_to_string(const ExportDocument& doc, ExportFormat f);
// The same into the file `target`, through the suite's safe writer: a
// failure leaves any old file whole and no part of the new one. Failures
// are RunErrors naming the file.
// With Durability::BytesAtCommit the caller flushes the folder once for a
// few files (sync_folder), as `doc export` does for its outputs.
void export_document(const ExportDocument& doc, ExportFormat f, const std::filesystem::path& target,
                     Durability durability = Durability::AtCommit);

// A document file loaded and modelled the way the print formatter reads it:
// its footnote file is looked up with `drives`. A file that is not a
// document file (a line without attribute fields) is refused with
// NotADocument; load failures are RunErrors.
struct NotADocument : UserError {
    using UserError::UserError;
};
ExportDocument model_from_block(const SharedBlock& b, const DriveMap& drives, CommentLines comments = CommentLines::Keep);
// Checks that the file at `path` is a document file (every line carries its
// attribute fields); throws NotADocument "not a document file: NAME (line 9
// has no attribute fields)". Reads the file as a stream.
void check_document_file(const std::filesystem::path& path, const std::string& shown_name);

}  // namespace tv
