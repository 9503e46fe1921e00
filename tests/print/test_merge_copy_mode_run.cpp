// Which copy of the document a mail merge prints from, through `torvale run
// propprint --request 3`: the master copy in memory, or (over 500 lines, or
// under 20000 bytes of free string space) the document read again from its
// file for every record. A document edited in memory after it was loaded
// shows which one was used; either way the edited document comes back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "print_bytes.hpp"
#include "support/run_torvale.hpp"

namespace tv {
namespace {

using testing::run_torvale;
using testing::ScratchDir;
using print_test::count;

std::string document_file(int lines) {
    std::string file = "/FJ\r\nHi [name] as saved\r\n";
    for (int k = 3; k <= lines; ++k) file += "x" + std::to_string(k) + "\r\n";
    return file;
}

TEST(MergeCopyMode, MasterCopyOrReadFromDiskForEveryRecord) {
    const struct {
        const char* name;
        int lines;
        const char* string_space;
        bool from_disk;
    } cases[] = {
        {"500 lines, room to spare: the master copy", 500, "1000000", false},
        {"501 lines: from disk", 501, "1000000", true},
        {"a short document, little string space: from disk", 3, "19999", true},
        {"a short document, room to spare: the master copy", 3, "60000", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        dir.write("DATA.TXT", ",john,\r\n,mary,\r\n");
        dir.write("D.DOC", document_file(c.lines));
        const auto r = run_torvale(dir, {"run", "propprint", "--request", "3", "--open", "1=DATA.TXT", "--string-space",
                                         c.string_space, "--set", "merge_names[0]=[name]", "--doc", "D.DOC", "--set",
                                         "doc_lines[2]=Hi [name] as edited", "--keys", "<Enter>NA<idle:50>x", "--get",
                                         "doc_lines[2]", "--get", "last_line", "--get", "reload_flag", "--save", "OUT.DOC"});
        ASSERT_EQ(r.status, 0) << r.err;
        const std::string printed = c.from_disk ? "as saved" : "as edited";
        EXPECT_EQ(count(r.printer, "Hi john " + printed), 1);
        EXPECT_EQ(count(r.printer, "Hi mary " + printed), 1);
        EXPECT_EQ(count(r.printer, "x" + std::to_string(c.lines)), 2);  // the last line, once a record
        // The edited document, not the file, is what the editor gets back.
        EXPECT_EQ(r.get("doc_lines[2]"), "Hi [name] as edited");
        EXPECT_EQ(r.get("last_line"), std::to_string(c.lines));
        EXPECT_EQ(r.get("reload_flag"), "0");
        EXPECT_NE(dir.read("OUT.DOC").find("Hi [name] as edited"), std::string::npos);
    }
}

}  // namespace
}  // namespace tv
