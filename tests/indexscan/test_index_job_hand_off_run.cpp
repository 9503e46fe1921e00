// The print formatter's INDEX and TABLE jobs through `torvale run propprint
// --request 0`: after the list and the first page, "<1> DO " and the job's
// name; "1" hands off to the scanner, which finds the list, the first page
// and the job in the block. Nothing is sent to the printer, so the jobs end
// the same on a machine without one.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/run_names.hpp"

namespace tv {
namespace {

void two_files(const ScratchDir& dir) {
    dir.write("A.DOC", "/FJ\r\nkey one\r\n\xF7\r\nkey two\r\n");
    dir.write("B.DOC", "/FJ\r\n/.Heading\xED\r\nkey three\r\n");
    dir.write("INDEX.QV", "key\r\n");
}

TorvaleRun job(const ScratchDir& dir, const std::string& name, const std::string& keys, const std::string& printer) {
    return run_torvale(dir, {"run", "propprint", "--request", "0", "--file-name", name, "--keys", keys, "--printer", printer,
                             "--get", "doc_lines[1]", "--get", "doc_name", "--get", "page_counter", "--get", "request_code",
                             "--get", "job_kind", "--get", "link_index"});
}

TEST(IndexJobHandOff, DoPromptThenTheScannerWithNothingPrinted) {
    const struct {
        const char* name;
        std::string entry, doc_name;
    } jobs[] = {
        {"INDEX", "key]]5-7,|", "NINDEX.QV"},  // pages 5 and 6 from A.DOC, 7 from B.DOC
        {"TABLE", "/.Heading]]7,", "TABLE.QV"},
    };
    const std::string list = "21A.DOC<Enter>1B.DOC<Enter>3" "1" "5<Enter>";
    for (const auto& j : jobs) {
        for (const std::string printer : {"PRINTER.OUT", "/nonexistent/folder/PRN"}) {
            SCOPED_TRACE(std::string(j.name) + " on " + printer);
            ScratchDir dir;
            two_files(dir);
            const auto asked = job(dir, j.name, list, printer);
            EXPECT_EQ(asked.status, 3);
            EXPECT_EQ(asked.row(25).rfind("<1> DO " + std::string(j.name) + " ", 0), 0u) << asked.row(25);
            EXPECT_NE(asked.row(25).find("<2> MENU"), std::string::npos) << asked.row(25);

            const auto r = job(dir, j.name, list + "1", printer);
            ASSERT_EQ(r.status, 0) << r.err;
            EXPECT_EQ(r.trace, (std::vector<std::string>{"TORVALEI.EXE", "TORVALE.EXE"}));
            EXPECT_FALSE(std::filesystem::exists(dir / "PRINTER.OUT"));
            EXPECT_TRUE(fields_are(r, {{"doc_lines[1]", j.entry}, {"doc_name", j.doc_name}, {"page_counter", "7"},
                                       {"request_code", "2"}, {"job_kind", "0"}, {"link_index", "0"}}));
        }
    }
}

TEST(IndexJobHandOff, MenuInsteadOfDoGoesBackToTheList) {
    ScratchDir dir;
    two_files(dir);
    const auto r = job(dir, "INDEX", "21A.DOC<Enter>1B.DOC<Enter>3" "1" "5<Enter>" "2", "PRINTER.OUT");
    EXPECT_EQ(r.status, 3);
    EXPECT_TRUE(r.trace.empty());
    EXPECT_EQ(r.row(25).rfind("<1> ENTER FILESPEC", 0), 0u) << r.row(25);
    EXPECT_EQ(r.row(1).rfind("1.A.DOC", 0), 0u) << r.row(1);
    EXPECT_FALSE(std::filesystem::exists(dir / "PRINTER.OUT"));
}

}  // namespace
}  // namespace tv
