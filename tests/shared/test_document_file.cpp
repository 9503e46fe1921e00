// Document files: reading lines, attributes, setting groups and the format
// record; the file window's form of the reader; the ruler; and writing a
// document so that it reads back the same.
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "host/editor_defaults.hpp"
#include "shared/base/decimal.hpp"
#include "shared/document_file.hpp"
#include "shared/base/errors.hpp"
#include "shared/io/line_reader.hpp"
#include "shared/console/scripted_backend.hpp"
#include "support/run_torvale.hpp"
#include "support/document_files.hpp"

namespace tv {
namespace {

using testing::ScratchDir;

// Loads small files from a scratch folder with load_document and compares the resulting
// SharedBlock field by field, then goes the other way with format_document and save_document. The
// helpers build the bytes of a file: a text and three attributes, each closed by byte 254, then on
// the first line groups marked by the bytes 3 to 8 and a format record opened by 255. The load
// helper names the file in source_name before the call, as the reader takes it from there. The
// last test closes the circle: a saved document must load equal and save to the same bytes.
const std::string sep = "\xFE";  // 254

// A document line with its three attributes.
std::string line(const std::string& text, int lm, int ll, int free) {
    // The last separator counts too: a line with attributes needs four 254s, one after the text
    // and one after each number.
    return text + sep + std::to_string(lm) + sep + std::to_string(ll) + sep + std::to_string(free) + sep;
}

// A group of the first line: delimiter, fields, delimiter between and after.
std::string group(char delimiter, const std::vector<std::string>& fields) {
    // Delimiter 3 with the fields "a" and "b" gives \x03a\x03b\x03, so n fields take n + 1
    // delimiters and an empty field shows as two delimiters side by side.
    std::string out(1, delimiter);
    for (const auto& f : fields) out += f + delimiter;
    return out;
}

struct Loaded {
    // Starting from a fresh block lets a test tell the fields a file sets from those that keep
    // their reset value.
    SharedBlock block = fresh_block();
    LoadReport report;
};

Files files_in(const ScratchDir& dir) {
    DriveMap drives;
    // All three drives are the scratch folder, so a name starting with "C:" finds what dir.write
    // put there.
    drives.drives = {dir.path(), dir.path(), dir.path()};
    return Files(drives);
}

Loaded load(const std::string& name, const std::string& bytes, ReaderKind kind = ReaderKind::Standard) {
    ScratchDir dir;
    dir.write(name, bytes);
    Files files = files_in(dir);
    Loaded l;
    l.block.source_name = "C:" + name;
    l.report = load_document(l.block, files, kind);
    // The reader works through file number 1 and must have closed it on return. A load that throws
    // never gets here, so that case has its own check further down.
    EXPECT_FALSE(files.is_open(1));
    return l;
}

int load_error(const std::string& bytes, const std::string& name = "E.DOC") {
    // Only a RunError is turned into a number; 0 means the load went through, which lets one table
    // hold good and bad files.
    try {
        load(name, bytes);
    } catch (const RunError& e) {
        return e.number;
    }
    return 0;
}

// Lists the marks of a ruler as column=mark, counting columns from 1 and leaving out the dashes:
// "[" at index 9 and "]" at index 68 give "10=[ 69=] ".
std::string ruler_marks(const std::string& ruler) {
    std::string out;
    for (std::size_t i = 0; i < ruler.size(); ++i)
        if (ruler[i] != '-') out += std::to_string(i + 1) + "=" + ruler[i] + " ";
    return out;
}

TEST(DocumentReader, PlainTextFilesLoadWholeLinesAsAPlainDocument) {
    const Loaded l = load("NOTES.TXT", "first\r\n  second\nthird");
    const SharedBlock& b = l.block;
    EXPECT_EQ(b.last_line, 3);
    EXPECT_EQ(b.range_line, 3);
    EXPECT_EQ(b.doc_lines[1], "first");
    EXPECT_EQ(b.doc_lines[2], "  second");
    EXPECT_EQ(b.doc_lines[3], "third");  // a last line without a line end
    EXPECT_EQ(b.doc_lines[0], "");
    for (int i = 1; i <= 3; ++i) EXPECT_EQ((std::array{b.attr(i, 0), b.attr(i, 1), b.attr(i, 2)}), (std::array<int16_t, 3>{1, 255, 0}));
    // Entries past the last line do not get the plain 1, 255, 0; their attributes are 0.
    EXPECT_EQ(b.attr(4, 1), 0);
    // A file without a format record does not keep the reset layout: the top margin becomes 1 and
    // the first page number 0, where a fresh block has 6 and 1, and the active and alternate pairs
    // both become 1 and 255.
    EXPECT_EQ((std::array{b.left_margin, b.line_length, b.line_spacing, b.first_page_number, b.lines_per_page, b.top_margin,
                          b.page_length, b.active_left_margin, b.active_line_length, b.alternate_left_margin, b.alternate_line_length}),
              (std::array<int16_t, 11>{1, 255, 1, 0, 54, 1, 66, 1, 255, 1, 255}));
    EXPECT_EQ(b.doc_name, "C:NOTES.TXT");
    EXPECT_EQ(b.cursor_row, 1);
    EXPECT_EQ(ruler_marks(b.ruler_line), "1=[ ");
    EXPECT_EQ(l.report.lines_in_file, 3);
    EXPECT_FALSE(l.report.truncated());
}

TEST(DocumentReader, BasAndBatFilesKeepTheirSeparators) {
    // The name decides, not the content: with .BAS or .BAT in it, even with more letters after as
    // in X.BATCH, byte 254 is plain text.
    for (const char* name : {"RUN.BAT", "PROG.BAS", "X.BATCH"}) {
        const Loaded l = load(name, line("echo", 5, 20, 0) + "\r\n");
        EXPECT_EQ(l.block.doc_lines[1], line("echo", 5, 20, 0)) << name;
        // The margin is the plain 1 and not the 5 written in the line, because nothing was split
        // off.
        EXPECT_EQ(l.block.attr(1, 0), 1) << name;
    }
    EXPECT_EQ(load("run.bat", line("echo", 5, 20, 0)).block.doc_lines[1], "echo");  // the names are compared as written
}

TEST(DocumentReader, LinesAttributesGroupsAndFormatRecord) {
    std::string first = line("Title", 12, 50, 2);
    first += group(3, {"g0", "g1", "", "", "", "", "", "", "", "g9"});
    // Seventeen values fill entries 0 to 16. 99 lands in entry 4, and entries 5 to 16 each hold
    // their own index, so every column mark on the ruler below can be traced to its entry.
    first += group(4, {"1", "2", "3", "4", "99", "5", "6", "7", "8", "9", "10", "11", "12", "13", "14", "15", "16"});
    first += group(5, {"21", " 22", "23.5", "-24", "x"});
    // Groups 6 and 7 carry the footer and header texts 2 to 8. Text 1 of each comes from the
    // format record instead.
    first += group(6, {"f2", "f3", "f4", "f5", "f6", "f7", "f8"});
    first += group(7, {"h2", "h3", "h4", "h5", "h6", "h7", "h8\x80odd"});
    first += group(8, {"    I    I"});
    // After 255 come ten numbers and eight texts, each closed by ">". Behind the leading 2 the
    // numbers are left margin 12, line spacing 2, extra spacing 1, first page 5, lines per page
    // 50, line length 60, top margin 4, print type 1 and page length 70.
    first += "\xFF>2>12>2>1>5>50>60>4>1>70>head\x80odd>Ann>t2>foot>t4>t5>t6>t7>";
    const Loaded l = load("FULL.DOC", first + "\r\n" + line("", 12, 50, 0) + "ignored after the fourth 254\r\n");
    const SharedBlock& b = l.block;
    EXPECT_EQ(b.last_line, 2);
    EXPECT_EQ(b.doc_lines[1], "Title");
    EXPECT_EQ((std::array{b.attr(1, 0), b.attr(1, 1), b.attr(1, 2), b.attr(2, 0), b.attr(2, 1)}), (std::array<int16_t, 5>{12, 50, 2, 12, 50}));
    EXPECT_EQ(b.doc_lines[2], "");
    EXPECT_EQ(b.group3_texts[0], "g0");
    EXPECT_EQ(b.group3_texts[9], "g9");
    EXPECT_EQ(b.format_values[4], 99);
    EXPECT_EQ(b.format_values[16], 16);
    EXPECT_EQ((std::array{b.format_word1, b.alternate_left_margin, b.alternate_line_length, b.format_word4, b.format_word5}),
              (std::array<int16_t, 5>{21, 22, 24, -24, 0}));  // 23.5 rounds to 24; "x" reads 0
    EXPECT_EQ(b.footer_texts[2], "f2");
    EXPECT_EQ(b.footer_texts[8], "f8");
    EXPECT_EQ(b.header_texts[8], "h8\x80odd");
    EXPECT_EQ(b.ruler_tabs, "    I    I");
    // Entry 0 is no text line: it keeps the format record as read, without the 255 that opened it.
    EXPECT_EQ(b.doc_lines[0], ">2>12>2>1>5>50>60>4>1>70>head\x80odd>Ann>t2>foot>t4>t5>t6>t7>");
    EXPECT_EQ((std::array{b.left_margin, b.line_spacing, b.spacing_extra, b.first_page_number, b.lines_per_page, b.line_length,
                          b.top_margin, b.print_type, b.page_length}),
              (std::array<int16_t, 9>{12, 2, 1, 5, 50, 60, 4, 1, 70}));
    // The numbers are counted from 0 with the leading 2 as entry 0, which puts the page length,
    // the tenth, at 9.
    EXPECT_EQ(b.header_numbers[9], 70);
    EXPECT_EQ(b.header_texts[1], "head\x80odd");
    EXPECT_EQ(b.author, "Ann");
    EXPECT_EQ(b.text_setting2, "t2");
    EXPECT_EQ(b.footer_texts[1], "foot");
    EXPECT_EQ((std::array{b.text_setting4, b.text_setting5, b.text_setting6, b.text_setting7}), (std::array<Text, 4>{"t4", "t5", "t6", "t7"}));
    for (const auto& f : b.header_fields) EXPECT_EQ(f, " ");  // scratch, blanked after the parse
    // A non-empty record leaves the alternate pair at its group-5 values.
    EXPECT_EQ(b.active_left_margin, 12);
    // The active length follows the record's 60, not the 50 in the line's own attributes nor the
    // alternate length of 24.
    EXPECT_EQ(b.active_line_length, 60);
    // Column marks 5..10 (digits 1..6) and 11..16 (again 1..6).
    EXPECT_EQ(ruler_marks(b.ruler_line), "5=1 6=2 7=3 8=4 9=5 10=6 11=1 12=2 13=3 14=4 15=5 16=6 71=] ");  // 12 is drawn over the "["
}

// An attribute field is read as a decimal number rounded to a whole one,
// whether it is a few plain digits (the usual case) or anything else, short
// or longer than the few bytes looked at first.
TEST(DocumentReader, AttributeFieldsReadAsRoundedDecimals) {
    const std::vector<std::string> fields = {"7",   "0012", "9999", "10000", "32767", "0",    "0000", " 5",
                                             "5.5", "-3",   "+4",   "",      "2.49",  "1e3",  "12x",  "-0",
                                             "0000000000012", "   7.5000000"};
    for (const auto& f : fields) {
        // The field stands first and last with a plain 65 between, so a read that stops early or
        // runs on would also spoil its neighbours.
        const DocumentLine d = split_document_line("abc" + sep + f + sep + "65" + sep + f + sep, "a test line");
        // The expected number comes from the general reading rule itself, so a quicker path for
        // short digits may not differ from it: "5.5" must give 6, "2.49" must give 2 and an empty
        // field 0.
        EXPECT_EQ(d.attrs[0], whole_number(read_decimal(f))) << "[" << f << "]";
        EXPECT_EQ(d.attrs[2], whole_number(read_decimal(f))) << "[" << f << "]";
        EXPECT_EQ(d.attrs[1], 65);
        EXPECT_EQ(d.text, "abc");
    }
}

TEST(DocumentReader, GroupsInAnyOrderAndGroupsThatAreMissing) {
    const std::string g3 = group(3, {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"});
    const std::string g5 = group(5, {"1", "2", "3", "4", "5"});
    const std::string g8 = group(8, {"I  I"});
    const std::string record = "\xFF>1>10>";
    const Loaded a = load("A.DOC", line("x", 10, 60, 0) + g8 + g3 + g5 + record);
    const Loaded b = load("B.DOC", line("x", 10, 60, 0) + g3 + g5 + g8 + record);
    EXPECT_EQ(a.block.group3_texts, b.block.group3_texts);
    EXPECT_EQ(a.block.group3_texts[9], "j");
    EXPECT_EQ(a.block.format_word5, 5);
    EXPECT_EQ(a.block.ruler_tabs, "I  I");
    SharedBlock aa = a.block, bb = b.block;
    // The files have different names and the load copies the name into doc_name, so the names are
    // blanked in copies before the blocks are compared whole.
    aa.doc_name = bb.doc_name = aa.source_name = bb.source_name = "";
    EXPECT_EQ(aa, bb);
    // Groups 4, 6 and 7 are absent: those fields keep the reset values.
    EXPECT_EQ(a.block.format_values[0], fresh_block().format_values[0]);
    EXPECT_EQ(a.block.header_texts[2], "");
    // A group cut short sets the fields it has whole.
    const Loaded c = load("C.DOC", line("x", 10, 60, 0) + "\x03one\x03two\x03thr");
    EXPECT_EQ(c.block.group3_texts[0], "one");
    EXPECT_EQ(c.block.group3_texts[1], "two");
    // "thr" has no closing delimiter, so it is dropped and entry 2 stays empty.
    EXPECT_EQ(c.block.group3_texts[2], "");
}

TEST(DocumentReader, AShortFormatRecordSetsOnlyTheFieldsPresent) {
    const SharedBlock reset = fresh_block();
    const struct {
        // The first number of a record is not the margin: in ">3>15>2>" the left margin is 15 and
        // the line spacing 2.
        const char* record;
        int left_margin, line_spacing, spacing_extra;
    } cases[] = {
        {">3>15>2>", 15, 2, reset.spacing_extra},
        {">3>15>", 15, reset.line_spacing, reset.spacing_extra},
        {">3>15>2", 15, reset.line_spacing, reset.spacing_extra},  // "2" lacks its closing ">"
        {"junk", reset.left_margin, reset.line_spacing, reset.spacing_extra},
        {">", reset.left_margin, reset.line_spacing, reset.spacing_extra},
    };
    for (const auto& c : cases) {
        // The line's own 7 and 30 differ from the reset's 10 and 60, so a margin or length taken
        // from the wrong place would show.
        const SharedBlock b = load("S.DOC", line("x", 7, 30, 0) + "\xFF" + c.record).block;
        EXPECT_EQ(b.left_margin, c.left_margin) << c.record;
        EXPECT_EQ(b.line_spacing, c.line_spacing) << c.record;
        EXPECT_EQ(b.spacing_extra, c.spacing_extra) << c.record;
        EXPECT_EQ(b.line_length, reset.line_length) << c.record;
        EXPECT_EQ(b.page_length, reset.page_length) << c.record;
        EXPECT_EQ(b.attr(1, 0), 7) << c.record;  // the lines keep their own attributes
    }
}

TEST(DocumentReader, RulerMarks) {
    const struct {
        // The "]" belongs at left_margin + line_length - 1, so 10 and 60 put it at column 69. With
        // 1 and 255 that would be column 255, where none is drawn, while 1 and 254 still get
        // theirs at 254.
        int left_margin, line_length;
        std::vector<std::pair<int, int>> marks;  // format_values entry, column
        const char* expected;
    } cases[] = {
        {10, 60, {}, "10=[ 69=] "},
        {1, 255, {}, "1=[ "},
        {1, 254, {}, "1=[ 254=] "},
        // Entry 16 (digit 6 of the second set) is not drawn over the "]".
        {10, 60, {{5, 15}, {11, 20}, {16, 69}, {10, 69}}, "10=[ 15=1 20=1 69=6 "},
        {0, 300, {{7, 256}, {8, -1}}, ""},  // columns outside the ruler are left out
    };
    for (const auto& c : cases) {
        SharedBlock b = fresh_block();
        b.left_margin = static_cast<int16_t>(c.left_margin);
        b.line_length = static_cast<int16_t>(c.line_length);
        // Entries 5 to 10 draw the digits 1 to 6 and entries 11 to 16 draw them again, so entry 5
        // at column 15 and entry 11 at column 20 both show a 1. The 6 at column 69 comes from
        // entry 10, which does replace the "]".
        for (auto [entry, column] : c.marks) b.format_values[static_cast<std::size_t>(entry)] = static_cast<int16_t>(column);
        rebuild_ruler(b);
        EXPECT_EQ(ruler_marks(b.ruler_line), c.expected) << c.left_margin << "," << c.line_length;
        // The width is fixed, even in the last case, where margin 0 and length 300 put both
        // brackets outside the ruler.
        EXPECT_EQ(b.ruler_line.size(), 255u);
    }
}

TEST(DocumentReader, WhatCannotBeReadIsARunTimeError) {
    const struct {
        // Some literals below are cut in two, as in "text\xFE" "1\xFE", because a hex escape
        // swallows every hex digit after it and would take the 1 as part of the byte.
        std::string bytes;
        // Numbers must fit 16 bits, so the attribute 40000 and the record's 99999 overflow. A text
        // of 32767 bytes loads although its attributes make the line in the file longer than that,
        // while 40000 bytes of text do not.
        int error;
    } cases[] = {
        {"text\xFE", err::bad_argument},
        {"text\xFE" "1\xFE", err::bad_argument},
        {"ok\r\ntext\xFE" "1\xFE" "2\xFE", err::bad_argument},  // fewer than four 254s, on any line
        {line("ok", 1, 2, 3), 0},
        {line("x", 40000, 1, 1), err::overflow},
        {line("x", 1, 1, 1) + "\xFF>1>99999>", err::overflow},
        {"\x05" + line("x", 1, 1, 1), 0},  // before the first 254 a delimiter is text
        {std::string(40000, 'a'), err::out_of_string_space},
        {line(std::string(32767, 'a'), 1, 1, 1), 0},
    };
    for (const auto& c : cases) EXPECT_EQ(load_error(c.bytes), c.error) << c.bytes.substr(0, 40);
    // An empty file is no error.
    EXPECT_EQ(load_error("", "NONE.DOC"), 0);
}

TEST(DocumentReader, AFileThatCannotBeOpenedLeavesTheDocumentAlone) {
    ScratchDir dir;
    Files files = files_in(dir);
    SharedBlock b = fresh_block();
    b.doc_lines[1] = "keep me";
    b.source_name = "MISSING.DOC";
    // The whole block is compared afterwards, so a reset done before the file is known to open
    // would be noticed.
    const SharedBlock before = b;
    try {
        load_document(b, files);
        ADD_FAILURE();
    } catch (const RunError& e) {
        EXPECT_EQ(e.number, err::file_not_found);
    }
    EXPECT_EQ(b, before);
    // After a failure in the middle, file 1 is closed again.
    dir.write("BAD.DOC", "one\r\nbad\xFE\r\n");
    b.source_name = "C:BAD.DOC";
    EXPECT_THROW(load_document(b, files), RunError);
    EXPECT_FALSE(files.is_open(1));
    // A failure after the open is not rolled back: the lines read so far stay in the block, so a
    // caller cannot count on still having the old document.
    EXPECT_EQ(b.doc_lines[1], "one");
    EXPECT_EQ(b.range_line, 2);  // the line that failed was read and counted
}

TEST(DocumentReader, MoreThan1083LinesLoadsTheFirst1083) {
    std::string bytes;
    for (int i = 1; i <= 5000; ++i) bytes += "line " + std::to_string(i) + (i == 3000 ? "\xFE" : "") + "\r\n";
    const Loaded l = load("BIG.TXT", bytes);
    EXPECT_EQ(l.block.last_line, 1083);
    EXPECT_EQ(l.block.range_line, 1083);
    EXPECT_EQ(l.block.doc_lines[1083], "line 1083");
    // The report counts the whole file while the block stops at its limit, which is how a caller
    // can tell that 3917 lines were left out.
    EXPECT_EQ(l.report.lines_in_file, 5000);
    EXPECT_EQ(l.report.lines_loaded, 1083);
    EXPECT_TRUE(l.report.truncated());  // line 3000's lone 254 is never read as attributes
}

// One block takes document after document (as a job over a list of files
// does): each load gives exactly its file's lines, whatever the lines of the
// document before were, longer or shorter, with or without attributes, and
// also for a file that takes several fills of the read buffer.
TEST(DocumentReader, DocumentsLoadedOneAfterAnotherIntoOneBlock) {
    std::string many;  // lines of a few hundred bytes, past the read buffer in all
    for (int i = 1; i <= 1083; ++i) many += std::string(static_cast<std::size_t>(100 + (i * 37) % 300), static_cast<char>('a' + i % 26)) + "\r\n";
    std::string marked;  // the same with attributes
    for (int i = 1; i <= 1083; ++i)
        marked += line(std::string(static_cast<std::size_t>((i * 53) % 400), static_cast<char>('A' + i % 26)), 1 + i % 9, 60 + i % 7, i % 3) + "\r\n";
    // Should the buffer ever grow past these files, the loads would no longer need a second fill,
    // so the test stops here and does not pass without having tried it.
    ASSERT_GT(many.size(), LineReader::buffer_size);
    ASSERT_GT(marked.size(), LineReader::buffer_size);
    // The order matters: a short file follows longer ones, and a file without attributes follows
    // one with them, so anything left over from the document before would show.
    const std::vector<std::pair<std::string, std::string>> files = {
        {"SHORT.TXT", "ab\r\ncd\r\n"},
        {"LONG.TXT", std::string(70, 'x') + "\r\n" + std::string(200, 'y') + "\r\nz\r\n"},
        {"ATTR.DOC", line("first", 5, 60, 0) + "\r\n" + line(std::string(90, 'q'), 10, 65, 2) + "\r\n"},
        {"SHORT.TXT", "ab\r\ncd\r\n"},
        {"MANY.TXT", many},
        {"MARKED.DOC", marked},
        {"LONG.TXT", std::string(70, 'x') + "\r\n" + std::string(200, 'y') + "\r\nz\r\n"},
    };
    ScratchDir dir;
    for (const auto& [name, bytes] : files) dir.write(name, bytes);
    Files f = files_in(dir);
    SharedBlock b = fresh_block();
    for (const auto& [name, bytes] : files) {
        // The load into a fresh block is the reference for the load into the reused block b. It is
        // first checked itself against the lines cut straight from the bytes.
        const Loaded alone = load(name, bytes);
        // The texts, as the file's lines taken apart one by one give them
        // (without a format record every line then gets the plain attributes).
        int n = 0;
        // n counts from 0 while the text lines start at entry 1, and after the loop it is the
        // number of lines. Each file here ends in a line end, so the find cannot miss and end + 2
        // is the start of the next line.
        for (std::size_t at = 0; at < bytes.size(); ++n) {
            const std::size_t end = bytes.find("\r\n", at);
            const DocumentLine expected = split_document_line(std::string_view(bytes).substr(at, end - at), "line");
            ASSERT_EQ(alone.block.doc_lines[static_cast<std::size_t>(n + 1)], expected.text) << name << " line " << n + 1;
            at = end + 2;
        }
        ASSERT_EQ(alone.block.last_line, n) << name;
        b.source_name = "C:" + name;
        load_document(b, f, ReaderKind::Standard);
        ASSERT_EQ(b.last_line, alone.block.last_line) << name;
        // All entries are compared, also entry 0 and those after the last line, since that is
        // where remains of a longer document would sit.
        for (int i = 0; i < doc_line_count; ++i) {
            ASSERT_EQ(b.doc_lines[static_cast<std::size_t>(i)], alone.block.doc_lines[static_cast<std::size_t>(i)]) << name << " line " << i;
            for (int j = 0; j < 3; ++j) ASSERT_EQ(b.attr(i, j), alone.block.attr(i, j)) << name << " line " << i;
        }
    }
}

TEST(DocumentReader, TheFileWindowsForm) {
    ScratchDir dir;
    dir.write("ENV.QV", "plain\r\n");
    Machine m(fresh_block(), std::make_unique<ScriptedBackend>(), std::make_unique<Printer>(), MachineSettings{}, nullptr);
    m.files = files_in(dir);
    // In this form the reset empties entry 1080 but does not touch 1081, so one marked line on
    // each side pins the edge.
    m.block.doc_lines[1081] = "left alone";
    m.block.attr(1081, 0) = 9;
    m.block.doc_lines[1080] = "emptied";
    // Must come back as 54, which shows that the layout was reset although the file has no format
    // record.
    m.block.lines_per_page = 40;
    m.block.source_name = "C:ENV.QV";
    m.console.locate(23, 1);
    // The overload that takes a Machine also works on the screen. The old text is put here to show
    // that its first cell is blank after the load.
    m.console.write("old row 23");
    load_document(m, ReaderKind::FileWindow);
    const SharedBlock& b = m.block;
    EXPECT_EQ(b.doc_lines[1081], "left alone");
    EXPECT_EQ(b.attr(1081, 0), 9);
    EXPECT_EQ(b.doc_lines[1080], "");
    EXPECT_EQ(b.doc_lines[1], "plain");
    // An empty record sets only the margin and the length; the line keeps the reset's attributes.
    EXPECT_EQ(b.left_margin, 1);
    EXPECT_EQ(b.line_length, 255);
    EXPECT_EQ(b.lines_per_page, 54);
    EXPECT_EQ(b.top_margin, 6);
    EXPECT_EQ(b.first_page_number, 1);
    EXPECT_EQ(b.attr(1, 0), 10);
    EXPECT_EQ(b.attr(1, 1), 65);
    EXPECT_EQ(m.console.cell_char(23, 1), ' ');
    EXPECT_EQ(b.doc_name, "C:ENV.QV");

    SharedBlock r = fresh_block();
    reset_document(r, ReaderKind::FileWindow);
    // The reset alone gives a length of 65. In the load above the empty record then raised
    // line_length to 255, while the line kept its 65.
    EXPECT_EQ(r.line_length, 65);
    EXPECT_EQ(r.attr(1, 1), 65);
    EXPECT_EQ(r.active_line_length, 65);
}

// ---- Writing -----------------------------------------------------------------

TEST(DocumentWriter, WritesTheFormatTheReaderReads) {
    SharedBlock b = fresh_block();
    b.last_line = 2;
    b.doc_lines[1] = "Hello";
    // The carriage return is part of the text. The file then holds "a\r\r\n", and only the last
    // two bytes may be taken as the line end.
    b.doc_lines[2] = "a\r";
    b.attr(2, 0) = -3;
    b.ruler_tabs = "I";
    b.author = "Ann";
    // The number groups 4 and 5 come first, then the text groups 3, 6, 7 and 8, and the record
    // last. The record opens with last_line, here 2, then the margin 10; the lone 1 near its end
    // is the fresh block's text_setting6.
    const std::string expected = line("Hello", 10, 60, 0) + group(4, std::vector<std::string>(17, "0")) +
                                 group(5, {"0", "10", "60", "0", "0"}) + group(3, std::vector<std::string>(10, "")) +
                                 group(6, std::vector<std::string>(7, "")) + group(7, std::vector<std::string>(7, "")) +
                                 group(8, {"I"}) + "\xFF>2>10>1>0>1>54>60>6>0>66>>Ann>>>>>1>>\r\n" + line("a\r", -3, 0, 0) + "\r\n";
    EXPECT_EQ(format_document(b, "OUT.DOC"), expected);
    // A plain name gets the texts alone, which read back whole.
    EXPECT_EQ(format_document(b, "GO.BAT"), "Hello\r\na\r\r\n");
    ScratchDir dir;
    Files files = files_in(dir);
    save_document(files, 3, "C:GO.BAT", b);
    SharedBlock back = fresh_block();
    back.source_name = "C:GO.BAT";
    load_document(back, files);
    EXPECT_EQ(back.doc_lines[2], "a\r");
    EXPECT_EQ(back.last_line, 2);
    // A text group that holds another group's delimiter is written after that group.
    b.group3_texts[0] = "\x06\x08";
    // Group 3 now holds the bytes 6 and 8, and group 8 holds 7. That forces 7 before 8 and both 6
    // and 8 before 3, so the usual order starting with 3 no longer works.
    b.ruler_tabs = "\x07";
    const std::string bytes = format_document(b, "OUT.DOC");
    EXPECT_LT(bytes.find(group(6, std::vector<std::string>(7, ""))), bytes.find("\x03\x06"));
    EXPECT_LT(bytes.find(group(7, std::vector<std::string>(7, ""))), bytes.find("\x08\x07\x08"));
}

TEST(DocumentWriter, RefusesWhatTheFormatCannotCarry) {
    // Each byte refused here would end or open something on reading back: 254 ends a text, a line
    // feed the line, ">" a field of the record and 3 a field of group 3, while 255 opens the
    // record.
    const struct {
        const char* field;
        std::function<void(SharedBlock&)> set;
    } cases[] = {
        {"doc_lines[1]", [](SharedBlock& b) { b.doc_lines[1] = "a\xFE"; }},
        {"doc_lines[1]", [](SharedBlock& b) { b.doc_lines[1] = "a\nb"; }},
        {"author", [](SharedBlock& b) { b.author = "a>b"; }},
        {"header_texts[1]", [](SharedBlock& b) { b.header_texts[1] = "\n"; }},
        {"group3_texts[4]", [](SharedBlock& b) { b.group3_texts[4] = "\x03"; }},
        {"footer_texts[3]", [](SharedBlock& b) { b.footer_texts[3] = "\xFF"; }},
        // Each group's texts hold the other's delimiter: no order reads back.
        {"group3_texts[0]", [](SharedBlock& b) { b.group3_texts[0] = "\x06"; b.footer_texts[2] = "\x03"; }},
    };
    for (const auto& c : cases) {
        SharedBlock b = fresh_block();
        c.set(b);
        try {
            format_document(b, "X.DOC");
            ADD_FAILURE() << c.field;
        } catch (const RunError& e) {
            EXPECT_EQ(e.number, err::bad_argument);
            // The detail has to name the field that cannot be written, not just report the
            // failure.
            EXPECT_NE(e.detail.find(c.field), std::string::npos) << e.detail;
        }
    }
    SharedBlock b = fresh_block();
    b.doc_lines[1] = "a\xFE";
    EXPECT_EQ(format_document(b, "X.BAT"), "a\xFE\r\n");  // a plain file takes 254 as text
}

// The document fields a load sets, for comparing a saved and reloaded block.
void expect_same_document(const SharedBlock& want, const SharedBlock& got, const std::string& where) {
    EXPECT_EQ(got.last_line, want.last_line) << where;
    // Walks the full range and not only the saved lines, because entries after last_line must come
    // back empty with attributes 0.
    for (int i = 1; i <= max_text_lines; ++i) {
        ASSERT_EQ(got.doc_lines[static_cast<std::size_t>(i)], i <= want.last_line ? want.doc_lines[static_cast<std::size_t>(i)] : "")
            << where << " line " << i;
        for (int j = 0; j < 3; ++j) ASSERT_EQ(got.attr(i, j), i <= want.last_line ? want.attr(i, j) : 0) << where << " line " << i;
    }
    EXPECT_EQ((std::array{got.left_margin, got.line_spacing, got.spacing_extra, got.first_page_number, got.lines_per_page,
                          got.line_length, got.top_margin, got.print_type, got.page_length, got.format_word1,
                          got.alternate_left_margin, got.alternate_line_length, got.format_word4, got.format_word5}),
              (std::array{want.left_margin, want.line_spacing, want.spacing_extra, want.first_page_number, want.lines_per_page,
                          want.line_length, want.top_margin, want.print_type, want.page_length, want.format_word1,
                          want.alternate_left_margin, want.alternate_line_length, want.format_word4, want.format_word5}))
        << where;
    EXPECT_EQ(got.format_values, want.format_values) << where;
    EXPECT_EQ(got.group3_texts, want.group3_texts) << where;
    // Entry 0 is left out because the file has no place for it: text 1 travels in the record and
    // texts 2 to 8 in the groups.
    for (int k = 1; k <= 8; ++k) {
        EXPECT_EQ(got.header_texts[static_cast<std::size_t>(k)], want.header_texts[static_cast<std::size_t>(k)]) << where << k;
        EXPECT_EQ(got.footer_texts[static_cast<std::size_t>(k)], want.footer_texts[static_cast<std::size_t>(k)]) << where << k;
    }
    EXPECT_EQ((std::array{got.author, got.text_setting2, got.text_setting4, got.text_setting5, got.text_setting6, got.text_setting7,
                          got.ruler_tabs}),
              (std::array{want.author, want.text_setting2, want.text_setting4, want.text_setting5, want.text_setting6,
                          want.text_setting7, want.ruler_tabs}))
        << where;
    // The active pair is not written to the file. The load takes it from the record, so it is
    // compared with the saved margin and length and not with the saved active pair.
    EXPECT_EQ(got.active_left_margin, want.left_margin) << where;
    EXPECT_EQ(got.active_line_length, want.line_length) << where;
}

// Random documents with every byte the format allows in each kind of text:
// saving and loading gives the same document back, and saving that again
// gives the same bytes.
TEST(DocumentWriter, SaveAndLoadGiveTheSameDocumentBack) {
    // The seed fixes the generator's raw numbers, but how distributions and shuffle use them is
    // left to the standard library, so the documents may differ between platforms.
    std::mt19937 rng(20240611);
    const auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    const auto text = [&](const std::string& forbidden, int max_len) {
        std::string t;
        for (int n = pick(0, max_len); n > 0; --n) {
            char c;
            // Draws again until the byte is allowed, which ends only because forbidden never holds
            // all 256 values; here it has six at the most.
            do c = static_cast<char>(pick(0, 255));
            while (forbidden.find(c) != std::string::npos);
            t += c;
        }
        return t;
    };
    // One number in four comes from the whole 16-bit range. The others stay between -5 and 300, so
    // many marks and margins fall on the ruler's 255 columns and some just outside.
    const auto number = [&] { return static_cast<int16_t>(pick(0, 3) == 0 ? pick(-32768, 32767) : pick(-5, 300)); };
    ScratchDir dir;
    Files files = files_in(dir);
    std::string seen_bytes(256, '\0');
    for (int round = 0; round < 60; ++round) {
        SharedBlock b = fresh_block();
        // The first two rounds pin the extremes, a single line and a full document; the others
        // take a random size.
        b.last_line = static_cast<int16_t>(round == 0 ? 1 : round == 1 ? max_text_lines : pick(1, 40));
        for (int i = 1; i <= b.last_line; ++i) {
            // Line texts may hold 255 and the group delimiters, since those mean something only
            // after the attributes. 254 is barred because it would end the text.
            b.doc_lines[static_cast<std::size_t>(i)] = text(std::string("\n\xFE", 2), i == 1 ? 300 : 60);
            for (int j = 0; j < 3; ++j) b.attr(i, j) = number();
        }
        for (auto* v : {&b.left_margin, &b.line_spacing, &b.spacing_extra, &b.first_page_number, &b.lines_per_page, &b.line_length,
                        &b.top_margin, &b.print_type, &b.page_length, &b.format_word1, &b.alternate_left_margin,
                        &b.alternate_line_length, &b.format_word4, &b.format_word5})
            *v = number();
        for (auto& v : b.format_values) v = number();
        // The text groups in a random order; each may hold the delimiters of the groups before it.
        std::vector<char> order = {3, 6, 7, 8};
        std::shuffle(order.begin(), order.end(), rng);
        // Bars all four text delimiters at the start. 4 and 5 stay allowed, because the number
        // groups are written ahead of the texts.
        std::string forbidden = std::string("\n\xFF", 2) + order[0] + order[1] + order[2] + order[3];
        for (char g : order) {
            std::vector<Text*> texts;
            if (g == 3) for (auto& t : b.group3_texts) texts.push_back(&t);
            if (g == 6) for (int k = 2; k <= 8; ++k) texts.push_back(&b.footer_texts[static_cast<std::size_t>(k)]);
            if (g == 7) for (int k = 2; k <= 8; ++k) texts.push_back(&b.header_texts[static_cast<std::size_t>(k)]);
            if (g == 8) texts.push_back(&b.ruler_tabs);
            for (Text* t : texts) *t = text(forbidden, 20);
            // A filled group frees its delimiter for the groups after it. With the order 7, 3, 8,
            // 6, group 7 holds none of the four, 3 may hold 7, and 8 may hold 7 and 3. No two
            // groups can hold each other's delimiter, so the writer can find an order that works.
            forbidden.erase(forbidden.find(g), 1);
        }
        // These texts go into the record, which ends the line, so even 254, 255 and the group
        // delimiters can stand in them; only the line feed and ">" cannot.
        for (Text* t : {&b.header_texts[1], &b.author, &b.text_setting2, &b.footer_texts[1], &b.text_setting4, &b.text_setting5,
                        &b.text_setting6, &b.text_setting7})
            *t = text("\n>", 20);
        // The load builds its ruler from the margins and marks, so the same must be done here
        // before the two rulers can be compared.
        rebuild_ruler(b);
        for (const auto& t : text_slots(b))
            for (const char c : *t) seen_bytes[static_cast<unsigned char>(c)] = 1;

        save_document(files, 2, "C:ROUND.DOC", b);
        SharedBlock loaded = fresh_block();
        loaded.source_name = "C:ROUND.DOC";
        load_document(loaded, files);
        expect_same_document(b, loaded, "round " + std::to_string(round));
        EXPECT_EQ(loaded.ruler_line, b.ruler_line);
        const std::string first = dir.read("ROUND.DOC");
        // Saves the loaded block over the same file. Equal bytes show that the groups are put in
        // the same order again, whatever order the texts were made in.
        save_document(files, 2, "C:ROUND.DOC", loaded);
        EXPECT_EQ(dir.read("ROUND.DOC"), first) << round;
        // A failed ASSERT leaves only expect_same_document and not this test, so the loop has to
        // look for failures itself to stop at the first bad round.
        if (::testing::Test::HasFailure()) break;
    }
    // Every byte value took part except the line feed, which no text can carry.
    std::string all(256, '\1');
    // Among the texts filled here, 254 can come only from the groups and the record, since the
    // lines bar it.
    all['\n'] = '\0';
    EXPECT_EQ(seen_bytes, all);
}

}  // namespace
}  // namespace tv
