// `torvale doc import` and the refusals of `doc export`, run as the user runs them.
#include <gtest/gtest.h>

#include <filesystem>

#include "host/editor_defaults.hpp"
#include "shared/document_file.hpp"
#include "support/run_torvale.hpp"

namespace tv {
namespace {

namespace fs = std::filesystem;
using testing::run_torvale;
using testing::ScratchDir;

// The lines of a document file as "margin,length|text" (texts with byte escapes as doc show writes them).
std::vector<std::string> lines_of(const ScratchDir& dir, const std::string& name) {
    const auto r = run_torvale(dir, {"doc", "show", name});
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<std::string> out;
    std::size_t at = 0;
    while ((at = r.out.find("\nline ", at)) != std::string::npos) {
        const auto open = r.out.find('[', at), close = r.out.find(']', at), end = r.out.find('\n', at + 1);
        const std::string attrs = r.out.substr(open + 1, close - open - 1);
        out.push_back(attrs.substr(0, attrs.rfind(',')) + "|" + r.out.substr(close + 2, end - close - 2));
        at = end;
    }
    return out;
}

TEST(DocImport, TextParagraphsAreWrappedToTheMarginsAndLinesKeptWhenAsked) {
    ScratchDir dir;
    dir.write("IN.TXT", "One two three four five six seven\neight nine.\n\nCaf\xC3\xA9 au lait.\n");
    auto r = run_torvale(dir, {"doc", "import", "IN.TXT", "--doc", "A.DOC", "--left", "5", "--length", "20"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(lines_of(dir, "A.DOC"), (std::vector<std::string>{"5,20|One two three four", "5,20|five six seven eight",
                                                                 "5,20|nine.<20>", "5,20|", "5,20|Caf<130> au lait.<20>"}));
    dir.write("IN2.TXT", "  indented line\nplain\n");
    r = run_torvale(dir, {"doc", "import", "IN2.TXT", "--paragraphs", "line", "--doc", "B.DOC"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(lines_of(dir, "B.DOC"), (std::vector<std::string>{"3,60|indented line<20>", "1,60|plain<20>"}));
}

TEST(DocImport, MarkdownHeadingsStylesListsTablesAndFootnotes) {
    ScratchDir dir;
    dir.write("IN.md",
              "# The title\n\nSome *underlined* and **bold** text, H<sub>2</sub>O and x<sup>2</sup>.[^1]\n\n"
              "- an item\n\n| A | B |\n|---|---|\n| 1 | 2 |\n\n[^1]: The note.\n");
    const auto r = run_torvale(dir, {"doc", "import", "IN.md", "--doc", "M.DOC"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(lines_of(dir, "M.DOC"),
              (std::vector<std::string>{"10,60|/FOOTNOTE [M.FTN]<20>", "10,60|/CT", "10,60|The title<20>", "10,60|/TC",
                                        "10,60|Some <242>underlined<243> and <225>bold<232> text, H<246>2<246>O and x<241>2<241>.<21>1<20>",
                                        "13,57|- an item<20>", "10,60|A<179>B", "10,60|1<179>2"}));
    const std::vector<std::string> notes = lines_of(dir, "M.FTN");
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[1], "12,56|<24>1 The note.<20>");
    // The footnote file is one the print formatter reads: the note is printed.
    const auto printed = run_torvale(dir, {"print", "M.DOC", "--text", "P.TXT"});
    ASSERT_EQ(printed.status, 0) << printed.err;
    EXPECT_NE(dir.read("P.TXT").find("1 The note."), std::string::npos) << dir.read("P.TXT");
}

TEST(DocImport, CharactersCodePage437CannotHoldAreCountedOrRefused) {
    ScratchDir dir;
    dir.write("IN.TXT", "snow \xE2\x98\x83 and \xE2\x80\x9Cquotes\xE2\x80\x9D\n\nline three \xE2\x98\x83\n");
    auto r = run_torvale(dir, {"doc", "import", "IN.TXT", "--doc", "A.DOC"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("4 characters not in code page 437 replaced by stand-ins: U+2603 by ? line 1, U+201C by \" line 1, "
                         "U+201D by \" line 1, U+2603 by ? line 3"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(lines_of(dir, "A.DOC").front(), "10,60|snow ? and \"quotes\"<20>");
    r = run_torvale(dir, {"doc", "import", "IN.TXT", "--doc", "B.DOC", "--strict"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("IN.TXT: line 1: U+2603 is not in code page 437"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(dir / "B.DOC"));
    // Bytes that are no UTF-8 character (here an overlong "A") are replaced, never read as the letter.
    dir.write("BAD.TXT", "x\xE0\x81\x81y\n");
    r = run_torvale(dir, {"doc", "import", "BAD.TXT", "--doc", "C.DOC"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(lines_of(dir, "C.DOC").front(), "10,60|x???y<20>");
    EXPECT_NE(r.err.find("BAD.TXT: 3 characters not in code page 437 replaced by ?: U+FFFD line 1"), std::string::npos)
        << r.err;
    // Markers of document bytes come back as the bytes (here a paragraph
    // mark), except those no line can carry: its line end and the 254 that
    // ends its text.
    dir.write("MARK.TXT", "a\xEE\x80\x94" "b\xEE\x83\xBE" "c\xEE\x80\x8A" "d\n");
    r = run_torvale(dir, {"doc", "import", "MARK.TXT", "--doc", "D.DOC"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(lines_of(dir, "D.DOC").front(), "10,60|a<20>b?c?d<20>");
    EXPECT_NE(r.err.find("MARK.TXT: 2 characters not in code page 437 replaced by ?: U+E0FE line 1, U+E00A line 1"), std::string::npos)
        << r.err;
}

TEST(DocImport, AnEndlessInputIsReadOnlyUntilTheDocumentIsFull) {
    ScratchDir dir;
    // /dev/zero never ends and has no line ends: the import stops at the
    // document's 1083 lines instead of reading it whole.
    const auto r = run_torvale(dir, {"doc", "import", "/dev/zero", "--doc", "Z.DOC"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("the first 1083 were written"), std::string::npos) << r.err;
    EXPECT_EQ(lines_of(dir, "Z.DOC").size(), 1083u);
}

TEST(DocExport, RefusesWhatIsNotADocumentAndOutputsThatCannotBeWritten) {
    ScratchDir dir;
    std::string text;
    for (int i = 1; i <= 8; ++i) text += "line\xFE" "1\xFE" "60\xFE" "0\xFE\r\n";
    dir.write("HALF.DOC", text + "plain text\r\n");
    dir.write("GOOD.DOC", text);
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    const Case cases[] = {
        {{"HALF.DOC", "--md", "OUT.md"}, "not a document file: HALF.DOC (line 9 has no attribute fields)"},
        {{"GOOD.DOC", "--docx", "no/such/folder/OUT.docx"}, "--docx no/such/folder/OUT.docx: cannot be written: folder no/such/folder does not exist"},
        {{"GOOD.DOC", "--odt", "."}, "--odt .: cannot be written: it is a folder, not a regular file"},
        {{"GOOD.DOC", "--odt", "-"}, "--odt -: a package cannot go to standard output"},
        {{"GOOD.DOC", "--md", "-", "--text", "-"}, "only one output can go to standard output"},
        {{"GOOD.DOC", "--html", "GOOD.DOC"}, "--html GOOD.DOC: that is the document itself"},
        {{"GOOD.DOC"}, "nothing to write"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"doc", "export"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const auto r = run_torvale(dir, args);
        EXPECT_EQ(r.status, 2) << c.message;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
    EXPECT_FALSE(fs::exists(dir / "OUT.md"));
    EXPECT_EQ(dir.read("GOOD.DOC"), text);
    // Several outputs in one call, one of them to standard output.
    const auto r = run_torvale(dir, {"doc", "export", "GOOD.DOC", "--odt", "G.odt", "--docx", "G.docx", "--html", "G.html", "--md", "-"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("\nline\nline\n"), std::string::npos) << r.out;
    for (const char* f : {"G.odt", "G.docx", "G.html"}) EXPECT_TRUE(fs::exists(dir / f)) << f;
    // No temporary of the safe writer is left behind.
    for (const auto& e : fs::directory_iterator(dir.path())) {
        const std::string name = e.path().filename().string();
        if (name == ".stdout" || name == ".stderr") continue;  // the test's own capture
        EXPECT_NE(name[0], '.') << name;
    }
}

// torvale hands the conversions to torvale-export beside it: when that
// program is missing the user is told so and nothing is written; started
// alone it says how it is meant to be run; it converts what torvale hands it.
TEST(DocExport, TheConversionProgramMissingOrStartedAlone) {
    ScratchDir dir;
    dir.write("ONE.DOC", "one\xFE" "1\xFE" "60\xFE" "0\xFE\r\n");
    const auto missing = testing::run_command(dir, {"/usr/bin/env", "TORVALE_EXPORT_PROGRAM=" + (fs::path(dir.path()) / "nothing").string(),
                                                    testing::torvale_binary(), "doc", "export", "ONE.DOC", "--md", "x.md"});
    EXPECT_EQ(missing.status, 2);
    EXPECT_NE(missing.err.find("cannot be started: No such file or directory"), std::string::npos) << missing.err;
    EXPECT_FALSE(fs::exists(dir / "x.md"));

    const std::string converter = (fs::path(testing::torvale_binary()).parent_path() / "torvale-export").string();
    const auto alone = testing::run_command(dir, {converter, "print", "ONE.DOC"});
    EXPECT_EQ(alone.status, 2);
    EXPECT_NE(alone.err.find("run it as torvale doc export"), std::string::npos) << alone.err;
    ASSERT_EQ(testing::run_command(dir, {converter, "doc", "export", "ONE.DOC", "--md", "x.md"}).status, 0);
    EXPECT_NE(dir.read("x.md").find("\none\n"), std::string::npos) << dir.read("x.md");
}

}  // namespace
}  // namespace tv
