// A print without dialogue: a document file loaded as the editor would, in
// its own folder (so the footnote file, linked files and insert files it
// names are found beside it), printed by a print formatter (request 2) into
// a capture file that stands in for the printer, and the bytes read back.
// `torvale print` and `torvale batch` both print this way.
#pragma once

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "preview/installed_printer.hpp"
#include "preview/profile.hpp"
#include "shared/base/errors.hpp"
#include "shared/block/shared_block.hpp"
#include "shared/runtime.hpp"

namespace tv {

// A document that could not be printed. `number` is the run-time error that
// ended the print (0 when it did not end on one); the message names the
// document.
struct PrintJobFailure : UserError {
    int number = 0;
    PrintJobFailure(const std::string& message, int n) : UserError(message), number(n) {}
};

enum class StreamInMemory { Yes, No };

struct PrintJob {
    std::string program = "propprint";  // the print formatter
    std::string shown_name;             // the document as messages name it; empty: its path
    SharedBlock start;                  // the block before the document is loaded
    std::vector<std::string> sets;      // block fields set after loading: NAME=VALUE
    MachineSettings settings;
    long printer_limit = 0;             // 0: the printer's default
    // The file that stands in for the printer; empty: a temporary of our own.
    std::filesystem::path capture;
    // Whether the bytes the printer received are read back into `stream`
    // (a caller that draws from the capture file itself says No).
    StreamInMemory stream = StreamInMemory::Yes;
};

struct PrintedDocument {
    SharedBlock loaded;  // the block as loaded, before the print ran
    std::string stream;  // the bytes the printer received (StreamInMemory::Yes)
    preview::InstalledPrinter installed;
};

// The profile a print without dialogue is drawn with when none is named:
// the formatter's printer.
const preview::Profile& default_print_profile(const std::string& program);

// Prints `doc` as described above. Throws PrintJobFailure (a print that
// failed or did not finish), DocumentFileError (a document that cannot be
// loaded) or FieldAccessError/EscapeError (a bad --set).
PrintedDocument print_without_dialogue(const std::filesystem::path& doc, PrintJob job, const preview::Profile& profile);

}  // namespace tv
