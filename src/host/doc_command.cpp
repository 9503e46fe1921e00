/*
 * Loads, saves and prints documents for the command line, each held in a SharedBlock with its file
 * name resolved through the drive map. A regular file whose first bytes mark it as another kind is
 * refused before the loader sees it. A RunError from loading or saving is rethrown as a
 * DocumentFileError that names the file and keeps the error number. Showing a document loads it
 * into a fresh block and writes the fields, then the text lines; warnings have their own stream
 * and stay out of that output.
 */
#include "host/doc_command.hpp"

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "host/editor_defaults.hpp"
#include "host/messages.hpp"
#include "shared/base/cp437.hpp"
#include "shared/document_file.hpp"
#include "shared/base/errors.hpp"
#include "shared/base/escapes.hpp"
#include "shared/block/field_access.hpp"
#include "shared/base/safe_write.hpp"
#include "shared/base/chars.hpp"

namespace tv {
namespace fs = std::filesystem;

namespace {

// The detail goes between the name and the description, except when it is the name itself, which
// would then appear twice.
std::string problem(const std::string& name, const RunError& e) {
    std::string text = name + ": ";
    if (!e.detail.empty() && e.detail != name) text += e.detail + ": ";
    return text + describe_failure(e);
}

// What a file is by its first bytes, when it is a kind that is surely not a
// document file ("a PDF file"); "" otherwise.
std::string foreign_kind(const fs::path& path) {
    // Unbuffered: the eight bytes are all that is read, not a buffer's worth.
    std::ifstream in;
    // This has to come before open(), because the library may ignore a buffer change on a file
    // already open.
    in.rdbuf()->pubsetbuf(nullptr, 0);
    in.open(path, std::ios::binary);
    char head[8] = {};
    in.read(head, sizeof head);
    // A file shorter than eight bytes gives a shorter view, and one that cannot be opened an empty
    // one. Neither is an error here: no kind matches, and the loader gets to report the failure.
    const std::string_view h(head, static_cast<std::size_t>(in.gcount()));
    // "\x7f" and "ELF" are separate literals because E is a hex digit and would be read as part of
    // the escape.
    static const std::pair<std::string_view, const char*> kinds[] = {
        {"%PDF", "a PDF file"},           {"PK\x03\x04", "a ZIP archive (an ODT or DOCX document?)"},
        {"\x89PNG", "a PNG picture"},     {"\x7f" "ELF", "a program"},
        {"TVBLK1", "a block file"},       {"\xff\xd8\xff", "a JPEG picture"},
        {"{\\rtf", "an RTF document"},
    };
    for (const auto& [magic, kind] : kinds)
        if (h.substr(0, magic.size()) == magic) return kind;
    return {};
}

}  // namespace

// When counting stopped early, lines_in_file is just a lower bound, so a count of 900 is told as
// "more than 900". The caller supplies the noun in lines.
void warn_if_cut(std::ostream& warnings, const std::string& name, const LoadReport& report, const char* lines) {
    if (report.truncated() || !report.counted_all)
        warnings << "torvale: warning: " << name << " has " << (report.counted_all ? "" : "more than ") << report.lines_in_file << " "
                 << lines << "; only the first " << report.lines_loaded << " were loaded\n";
}

void load_document_option(SharedBlock& b, const DriveMap& drives, const std::string& name, std::ostream& warnings) {
    Files files(drives);
    // load_document is passed no name, so the block must carry it before the call. It stays set
    // when loading fails.
    b.source_name = name;
    std::error_code ec;
    // With the error code a missing file just fails the test below and is left to the loader to
    // report. The test also keeps pipes and devices from being opened for the check, which would
    // use up their first bytes.
    const fs::path path = resolve_for_reading(drives, name);
    if (fs::is_regular_file(path, ec))
        if (const std::string kind = foreign_kind(path); !kind.empty())
            throw DocumentFileError(name + ": not a document file (it is " + kind + ")");
    try {
        warn_if_cut(warnings, name, load_document(b, files), "text lines");
    } catch (const RunError& e) {
        // A file the reader cannot take at all is no document file.
        if (e.number == err::bad_argument) throw DocumentFileError(name + ": not a document file (" + e.detail + ")", e.number);
        throw DocumentFileError(problem(name, e), e.number);
    }
}

void save_document_option(const SharedBlock& b, const DriveMap& drives, const std::string& name) {
    try {
        // The whole document is formatted before any output starts, so a failure here leaves an
        // existing file as it was.
        const std::string bytes = format_document(b, name);
        if (name == "-") {  // standard output
            std::cout << bytes << std::flush;
            return;
        }
        write_file_safely(resolve_name(drives, name), bytes);
    } catch (const RunError& e) {
        throw DocumentFileError("cannot save " + problem(name, e), e.number);
    }
}

// Loading comes first, so a document that cannot be loaded throws before anything is written to
// out.
void show_document(const std::string& name, const DriveMap& drives, std::ostream& out, std::ostream& warnings, LineText text) {
    SharedBlock b = fresh_block();
    load_document_option(b, drives, name, warnings);
    const auto show = [&](const std::string& field) { out << field << "=" << get_field(b, field) << "\n"; };
    for (const char* f : {"doc_name", "last_line", "left_margin", "line_length", "line_spacing", "spacing_extra", "first_page_number",
                          "lines_per_page", "top_margin", "page_length", "print_type", "alternate_left_margin",
                          "alternate_line_length", "format_word1", "format_word4", "format_word5"})
        show(f);
    out << "format_values=";
    for (std::size_t k = 0; k < b.format_values.size(); ++k) out << (k ? "," : "") << b.format_values[k];
    out << "\n";
    for (const char* f : {"author", "text_setting2", "text_setting4", "text_setting5", "text_setting6", "text_setting7"}) show(f);
    // Header and footer texts are counted from 1 to 8, the group3 texts below from 0 to 9.
    for (int k = 1; k <= 8; ++k) show("header_texts[" + std::to_string(k) + "]");
    for (int k = 1; k <= 8; ++k) show("footer_texts[" + std::to_string(k) + "]");
    for (int k = 0; k < 10; ++k) show("group3_texts[" + std::to_string(k) + "]");
    show("ruler_tabs");
    show("ruler_line");
    // Entry 0 is shown by name because the text lines start at 1 and the loop below leaves it out.
    show("doc_lines[0]");
    for (int i = 1; i <= b.last_line; ++i) {
        const Text& line = b.doc_lines[static_cast<std::size_t>(i)];
        std::string shown;
        // The text is in code page 437, whose bytes from 0x80 up are not valid UTF-8 as they
        // stand; it is either converted or written with escapes.
        if (text == LineText::Utf8)
            shown = cp437_to_utf8(line);
        else
            shown = format_byte_escapes(line);
        out << "line " << i << " [" << b.attr(i, 0) << "," << b.attr(i, 1) << "," << b.attr(i, 2) << "] " << shown << "\n";
    }
}

}  // namespace tv
