// The help-file maker (tools/make_help_file): a source that fits the record
// layout builds HELP.QV; every other source is refused with the line and
// exit status 2, and no help file is written.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "support/run_torvale.hpp"

namespace tv {
namespace {

using testing::run_command;
using testing::ScratchDir;

// Writes a help source into a scratch folder, runs the maker on it as a separate process, and
// checks the exit status, the message and whether HELP.QV exists. Most bad sources are the good
// one with a single "@page" line replaced or a line added at the end, so a refusal points to one
// cause.
const std::string tool = (testing::examples_dir() / "make_help_file").string();

// A source of 176 records with the eight "@page" lines where they belong;
// `page_line` replaces the "@page 3" line.
std::string source(const std::string& page_line = "@page 3", const std::string& extra = "") {
    // First record of pages 1 to 8. These must agree with the layout the tool enforces, or even
    // the good source is refused.
    constexpr std::array<int, 8> starts = {1, 17, 41, 61, 81, 104, 128, 152};
    std::string s = "# help source\n";
    for (int record = 1; record <= 176; ++record) {
        // The "@page" line goes just before the first record of its page; index 2 is page 3, at
        // record 41.
        for (std::size_t p = 0; p < starts.size(); ++p)
            if (starts[p] == record) s += p == 2 ? page_line + "\n" : "@page " + std::to_string(p + 1) + "\n";
        s += "record " + std::to_string(record) + "<196>\n";
    }
    return s + extra;
}

TEST(MakeHelpFile, BuildsTheRecordsOfAGoodSource) {
    ScratchDir dir;
    dir.write("HELP.txt", source());
    const auto r = run_command(dir, {tool, "HELP.txt", "HELP.QV"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string help = dir.read("HELP.QV");
    ASSERT_EQ(help.size(), 176u * 80);
    // Record 41 starts at byte 40 * 80 = 3200. The escape <196> has become one byte, and the blank
    // after it shows that short lines are padded.
    EXPECT_EQ(help.substr(80 * 40, 11), "record 41\xC4 ");
    EXPECT_EQ(run_command(dir, {tool, "--help"}).status, 0);
}

TEST(MakeHelpFile, RefusesWhatDoesNotFitWithStatusTwo) {
    // A number too long to hold counts as no number, while -3, 0 and 9 are read and then refused
    // as pages. The 81-byte line and "<300>" would also be a 177th record, yet the message
    // expected is about their own fault. The first 200 bytes hold twelve whole records and the
    // start of a thirteenth.
    const struct {
        std::string text;
        const char* message;
    } cases[] = {
        {source("@page 3junk"), "expected @page and a page number"},
        {source("@page"), "expected @page and a page number"},
        {source("@page "), "expected @page and a page number"},
        {source("@page x"), "expected @page and a page number"},
        {source("@page -3"), "no help page -3"},
        {source("@page 99999999999999999999"), "expected @page and a page number"},
        {source("@page 9"), "no help page 9"},
        {source("@page 0"), "no help page 0"},
        {source("@page 4"), "page 4 must start at record 61, not 41"},
        {source("@page 3", std::string(81, 'x') + "\n"), "record is 81 bytes, at most 80"},
        {source("@page 3", "one more\n"), "more than the 176 records"},
        {source("@page 3", "<300>\n"), "bad byte escape"},
        {source().substr(0, 200), "needs 176 records"},
    };
    for (const auto& c : cases) {
        // A new folder per case, so a HELP.QV found below could only come from this case.
        ScratchDir dir;
        dir.write("HELP.txt", c.text);
        const auto r = run_command(dir, {tool, "HELP.txt", "HELP.QV"});
        EXPECT_EQ(r.status, 2) << c.message;
        EXPECT_NE(r.err.find("HELP.txt:"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_FALSE(std::filesystem::exists(dir / "HELP.QV"));
    }
    ScratchDir dir;
    EXPECT_EQ(run_command(dir, {tool}).status, 2);
    // A source that can't be found gives status 1, apart from the 2 for bad usage or bad content.
    EXPECT_EQ(run_command(dir, {tool, "MISSING.txt", "HELP.QV"}).status, 1);
}

}  // namespace
}  // namespace tv
