// Headers, footers and footnotes through `torvale run propprint`: the example
// letter, and a footnote file that cannot be read.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "print/page_markers.hpp"
#include "shared/base/escapes.hpp"
#include "print_bytes.hpp"
#include "support/run_names.hpp"

namespace tv {
namespace {

using print_test::count;

// Puts the example under its own name in the test's folder, since the run is given bare file
// names; a missing source throws and so fails the test.
void copy_example(const ScratchDir& dir, const std::string& name) {
    std::filesystem::copy_file(testing::examples_dir() / name, dir / name);
}

TEST(FootnoteRun, ExampleLetterPrintsTwoWholePages) {
    ScratchDir dir;
    copy_example(dir, "LETTER.DOC");
    copy_example(dir, "FOOTNOTE.DOC");
    const auto r = run_torvale(dir, {"run", "propprint", "--doc", "LETTER.DOC", "--request", "2", "--get", "page_counter"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.trace, std::vector<std::string>{"TORVALE.EXE"});
    EXPECT_EQ(r.get("page_counter"), "2");
    EXPECT_EQ(count(r.printer, "\r\n"), 2 * 66);
    std::vector<std::string> rows = print_test::printer_rows(r.printer);
    ASSERT_EQ(rows.size(), 132u);
    for (auto& row : rows) row.erase(row.find_last_not_of(' ') + 1);
    const auto starts = [&](std::size_t at, const std::string& text) { return rows[at].rfind(text, 0) == 0; };
    // The header on the third line of the sheet, as a typed letter has it, a rule under it.
    EXPECT_EQ(rows[0], "");
    EXPECT_TRUE(starts(2, "Odd page ")) << rows[2];
    EXPECT_TRUE(rows[2].ends_with(" Torvale companion programs")) << rows[2];
    EXPECT_EQ(rows[3], std::string(72, '='));
    EXPECT_TRUE(starts(68, "Torvale companion programs ")) << rows[68];
    EXPECT_TRUE(rows[68].ends_with(" Even page")) << rows[68];
    EXPECT_EQ(rows[62], "Page 1");
    EXPECT_EQ(rows[66 + 62], "Page 2");
    long references = 0;
    for (const auto& row : rows) references += count(row, "\x18");
    EXPECT_EQ(references, 4);  // two references and the first lines of the two footnotes
}

TEST(FootnoteRun, PaginationPassMarksThePagesTheLetterPrintsOn) {
    ScratchDir dir;
    copy_example(dir, "LETTER.DOC");
    copy_example(dir, "FOOTNOTE.DOC");
    // Job kind 2 writes marker lines into the document in the block instead of printing, so the
    // results are read from there.
    const auto r = run_torvale(dir, {"run", "propprint", "--doc", "LETTER.DOC", "--request", "2", "--set", "job_kind=2",
                                     "--get", "doc_lines[1]", "--get", "doc_lines[14]", "--get", "last_line"});
    ASSERT_EQ(r.status, 0) << r.err;
    // `--get` shows control and high bytes as escapes such as <21>, so the expected marker is put
    // in the same form.
    EXPECT_EQ(r.get("doc_lines[1]"), format_byte_escapes(page_marker_text(1)));
    // Page 2 begins after the page break line (line 12, now 13).
    EXPECT_EQ(r.get("doc_lines[14]"), format_byte_escapes(page_marker_text(2)));
    EXPECT_EQ(r.get("last_line"), "20");
    EXPECT_FALSE(std::filesystem::exists(dir / "PRINTER.OUT"));
}

TEST(FootnoteRun, FootnoteFileThatCannotBeReadEndsAtTheErrorScreen) {
    // A folder covers a name that exists but cannot be read as a file, unlike the missing one.
    const struct {
        const char* name;
        bool make_folder;  // the name is a folder, not a file
    } cases[] = {{"missing", false}, {"a folder", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        if (c.make_folder) std::filesystem::create_directory(dir / "NOTES.DOC");
        // The idle reads serve the keyboard looks made during the run, which keeps "x" for leaving
        // the error screen.
        const auto r = run_torvale(dir, {"run", "propprint", "--request", "2", "--keys", "<idle:50>x", "--set",
                                         "doc_lines[1]=/FOOTNOTE [NOTES.DOC]", "--set", "doc_lines[2]=Text<21>1", "--set",
                                         "last_line=2", "--get", "error_number", "--get", "doc_lines[1]", "--get", "doc_lines[2]",
                                         "--get", "last_line"});
        EXPECT_TRUE(r.status == 0 || r.status == 5) << r.err;
        // The exit status may be either value, so the trace is what shows the detour through the
        // error screen and back to the editor.
        EXPECT_EQ(r.trace, (std::vector<std::string>{"TORVALEX.EXE", "TORVALE.EXE"}));
        EXPECT_NE(r.get("error_number"), "0");
        EXPECT_EQ(r.get("doc_lines[1]"), "/FOOTNOTE [NOTES.DOC]");
        // Still character 21: printing turns references into character 24, and that must not reach
        // the user's text.
        EXPECT_EQ(r.get("doc_lines[2]"), "Text<21>1");
        EXPECT_EQ(r.get("last_line"), "2");
        EXPECT_EQ(count(r.printer, "\r\n"), 0);  // nothing of the page was printed
    }
}

}  // namespace
}  // namespace tv
