// The install tree: `cmake --install` into a temporary prefix gives a torvale
// whose programs find the installed example files, a manual page and bash
// completion that knows the programs.
#include <gtest/gtest.h>

#include <filesystem>

#include "host/registry.hpp"
#include "support/run_torvale.hpp"

namespace tv {
namespace {

namespace fs = std::filesystem;
using testing::run_command;
using testing::ScratchDir;

TEST(Install, InstalledProgramsFindTheirExampleFiles) {
    ScratchDir prefix;
    auto r = run_command(prefix, {TV_CMAKE_COMMAND, "--install", TV_BUILD_DIR, "--prefix", prefix.path().string()});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    for (const char* f : {"bin/torvale", "bin/helpmenu", "bin/propprint", "share/torvale/HELP.QV", "share/torvale/SAMPLE.DOC",
                          "share/bash-completion/completions/torvale"})
        EXPECT_TRUE(fs::exists(prefix / f)) << f;
    if (fs::exists(fs::path(TV_BUILD_DIR) / "torvale.1")) {
        EXPECT_TRUE(fs::exists(prefix / "share/man/man1/torvale.1"));
    }

    // In a folder without HELP.QV the installed help menu shows the installed one.
    ScratchDir work;
    const std::string bin = (prefix / "bin").string();
    r = run_command(work, {bin + "/torvale", "run", "helpmenu", "--keys", "<Home>", "--screen", "S.TXT"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(work.read("S.TXT").find("H E L P   S C R E E N   M E N U"), std::string::npos);
    r = run_command(work, {bin + "/helpmenu", "--keys", "<Home>", "--get", "request_code"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "request_code=22\n");
    // The sample document of the tour, by its bare name.
    r = run_command(work, {bin + "/torvale", "doc", "show", "SAMPLE.DOC"});
    EXPECT_EQ(r.status, 0) << r.err;

    // Completion offers the registered programs.
    const std::string script = "PATH=" + bin + ":$PATH; source " + (prefix / "share/bash-completion/completions/torvale").string() +
                               "; COMP_WORDS=(torvale run h); COMP_CWORD=2; _torvale; echo \"${COMPREPLY[*]}\";"
                               " COMP_WORDS=(torvale run helpmenu --ke); COMP_CWORD=3; _torvale; echo \"${COMPREPLY[*]}\"";
    r = run_command(work, {"/bin/bash", "-c", script});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "helpmenu\n--keys --keys-file\n");
}

}  // namespace
}  // namespace tv
