// Numbered files, the mapping of drive letters and old upper-case names, and
// the printer with its injected conditions.
#include <gtest/gtest.h>

#include "shared/dir_browser.hpp"
#include "shared/dir_listing.hpp"
#include "shared/base/errors.hpp"
#include "shared/io/files.hpp"
#include "shared/io/line_reader.hpp"
#include "shared/io/printer.hpp"
#include "support/run_error.hpp"
#include "support/run_torvale.hpp"
#include "support/document_files.hpp"

namespace tv {
namespace {

using testing::ScratchDir;

using testing::error_of;

// The three drives here map letters by position: A is the first entry, B the second, C the third.
// Folder b is never created, so a name on B: resolves without its folder existing, while
// letters\memo.doc has to be matched against the real upper-case names.
TEST(FileNames, DrivesFoldersAndCaseInsensitiveLookup) {
    ScratchDir dir;
    std::filesystem::create_directories(dir / "a" / "LETTERS");
    dir.write("a/LETTERS/MEMO.DOC", "x");
    DriveMap drives;
    drives.drives = {dir / "a", dir / "b", dir.path()};
    EXPECT_EQ(resolve_name(drives, "A:\\letters\\memo.doc"), dir / "a" / "LETTERS" / "MEMO.DOC");
    EXPECT_EQ(resolve_name(drives, "A:LETTERS\\Memo.Doc"), dir / "a" / "LETTERS" / "MEMO.DOC");
    EXPECT_EQ(resolve_name(drives, "B:NEW.DOC"), dir / "b" / "NEW.DOC");       // a new file keeps its name
    EXPECT_EQ(resolve_name(drives, "C:X.DOC  "), dir.path() / "X.DOC");       // field padding is not part of the name
    // Q would be the seventeenth entry of a list of three, so the letter has no drive behind it.
    EXPECT_EQ(error_of([&] { resolve_name(drives, "Q:X.DOC"); }), err::device_unavailable);
    // Each of these leaves no usable name: nothing at all, a drive with nothing after it,
    // wildcards, a control byte, or blanks alone, which count as padding.
    for (const char* bad : {"", "A:", "A*.DOC", "WHAT?.DOC", "a\x01.txt", "   "})
        EXPECT_EQ(error_of([&] { resolve_name(drives, bad); }), err::bad_file_name) << bad;
}

TEST(FileNames, ShortFormFromAListingOpensTheLongNamedFile) {
    ScratchDir dir;
    std::filesystem::create_directories(dir / "a");
    dir.write("a/Quarterly report.text", "q1");
    DriveMap drives;
    drives.drives = {dir / "a", dir.path(), dir.path()};
    const auto forms = listed_forms(dir / "a");
    // An ASSERT, because forms[0] below must exist.
    ASSERT_EQ(forms.size(), 1u);
    // The listing yields a shortened cell, and this turns it into a name that can be opened. The
    // test goes full circle: the short name has to lead back through the same drive map to
    // "Quarterly report.text".
    const std::string name = built_file_name(forms[0].cell, "A:", SharedBlock{});
    Files f(drives);
    f.open(1, name, FileMode::Input);
    EXPECT_EQ(f.read_line(1), "q1");
}

// Where a name is looked for when it is read: as written, in another case,
// then (a bare name only) in the data folder; a folder is never read as a
// file, in any mode.
TEST(FileNames, ReadingFindsTheFileOnceAndRefusesFolders) {
    ScratchDir dir;
    std::filesystem::create_directories(dir / "data");
    std::filesystem::create_directories(dir / "work" / "SUB");
    dir.write("data/HELP.QV", "from the data folder");
    dir.write("data/BOTH.DOC", "data copy");
    dir.write("work/BOTH.DOC", "work copy");
    dir.write("work/Mixed.Doc", "mixed case");
    DriveMap drives;
    drives.drives = {dir / "work", dir / "work", dir / "work"};
    drives.data_folder = dir / "data";
    struct Case {
        const char* name;
        std::filesystem::path found;
    };
    const Case cases[] = {
        {"A:BOTH.DOC", dir / "work" / "BOTH.DOC"},
        {"A:MIXED.DOC", dir / "work" / "Mixed.Doc"},
        {"A:SUB\\..\\BOTH.DOC", dir / "work" / "SUB" / ".." / "BOTH.DOC"},
        {"A:NEW.DOC", dir / "work" / "NEW.DOC"},  // with a drive letter the data folder is not looked at
    };
    for (const Case& c : cases) EXPECT_EQ(resolve_for_reading(drives, c.name), c.found) << c.name;

    Files f(drives);
    f.open(1, "A:mixed.doc", FileMode::Input);
    EXPECT_EQ(f.read_line(1), "mixed case");
    // A read alias wins over a file of that name that is there as written.
    dir.write("work/KEYS.QV", "the folder's own");
    dir.write("chosen.txt", "the alias");
    DriveMap aliased = drives;
    aliased.read_aliases = {{"A:KEYS.QV", dir / "chosen.txt"}};
    Files g(aliased);
    g.open(1, "a:keys.qv", FileMode::Input);
    EXPECT_EQ(g.read_line(1), "the alias");
    g.open(2, "A:KEYS.QV", FileMode::Input);
    EXPECT_EQ(g.read_line(2), "the alias");
    f.open(3, "A:KEYS.QV", FileMode::Input);
    EXPECT_EQ(f.read_line(3), "the folder's own");
    for (const FileMode mode : {FileMode::Input, FileMode::Records, FileMode::Output, FileMode::Append}) {
        try {
            f.open(2, "A:SUB", mode);
            ADD_FAILURE() << "a folder was opened";
        } catch (const RunError& e) {
            EXPECT_EQ(e.number, err::bad_file_name);
            EXPECT_NE(e.detail.find("is a folder"), std::string::npos) << e.detail;
        }
        EXPECT_FALSE(f.is_open(2));
    }
    EXPECT_EQ(error_of([&] { f.open(2, "A:GONE.DOC", FileMode::Input); }), err::file_not_found);
}

TEST(NumberedFiles, LinesItemsAndEnds) {
    ScratchDir dir;
    // Three kinds of line end in one file: CR LF, a bare LF, and none.
    dir.write("T.TXT", "one\r\ntwo\nthree");
    // The quotes protect the comma in the first item, the blanks around 42 are dropped, and a line
    // end closes an item just as a comma does.
    dir.write("D.DAT", "\"Smith, J\", 42 ,last\r\nnext\r\n");
    DriveMap drives;
    drives.drives = {dir.path(), dir.path(), dir.path()};
    Files f(drives);
    f.open(1, "C:t.txt", FileMode::Input);
    EXPECT_EQ(f.read_line(1), "one");
    EXPECT_EQ(f.read_line(1), "two");
    EXPECT_FALSE(f.at_end(1));
    EXPECT_EQ(f.read_line(1), "three");  // a last line without a line end is still a line
    EXPECT_TRUE(f.at_end(1));
    EXPECT_EQ(error_of([&] { f.read_line(1); }), err::input_past_end);
    // Reading to the end does not close number 1, so opening it again is refused.
    EXPECT_EQ(error_of([&] { f.open(1, "C:T.TXT", FileMode::Input); }), err::file_already_open);
    f.open(2, "C:D.DAT", FileMode::Input);
    EXPECT_EQ(f.read_item(2), "Smith, J");
    EXPECT_EQ(f.read_item(2), "42");
    EXPECT_EQ(f.read_item(2), "last");
    EXPECT_EQ(f.read_item(2), "next");
    f.close_all();
    EXPECT_EQ(error_of([&] { f.read_line(1); }), err::bad_file_number);
    EXPECT_EQ(error_of([&] { f.open(3, "C:MISSING.TXT", FileMode::Input); }), err::file_not_found);

    f.open(3, "C:OUT.TXT", FileMode::Output);
    f.write_line(3, "a");
    f.write(3, "b");
    // The close has to come before the read below, since output reaches its final name only then.
    // write_line adds CR LF, write adds nothing.
    f.close(3);
    EXPECT_EQ(dir.read("OUT.TXT"), "a\r\nb");
}

// Lines that end just before, on and after the reader's block boundary, a
// CR LF split across two blocks, a line of several blocks, and the longest
// line the reader takes against one byte more.
TEST(NumberedFiles, LinesAcrossBlockBoundariesComeOutWhole) {
    const std::size_t block = LineReader::buffer_size;
    struct Case {
        std::string name;
        std::vector<std::string> lines;
        std::string ending;
    };
    const std::vector<Case> cases = {
        {"LF on the boundary", {std::string(block - 1, 'a'), "b"}, "\n"},
        {"CR LF split", {std::string(block - 1, 'a'), "b"}, "\r\n"},
        {"line of three blocks", {"x", std::string(3 * block + 7, 'c'), "", "y"}, "\r\n"},
        {"longest line", {std::string(max_input_line, 'd'), "e"}, "\n"},
    };
    for (const auto& c : cases) {
        ScratchDir dir;
        std::string content;
        for (const auto& l : c.lines) content += l + c.ending;
        dir.write("L.TXT", content);
        Files f(DriveMap{{dir.path(), dir.path(), dir.path()}});
        f.open(1, "C:L.TXT", FileMode::Input);
        for (const auto& l : c.lines) EXPECT_EQ(f.read_line(1), l) << c.name;
        EXPECT_TRUE(f.at_end(1)) << c.name;
        EXPECT_EQ(f.bytes_read(1), static_cast<long long>(content.size())) << c.name;
    }
    ScratchDir dir;
    dir.write("L.TXT", std::string(max_input_line + 1, 'f') + "\r\n");
    dir.write("R.TXT", "last\r");
    Files f(DriveMap{{dir.path(), dir.path(), dir.path()}});
    f.open(1, "C:L.TXT", FileMode::Input);
    EXPECT_EQ(error_of([&] { f.read_line(1); }), err::out_of_string_space);
    f.open(2, "C:R.TXT", FileMode::Input);
    EXPECT_EQ(f.read_line(2), "last\r");  // a CR without its LF is a byte of the line
}

// Where a byte is in each line, as the reader answers it from its buffer,
// against line.find, asked for two bytes in turn (each answer forgets the
// other's): the byte seldom, first or last in a line, in a line across a
// block boundary and one of several blocks; and a look over the rest of a
// block that must be forgotten when the next block is read (a block that
// starts with a long line, the next one's lines looked at further in).
TEST(NumberedFiles, FindInALineAgreesWithTheLinesOwnFind) {
    const std::size_t block = LineReader::buffer_size;
    const std::string plain(70, 'p');
    std::vector<std::string> sparse;
    for (int i = 0; i < 4000; ++i) sparse.push_back(i % 997 == 5 ? plain + "\xFE" + std::to_string(i) : plain + std::to_string(i));
    std::vector<std::string> edges = {"\xFE" + plain, plain + "\xFE", "", std::string(block - 3, 'q') + "\xFE\x01",
                                      std::string(2 * block, 'r') + "\x01\xFE"};
    for (int i = 0; i < 20; ++i) edges.push_back("\xFE" + std::to_string(i) + "\xFE\x01" + plain);
    const std::vector<std::string> refill = {std::string(block - 10, 'a'), std::string(5000, 'b'), "x\xFE", plain + "\x01"};
    for (const auto& lines : {sparse, edges, refill}) {
        std::string content;
        for (const auto& l : lines) content += l + "\r\n";
        ScratchDir dir;
        dir.write("M.DOC", content);
        Files f(DriveMap{{dir.path(), dir.path(), dir.path()}});
        f.open(1, "C:M.DOC", FileMode::Input);
        Files::InputLines in = f.input_lines(1);
        std::string_view line;
        std::size_t n = 0;
        for (; in.next(line); ++n) {
            ASSERT_LT(n, lines.size());
            ASSERT_EQ(line, lines[n]);
            for (const char c : {'\xFE', '\x01', '\xFE'})
                EXPECT_EQ(in.find(line, c), line.find(c)) << "line " << n << " byte " << int(c);
        }
        EXPECT_EQ(n, lines.size());
    }
}

// A small file is read with a buffer of its size: what is added to it after
// it was opened, a line longer than that buffer among it, still comes out
// whole and in order.
TEST(NumberedFiles, ASmallFileThatGrowsAfterItsOpenReadsWhole) {
    ScratchDir dir;
    dir.write("G.TXT", "one\r\n");
    Files f(DriveMap{{dir.path(), dir.path(), dir.path()}});
    f.open(1, "C:G.TXT", FileMode::Input);
    const std::string longer(5000, 'g');
    dir.write("G.TXT", "one\r\ntwo\r\n" + longer + "\r\nend");
    EXPECT_EQ(f.read_line(1), "one");
    EXPECT_EQ(f.read_line(1), "two");
    EXPECT_EQ(f.read_line(1), longer);
    EXPECT_EQ(f.read_line(1), "end");
    EXPECT_TRUE(f.at_end(1));
}

TEST(NumberedFiles, FixedRecordsPastTheEndReadAsBlanks) {
    ScratchDir dir;
    // 110 bytes make one full record of 80 and a second of 30, which is filled up with 50 blanks.
    // Record 9 would start at byte 640, far past the end, and reads as blanks only.
    dir.write("R.QV", std::string(80, 'a') + std::string(30, 'b'));
    DriveMap drives;
    drives.drives = {dir.path(), dir.path(), dir.path()};
    Files f(drives);
    f.open(1, "C:R.QV", FileMode::Records, 80);
    EXPECT_EQ(f.read_record(1, 1), std::string(80, 'a'));
    EXPECT_EQ(f.read_record(1, 2), std::string(30, 'b') + std::string(50, ' '));
    EXPECT_EQ(f.read_record(1, 9), std::string(80, ' '));
    // Going back after a read past the end: an end-of-file state left on the stream would spoil
    // this record.
    EXPECT_EQ(f.read_record(1, 1), std::string(80, 'a'));
    // Records count from 1.
    EXPECT_EQ(error_of([&] { f.read_record(1, 0); }), err::bad_argument);
    EXPECT_EQ(error_of([&] { f.open(2, "C:NONE.QV", FileMode::Records, 80); }), err::file_not_found);
}

// Records read in order, backwards, skipping, across the stretches the file
// is read in and after its end all read the record asked for.
TEST(NumberedFiles, FixedRecordsInAnyOrder) {
    for (const int length : {16, 80, 100, 9000}) {
        ScratchDir dir;
        std::string bytes;
        for (const char c : std::string("abcdefghijklmnopqrstuvwxyz")) bytes += std::string(static_cast<std::size_t>(length), c);
        dir.write("R.QV", bytes + "!?");  // record 27 is two bytes long
        Files f(DriveMap{{dir.path(), dir.path(), dir.path()}});
        f.open(1, "C:R.QV", FileMode::Records, length);
        const long order[] = {1, 2, 3, 4, 3, 5, 26, 27, 28, 27, 1, 2, 12, 13, 14, 30, 2, 100, 99, 26};
        for (const long r : order) {
            const auto n = static_cast<std::size_t>(length);
            const std::string want = r <= 26 ? std::string(n, static_cast<char>('a' + r - 1))
                                     : r == 27 ? "!?" + std::string(n - 2, ' ')
                                               : std::string(n, ' ');
            ASSERT_EQ(f.read_record(1, r), want) << "length " << length << ", record " << r;
        }
    }
}

TEST(PrinterFaults, EachConditionStopsAtItsByte) {
    struct Case {
        const char* spec;
        int error;
    };
    const Case cases[] = {{"paper@5", err::out_of_paper}, {"timeout@0", err::device_timeout},
                          {"fault@3", err::device_fault}, {"offline@7", err::device_unavailable}};
    for (const Case& c : cases) {
        ScratchDir dir;
        const auto fault = parse_printer_fault(c.spec);
        ASSERT_TRUE(fault) << c.spec;
        const long at = fault->after_bytes;
        {
            Printer p((dir / "P.OUT").string(), fault);
            // Two sends show that the count runs on across calls. With offline@7 "abcd" and "efg"
            // get through and the error comes at "h"; with timeout@0 not even the first byte does.
            EXPECT_EQ(error_of([&] {
                          p.send("abcd");
                          p.send("efgh");
                      }),
                      c.error)
                << c.spec;
            EXPECT_EQ(p.bytes_sent(), at);
            p.finish();
        }
        // The bytes before the fault are kept: paper@5 leaves "abcde". The inner block ends the
        // printer's life before the file is read.
        EXPECT_EQ(dir.read("P.OUT"), std::string("abcdefgh").substr(0, static_cast<std::size_t>(at)));
    }
    // In order: no count, an unknown condition, an empty count, a negative one, and one with text
    // after it.
    for (const char* bad : {"paper", "jam@3", "paper@", "paper@-1", "paper@3x"})
        EXPECT_FALSE(parse_printer_fault(bad)) << bad;
}

TEST(Printer, CommandTargetGetsTheBytes) {
    ScratchDir dir;
    {
        Printer p("|cat > " + (dir / "piped").string(), std::nullopt);
        // The length is given because the text ends in a NUL: 11 letters and blanks, ESC and NUL
        // make 13 bytes, and without it the string would stop at 12.
        p.send(std::string("to the pipe\x1b\x00", 13));
        p.finish();
    }
    EXPECT_EQ(dir.read("piped"), std::string("to the pipe\x1b\x00", 13));
}

TEST(Printer, NothingSentCreatesNoFile) {
    ScratchDir dir;
    {
        Printer p((dir / "P.OUT").string(), std::nullopt);
        p.finish();
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "P.OUT"));
    // Construction must not fail even though the folder is missing; the target is opened at the
    // first byte sent, and the error comes from there.
    Printer bad((dir / "no" / "such" / "dir").string(), std::nullopt);
    EXPECT_EQ(error_of([&] { bad.send("x"); }), err::device_unavailable);
}

}  // namespace
}  // namespace tv
