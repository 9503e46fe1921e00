// The host's use of document files: loading one into the block before a run
// (`--doc`), saving the block's document after it (`--save`), and
// `torvale doc show`, which prints a document file readably.
#pragma once

#include <ostream>
#include <string>

#include "shared/base/errors.hpp"
#include "shared/io/files.hpp"
#include "shared/block/shared_block.hpp"
#include "shared/document_file.hpp"

namespace tv {

// A document that cannot be loaded or saved; the message names the file,
// `number` is the run-time error behind it (0 when there is none).
struct DocumentFileError : UserError {
    int number = 0;
    explicit DocumentFileError(const std::string& message, int n = 0) : UserError(message), number(n) {}
};

// As the editor loads: `source_name` := name, then the document reader.
// A file cut to the block's 1083 text lines gives a warning on `warnings`.
void load_document_option(SharedBlock& b, const DriveMap& drives, const std::string& name, std::ostream& warnings);
// The warning for a file cut to what the block holds: "NAME has [more than]
// N LINES; only the first M were loaded" (nothing when all was loaded).
void warn_if_cut(std::ostream& warnings, const std::string& name, const LoadReport& report, const char* lines);

// Writes the block's document as the document file `name`, through a
// temporary beside it, so a failed save leaves any old file whole.
void save_document_option(const SharedBlock& b, const DriveMap& drives, const std::string& name);

// `torvale doc show FILE`: the settings as NAME=VALUE lines (the names and
// escapes of --get), then one line per text line: "line N [left margin,line
// length,width-free count] text".
enum class LineText { Escapes, Utf8 };  // how `doc show` writes the text of a line
void show_document(const std::string& name, const DriveMap& drives, std::ostream& out, std::ostream& warnings,
                   LineText text = LineText::Escapes);

}  // namespace tv
