// Printer driver installation from `torvale edit --keys ...`: the file
// window hands back with 10, and the editor names the installed driver on
// row 25 with the document untouched; a driver file that is not there says
// that the job failed.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/run_torvale.hpp"

namespace tv {
namespace {

using testing::run_torvale;
using testing::ScratchDir;

TEST(EditDriverInstall, RowTwentyFiveNamesTheDriverAndTheDocumentStays) {
    ScratchDir dir;
    std::filesystem::copy_file(std::filesystem::path(TV_SOURCE_DIR) / "examples" / "drivers" / "DRIVER1.QV", dir / "DRIVER1.QV");
    auto r = run_torvale(dir, {"edit", "D.DOC", "--keys", "some text<F9>1", "--get", "driver_name", "--get", "printer_type",
                               "--get", "doc_lines[1]", "--get", "request_code"});
    EXPECT_EQ(r.status, 3) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_NE(r.row(25).find("PRINTER DRIVER: 1.QV"), std::string::npos) << r.row(25);
    EXPECT_EQ(r.get("driver_name"), "1.QV");
    EXPECT_EQ(r.get("printer_type"), "2");
    EXPECT_EQ(r.get("doc_lines[1]"), "some text");
    EXPECT_EQ(r.get("request_code"), "10");

    r = run_torvale(dir, {"edit", "D.DOC", "--keys", "some text<F9>2", "--get", "driver_name", "--get", "doc_lines[1]"});
    EXPECT_EQ(r.status, 3) << r.err;
    EXPECT_NE(r.row(25).find("DRIVER2 FAILED: ERROR 53 FILE NOT FOUND"), std::string::npos) << r.row(25);
    EXPECT_EQ(r.get("driver_name"), "");
    EXPECT_EQ(r.get("doc_lines[1]"), "some text");
}

}  // namespace
}  // namespace tv
