// The document as today's formats see it: paragraphs with their alignment
// and pitch, tables, page breaks, headers and footers with page numbers,
// footnotes and character styles. It is built from a loaded document the way
// the print formatter reads it (the same dot commands, header and footer
// tables and footnote file), so an export and the printout agree; every
// writer (ODT, DOCX, HTML, Markdown, text) works from this one model.
#pragma once

#include <array>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "shared/block/shared_block.hpp"

namespace tv {

// Character styles from the document's marks: underline (242 .. 243), raised
// (241 .. 241), lowered (246 .. 246) and bold (the driver's bold and shadow
// codes).
struct CharStyle {
    bool underline = false;
    bool raised = false;
    bool lowered = false;
    bool bold = false;
    bool operator==(const CharStyle&) const = default;
};

struct Inline {
    enum class Kind {
        Words,        // `text`, in UTF-8
        FootnoteRef,  // footnote `number`
        PageNumber,   // the page number of a header or footer ("#")
        PrinterCode,  // a printer code without a style: `text` is its glyph, `name` what it is
        IndexMark,    // an index or table entry ("/*"): `text` the entry
        LineBreak,    // a line end kept inside a paragraph (fixed pitch)
        SoftBreak,    // where one document line of a reflowed paragraph ends: `text` is
                      // the blank that joins the lines, or empty after a soft hyphen
    };
    Kind kind = Kind::Words;
    std::string text;
    CharStyle style;
    int number = 0;    // footnote number; the byte of a printer code
    std::string name;  // printer code: "bold on", "form feed", "printer code 230"
};
using Inlines = std::vector<Inline>;

enum class Align { Left, Centre, Right, Justify };

// One line of the document as it was typed: its left margin and the UTF-8
// text the plain-text export shows for it.
struct SourceLine {
    int margin = 1;
    int length = 60;
    std::string text;
};

struct Paragraph {
    Inlines content;
    Align align = Align::Justify;
    bool fixed_pitch = false;   // "/FJ", "/SP", "/SM": lines kept, a fixed-pitch face
    int spacing = 1;            // "/LS"
    bool keep_together = false; // between "/HC" and "/CH"
    int left_margin = 1;        // of its first line, in columns of 1/10 inch
    int line_length = 60;
    int columns = 0;            // "/CL n": set in n columns (0: none)
    int column_gap = 0;         // "/TB g"
    std::vector<SourceLine> lines;
};

struct TableRow {
    std::vector<Inlines> cells;
    SourceLine line;
};

struct Block {
    enum class Kind { Paragraph, Table, PageBreak, Comment };
    Kind kind = Kind::Paragraph;
    Paragraph paragraph;          // a paragraph; a table's layout (margins, alignment)
    std::vector<TableRow> rows;   // a table
    std::string comment;          // a comment line's text after "/."
};

// A header or footer line: the part before "\" at the left, the part after it
// at the right; without "\" only `left`.
struct PageLine {
    Inlines left, right;
    bool split = false;
    bool empty() const { return left.empty() && right.empty(); }
};

// Page size and margins in inches, from the format settings (10 columns and
// 6 lines to the inch).
struct PageSetup {
    double width = 8.5, height = 11;
    double top = 1, bottom = 1, left = 1, right = 1;
    double header = 0, footer = 0;  // the header and footer areas inside the margins
};

struct ExportDocument {
    std::string title;   // the document's name without folder
    std::string author;
    PageSetup page;
    int first_page_number = 1;
    int main_left_margin = 10, main_line_length = 60;
    // Header and footer lines 1..8 (index 0..7) of even (0) and odd (1) pages.
    std::array<std::array<PageLine, 2>, 8> headers, footers;
    std::vector<Block> blocks;
    // Footnote n: its paragraphs.
    std::map<int, std::vector<Inlines>> footnotes;
    // The plain-text export: one line per text line, margins as blanks.
    std::string plain_text;

    bool has_headers() const;
    bool has_footers() const;
    bool odd_even_differ() const;
};

// Comment lines ("/."): kept as comments in the formats that have them, or left out.
enum class CommentLines { Keep, Drop };

// Reads the lines of the footnote file a document names ("/FOOTNOTE [NAME]");
// nullopt when it cannot be read (the export goes on without footnotes).
using FootnoteReader = std::function<std::optional<std::vector<std::string>>(const Text& name)>;

// The model of the document in the block (lines 1 to `last_line`).
ExportDocument build_export_model(const SharedBlock& b, const FootnoteReader& footnotes,
                                  CommentLines comments = CommentLines::Keep);

// The document as UTF-8 text: one text line per document line, its left
// margin as leading blanks (margin N: N-1 blanks; an empty line stays empty),
// the paragraph mark and other control characters left out, a soft hyphen
// shown only where it ends a line, a fixed blank as a blank; dot-command,
// comment, page-marker and page-break lines left out unless kept.
enum class KeepCommands { No, Yes };
std::string document_as_text(const SharedBlock& b, KeepCommands keep);

// The whole text of some inlines (footnote references as their numbers).
std::string inline_text(const Inlines& content);

}  // namespace tv
