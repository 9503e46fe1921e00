// Bringing UTF-8 text and Markdown into a document file.
//
// Text: paragraphs separated by empty lines (re-wrapped to the margins), or
// one paragraph a line (each line as it stands, its leading blanks as its
// margin). Markdown: the Markdown this suite exports comes back line for
// line; headings are centred, emphasis underlined, strong emphasis bold,
// <sup>/<sub> raised and lowered, list items indented paragraphs, pipe
// tables rows with cell separators, fenced code fixed pitch, footnotes a
// footnote file beside the document. A paragraph whose lines all fit the
// line length keeps its lines; any other is re-wrapped whole.
//
// The input is read as a stream: one line (at most 64 KB of it; the rest of
// a longer line is wrapped on) and one paragraph at a time, and reading stops
// once the document's 1083 lines are full, so a huge input costs bounded
// memory.
#pragma once

#include <filesystem>
#include <istream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "shared/base/errors.hpp"
#include "shared/block/shared_block.hpp"

namespace tv {

enum class ParagraphRule { Blank, Line };

struct ImportOptions {
    ParagraphRule paragraphs = ParagraphRule::Blank;
    bool markdown = false;
    std::optional<int> left, length;  // default: the fresh document's 10 and 60
    bool strict = false;              // refuse characters code page 437 cannot hold
};

// A character replaced by a stand-in.
struct Replacement {
    char32_t code_point = 0;
    char stand_in = '?';
    long line = 0;
};

struct ImportReport {
    long replaced = 0;
    std::vector<Replacement> first;  // the first few, for the message
    long truncated_lines = 0;        // input left unread once the document was full
    int footnotes = 0;
};

struct ImportError : UserError {
    using UserError::UserError;
};

// "3 characters not in code page 437 replaced by ?: U+2603 line 4, ...".
std::string replacement_summary(const ImportReport& r);

// The engine: the document made from `in` into `b` (reset first), and the
// footnote file's block when the Markdown has footnotes (its name is given
// to the document's "/FOOTNOTE [NAME]" line). `source` names the input in
// messages.
ImportReport import_stream(std::istream& in, const std::string& source, const ImportOptions& o, SharedBlock& b,
                           SharedBlock* footnotes, const std::string& footnote_name);

// `torvale doc import IN --doc OUT`: IN ("-" standard input) into the
// document file OUT, and its footnote file (OUT's stem + ".FTN") when there
// are footnotes, written through the safe writer.
ImportReport import_file(const std::string& in, const std::filesystem::path& out, const ImportOptions& o);

}  // namespace tv
