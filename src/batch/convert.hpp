// Converting one document of a batch: the outputs a batch can make (one row
// of a table each), where they go under the output folder, and the work for
// one document, done in the process that calls it (a batch calls it in a
// worker process of its own for each document).
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "batch/manifest.hpp"
#include "export/model.hpp"
#include "preview/printer_model.hpp"
#include "shared/block/shared_block.hpp"
#include "shared/runtime.hpp"

namespace tv::batch {

// What an output is made from: the printout, or the document itself
// (through the export model).
enum class MadeFrom { Printout, Document };

// What a writer is given: the document as loaded and, for outputs made from
// the printout, what the printer received, interpreted.
struct Converted {
    const SharedBlock& loaded;
    const preview::Printout* printout = nullptr;
    const preview::Profile* profile = nullptr;
    const ExportDocument* model = nullptr;  // for outputs made from the document
};

struct OutputFormat {
    std::string_view option;  // the command-line flag without "--"
    std::string_view suffix;  // appended to the document's name
    std::string_view help;
    MadeFrom made_from;
    bool folder = false;      // a folder of files (PNG pages), not one file
    // Writes the output at `target`, whole or not at all.
    std::function<void(const Converted&, const std::filesystem::path& target)> write;
};

// Every output a batch can make, in the order they are made.
const std::vector<OutputFormat>& output_formats();
const OutputFormat* find_output_format(std::string_view option);

// The output of `relative` in `format` below the output folder:
// "a/LETTER.DOC" -> "a/LETTER.DOC.pdf".
std::string output_relative(std::string_view relative, const OutputFormat& format);

// Removes what an interrupted write of `target` may have left beside it:
// the writers' temporaries named after it.
void remove_stray_temporaries(const std::filesystem::path& target);

struct ConvertOptions {
    std::vector<const OutputFormat*> formats;
    std::filesystem::path out_dir;
    std::string program = "propprint";  // the print formatter
    MachineSettings settings;
    long printer_limit = 0;             // 0: the default
    std::filesystem::path capture;      // the printer's capture file; empty: a temporary
};

// Refuses, before a document is opened, what is plainly not a document:
// not a regular file, an empty file, binary data. Returns the manifest line
// of the refusal, or nothing when the file may be loaded.
std::optional<ManifestLine> refuse_non_document(const std::filesystem::path& path, const std::string& relative);

// Draws an empty sheet once, so that workers forked afterwards find the
// fonts and the drawing libraries loaded.
void warm_up_drawing(const std::string& program);

// Converts one document into every format asked for. Never throws: a
// failure is the line's status, error number and message.
ManifestLine convert_document(const std::filesystem::path& path, const std::string& relative, const ConvertOptions& options);

}  // namespace tv::batch
