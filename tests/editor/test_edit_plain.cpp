// Plain text files into the editor's block: UTF-8 through code page 437, and
// a file read as a stream, never held whole: the first 1083 lines kept, the
// rest counted within a bound, a document file left to the document reader.
#include <gtest/gtest.h>

#include <fcntl.h>

#include <filesystem>

#include "editor/editor.hpp"
#include "host/editor_defaults.hpp"
#include "support/run_names.hpp"

namespace tv::editor {
namespace {

namespace fs = std::filesystem;

// A plain text line through code page 437: each byte that is not part of a
// well-formed UTF-8 character reads as one "?", and is counted.
TEST(EditPlainText, BytesThatAreNoCharacterReadAsQuestionMarks) {
    const struct {
        std::string bytes, line;
        long unmappable;
    } cases[] = {
        {"caf\xC3\xA9 \xE2\x94\x80", "caf\x82 \xC4", 0},
        {"\xE2\x82\xAC" "5", "?5", 1},             // a character code page 437 lacks
        {"x\xE0\x81\x81y", "x???y", 3},             // an overlong "A"
        {"x\xC1\x81y", "x??y", 2},                   // an overlong "A" in two bytes
        {"x\xED\xA0\x80y", "x???y", 3},             // a surrogate
        {"x\xF4\x90\x80\x80y", "x????y", 4},        // past U+10FFFF
        {"x\x80y\xFF", "x?y?", 2},                  // stray bytes
        {"x\xE2\x94", "x??", 2},                     // cut off at the line's end
    };
    for (const auto& c : cases) {
        SharedBlock b = fresh_block();
        const OpenedFile f = load_plain_text(b, c.bytes + "\n");
        EXPECT_EQ(b.doc_lines[1], c.line) << c.line;
        EXPECT_EQ(f.unmappable, c.unmappable) << c.line;
    }
}

// What load_plain_text_file makes of the file `name` in `dir`.
struct Loaded {
    std::optional<OpenedFile> file;
    LoadReport report;
    SharedBlock block = fresh_block();
};
Loaded load_file(const ScratchDir& dir, const std::string& name) {
    Loaded l;
    const int fd = ::open((dir / name).c_str(), O_RDONLY | O_CLOEXEC);
    EXPECT_GE(fd, 0) << name;
    l.file = load_plain_text_file(l.block, fd, name, l.report);
    return l;
}

TEST(EditPlainFile, ReadAsAStreamTheBlocksLinesKeptTheRestCountedWithinTheBound) {
    ScratchDir dir;
    std::string short_lines;
    for (int i = 0; i < max_text_lines; ++i) short_lines += "x\n";
    const auto bound = static_cast<std::uintmax_t>(max_counted_bytes);
    // After the block is full: the whole file counted up to the bound, not past it.
    dir.write_sparse("AT.TXT", bound, short_lines);
    dir.write_sparse("PAST.TXT", bound + 1, short_lines);
    // One line far longer than a text: read over up to the bound past what is kept.
    dir.write_sparse("LONG.TXT", plain_line_bytes + bound);
    dir.write_sparse("LONGER.TXT", plain_line_bytes + bound + 1);
    const struct {
        const char* name;
        bool counted_all;
        long lines_in_file;
        int lines_loaded;
    } cases[] = {
        {"AT.TXT", true, max_text_lines + 1, max_text_lines},
        {"PAST.TXT", false, max_text_lines, max_text_lines},
        {"LONG.TXT", true, 1, 1},
        {"LONGER.TXT", false, 1, 1},
    };
    for (const auto& c : cases) {
        const Loaded l = load_file(dir, c.name);
        ASSERT_TRUE(l.file) << c.name;
        EXPECT_EQ(l.report.counted_all, c.counted_all) << c.name;
        EXPECT_EQ(l.report.lines_in_file, c.lines_in_file) << c.name;
        EXPECT_EQ(l.report.lines_loaded, c.lines_loaded) << c.name;
        EXPECT_EQ(l.block.last_line, c.lines_loaded) << c.name;
        const std::string first = c.lines_loaded == 1 ? std::string(max_text_length, ' ') : "x";
        EXPECT_EQ(l.block.doc_lines[1], first) << c.name;
    }
}

TEST(EditPlainFile, TheFileReadsAsItsBytesDo) {
    ScratchDir dir;
    std::string emoji;  // 40000 characters code page 437 lacks, more bytes than a line keeps
    for (int i = 0; i < 40000; ++i) emoji += "\xF0\x9F\x98\x80";
    std::string accents;  // 70000 of them, 140000 bytes: the first 32767 kept
    for (int i = 0; i < 70000; ++i) accents += "\xC3\xA9";
    const std::string texts[] = {
        "\xEF\xBB\xBFone\r\ntwo\r\n", "no line end", "a\n\nb\n", "caf\xC3\xA9\r\nx\xE0\x81\x81y\n", "\r", emoji + "\n" + accents,
    };
    for (const std::string& text : texts) {
        dir.write("T.TXT", text);
        const Loaded l = load_file(dir, "T.TXT");
        SharedBlock b = fresh_block();
        long lines = 0;
        const OpenedFile expected = load_plain_text(b, text, &lines);
        ASSERT_TRUE(l.file) << text.substr(0, 20);
        EXPECT_EQ(l.file->crlf, expected.crlf) << text.substr(0, 20);
        EXPECT_EQ(l.file->unmappable, expected.unmappable) << text.substr(0, 20);
        EXPECT_EQ(l.report.lines_in_file, lines) << text.substr(0, 20);
        ASSERT_EQ(l.block.last_line, b.last_line) << text.substr(0, 20);
        for (int i = 0; i <= b.last_line; ++i) EXPECT_EQ(l.block.doc_lines[static_cast<std::size_t>(i)], b.doc_lines[static_cast<std::size_t>(i)]) << i;
    }
    // The long lines: their first 32767 characters, and only those counted.
    EXPECT_EQ(load_file(dir, "T.TXT").block.doc_lines[2], std::string(max_text_length, '\x82'));
    dir.write("E.TXT", emoji);
    const Loaded e = load_file(dir, "E.TXT");
    EXPECT_EQ(e.block.doc_lines[1], std::string(max_text_length, '?'));
    EXPECT_EQ(e.file->unmappable, static_cast<long>(max_text_length));
}

TEST(EditPlainFile, DocumentsAndEmptyFilesAreLeftToTheDocumentReader) {
    ScratchDir dir;
    dir.write("D.TXT", "looks like text\r\nbut this line ends \xFE" "10\xFE" "60\xFE" "0\xFE\r\n");
    dir.write("E.TXT", "");
    for (const char* name : {"D.TXT", "E.TXT"}) {
        Loaded l = load_file(dir, name);
        EXPECT_FALSE(l.file) << name;
        EXPECT_TRUE(l.block.doc_lines[1].empty()) << name << ": the block is untouched";
    }
}

}  // namespace
}  // namespace tv::editor
