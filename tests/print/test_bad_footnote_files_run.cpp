// Footnote files that are empty, cut short, hold fewer footnotes than the
// text refers to, or are not document files at all, through `torvale run
// propprint`: each ends in a clear state (printed without the missing
// footnotes, or at the error screen), and the document in the block and the
// one saved afterwards are the user's, references included.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "print_bytes.hpp"
#include "run_args.hpp"
#include "support/run_names.hpp"

namespace tv {
namespace {

using print_test::count;

// The first line of a footnote file announcing `count` footnotes.
std::string format_line(const std::string& count) { return "\xFE" "1\xFE" "60\xFE" "0\xFE\xFF>" + count + ">1>\r\n"; }
std::string note_line(const std::string& text) { return text + "\xFE" "12\xFE" "50\xFE" "0\xFE\r\n"; }

std::string junk(std::size_t n) {
    std::mt19937 rng(1987);
    std::uniform_int_distribution<int> byte(0, 255);
    std::string s(n, '\0');
    for (char& c : s) c = static_cast<char>(byte(rng));
    return s;
}

TEST(BadFootnoteFiles, EndInAClearStateAndKeepTheDocument) {
    const struct {
        const char* name;
        std::string file;
        bool error_screen;                  // else printed on one sheet
        std::vector<std::string> printed;   // footnote lines on that sheet
        std::vector<std::string> absent;
    } cases[] = {
        {"empty", "", false, {}, {}},
        {"a count of 0", format_line("0") + note_line("\x18" "1 one a"), false, {}, {"one a"}},
        {"cut short after footnote 1", format_line("9") + note_line("\x18" "1 one a"), false, {"\x18" "1 one a"}, {}},
        {"footnote 2 missing", format_line("3") + note_line("\x18" "1 one a") + note_line("one b"), false,
         {"\x18" "1 one a", "one b"}, {}},
        {"a count far beyond its lines", format_line("30000") + note_line("\x18" "1 one a") + note_line("\x18" "2 two a"),
         false, {"\x18" "1 one a", "\x18" "2 two a"}, {}},
        {"binary", junk(5000), true, {}, {}},
        {"binary after a good first line", format_line("4") + junk(3000), true, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        dir.write("FN.DOC", c.file);
        const auto r = run_torvale(
            dir, with({"run", "propprint", "--request", "2", "--keys", "<idle:50>x", "--get", "error_number", "--get",
                                   "doc_lines[2]", "--get", "doc_lines[3]", "--get", "last_line", "--save", "OUT.DOC"},
                                  print_test::document({"/FOOTNOTE [FN.DOC] /FJ", "T1 <21>1 and <21>2<20>", "T2 <21>7"})));
        // The user's document, references as character 21, in the block and on disk.
        EXPECT_EQ(r.get("doc_lines[2]"), "T1 <21>1 and <21>2<20>");
        EXPECT_EQ(r.get("doc_lines[3]"), "T2 <21>7");
        EXPECT_EQ(r.get("last_line"), "3");
        EXPECT_NE(dir.read("OUT.DOC").find("T1 \x15" "1 and \x15" "2\x14"), std::string::npos);
        if (c.error_screen) {
            EXPECT_EQ(r.status, 5) << r.err;
            EXPECT_EQ(r.trace, (std::vector<std::string>{"TORVALEX.EXE", "TORVALE.EXE"}));
            EXPECT_NE(r.get("error_number"), "0");
            EXPECT_EQ(count(r.printer, "\r\n"), 0);
            continue;
        }
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.trace, std::vector<std::string>{"TORVALE.EXE"});
        EXPECT_EQ(count(r.printer, "\r\n"), 66);
        const auto rows = print_test::printer_rows(r.printer);
        const auto has_row = [&](const std::string& text) {
            for (auto row : rows) {
                row.erase(row.find_last_not_of(' ') + 1);
                if (row == text) return true;
            }
            return false;
        };
        // Without footnotes the references keep character 21; with them they print as 24.
        EXPECT_TRUE(has_row(c.printed.empty() ? "T1 \x15" "1 and \x15" "2\x14" : "T1 \x18" "1 and \x18" "2\x14"));
        for (const auto& line : c.printed) EXPECT_TRUE(has_row(line)) << line;
        for (const auto& text : c.absent) EXPECT_EQ(r.printer.find(text), std::string::npos) << text;
    }
}

}  // namespace
}  // namespace tv
