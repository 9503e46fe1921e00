// Each example driver installed, then a document holding every special
// character 225 to 246 printed with the same block: every character that
// has a string in the driver is sent as exactly that string, in order, and
// never as itself.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "shared/base/escapes.hpp"
#include "support/run_torvale.hpp"

namespace tv {
namespace {

using testing::run_torvale;
using testing::ScratchDir;

// Checks the path from a driver file to the printer in two runs that share a block file. The first
// run installs the driver and reads back its 22 strings and characters; the second prints one line
// holding all those characters from the same block. The strings are then searched for in the
// printer's bytes, in table order.
TEST(DriverStringsPrinted, EverySpecialCharacterSendsItsInstalledString) {
    ScratchDir d;
    for (const char* name : {"DRIVER1.QV", "DRIVER2.QV"}) {
        std::ifstream in(testing::examples_dir() / name, std::ios::binary);
        d.write(name, std::string(std::istreambuf_iterator<char>(in), {}));
    }
    std::string line;
    for (int c = 225; c <= 246; ++c) line += "a<" + std::to_string(c) + ">";
    for (const char* driver : {"DRIVER1", "DRIVER2"}) {
        SCOPED_TRACE(driver);
        // Removes the block of the previous driver, so that strings left from it cannot satisfy
        // this pass.
        std::filesystem::remove(d / "B.BLK");
        std::vector<std::string> install{"run", "filewindow", "--file-name", driver, "--block", "B.BLK"};
        for (int k = 0; k < 22; ++k) {
            install.insert(install.end(), {"--get", "code_strings[" + std::to_string(k) + "]", "--get",
                                           "code_chars[" + std::to_string(k) + "]"});
        }
        const auto installed = run_torvale(d, install);
        ASSERT_EQ(installed.status, 0) << installed.err;

        const auto printed = run_torvale(d, {"run", "propprint", "--block", "B.BLK", "--request", "2", "--set",
                                             "doc_lines[1]=" + line, "--set", "line_attr[1][0]=10", "--set",
                                             "line_attr[1][1]=70", "--set", "last_line=1"});
        ASSERT_EQ(printed.status, 0) << printed.err;
        std::size_t at = 0;
        int with_strings = 0;
        for (int k = 0; k < 22; ++k) {
            const std::string text = installed.get("code_strings[" + std::to_string(k) + "]");
            if (text.empty()) continue;
            ++with_strings;
            EXPECT_EQ(installed.get("code_chars[" + std::to_string(k) + "]"), std::to_string(225 + k));
            // The string is reported with bytes written as numbers, such as <27>O, and has to be
            // turned back into ESC O before the search.
            const std::string bytes = parse_byte_escapes(text);
            const auto found = printed.printer.find(bytes, at);
            ASSERT_NE(found, std::string::npos) << "entry " << k << " " << text;
            // Searching on from the end of the last match is what proves the order.
            at = found + bytes.size();
            EXPECT_EQ(printed.printer.find(static_cast<char>(225 + k)), std::string::npos) << "entry " << k;
        }
        // Guards against a pass in which nearly all entries were empty and skipped.
        EXPECT_GE(with_strings, 8);
    }
}

}  // namespace
}  // namespace tv
