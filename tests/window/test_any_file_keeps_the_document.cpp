// Viewing, searching and converting files of any shape — binary, NUL bytes,
// a megabyte line, no line end, CR-only line ends, empty, missing, a folder,
// a name that is not valid — never harms the document in the block.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/run_torvale.hpp"

namespace tv {
namespace {

using testing::run_torvale;
using testing::ScratchDir;

TEST(AnyFileKeepsTheDocument, ViewedSearchedOrConverted) {
    ScratchDir d;
    std::string binary;
    for (int i = 0; i < 8192; ++i) binary += static_cast<char>((i * 131 + 7) & 0xFF);
    d.write("BIN.DAT", binary);
    d.write("NUL.DAT", std::string("a\0b\r\n\0\0\0\r\n", 10));
    d.write("HUGE.TXT", std::string(1 << 20, 'x') + "\r\nafter\r\n");
    d.write("NOEND.TXT", "no line end");
    d.write("CR.TXT", "one\rtwo\rthree\r");
    d.write("EMPTY.TXT", "");
    std::filesystem::create_directory(d / "FOLDER");
    const std::vector<std::string> names{"bin.dat", "nul.dat", "huge.txt", "noend.txt", "cr.txt",
                                         "empty.txt", "missing.txt", "folder", "a*b?", "z:x"};
    // The viewer (moving about and searching, no line appended) and convert.
    const std::vector<std::pair<std::string, std::string>> jobs{
        {"W", "<Enter><PgDn><Down><PgUp><F1>zz<Enter><F2>qq<Enter><Home>"},
        {"U", "<Enter>4"},
    };
    for (const auto& [job, keys] : jobs) {
        for (const auto& name : names) {
            SCOPED_TRACE(job + " " + name);
            const std::string typed = job == "U" ? "1" + name + keys : name + keys;
            const auto r = run_torvale(
                d, {"run", "filewindow", "--file-name", job, "--keys", typed, "--set", "doc_lines[1]=Dear Sir<20>",
                    "--set", "doc_lines[2]=second line", "--set", "line_attr[2][0]=12", "--set", "line_attr[2][1]=50",
                    "--set", "last_line=2", "--set", "source_name=LETTER.DOC", "--get", "doc_lines[1]", "--get",
                    "doc_lines[2]", "--get", "doc_lines[3]", "--get", "line_attr[2][0]", "--get", "line_attr[2][1]",
                    "--get", "last_line", "--get", "source_name"});
            // Back at the editor, or at the error screen for a file that cannot be converted.
            EXPECT_TRUE(r.status == 0 || r.status == 3 || r.status == 5) << r.status << " " << r.err;
            EXPECT_FALSE(r.trace.empty());
            EXPECT_TRUE(fields_are(r, {{"doc_lines[1]", "Dear Sir<20>"}, {"doc_lines[2]", "second line"},
                                       {"doc_lines[3]", ""}, {"line_attr[2][0]", "12"}, {"line_attr[2][1]", "50"},
                                       {"last_line", "2"}}));
            if (job == "W" && r.status == 0) {
                EXPECT_EQ(r.get("source_name"), "LETTER.DOC");
            }
        }
    }
}

}  // namespace
}  // namespace tv
