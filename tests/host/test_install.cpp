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
    for (const char* f : {"bin/torvale", "bin/torvale-preview", "bin/torvale-export", "bin/helpmenu", "bin/propprint", "share/torvale/HELP.QV",
                          "share/torvale/SAMPLE.DOC", "share/torvale/FORM.DOC", "share/torvale/MERGE.TXT", "share/torvale/PS.TXT",
                          "share/torvale/LETTER.DOC", "share/torvale/FOOTNOTE.DOC", "share/torvale/CHAPTER1.DOC",
                          "share/torvale/INDEX.QV", "share/bash-completion/completions/torvale"})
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

    // Every subcommand by a bare name of the installed examples, from a folder without them.
    r = run_command(work, {bin + "/torvale", "print", "SAMPLE.DOC", "--text", "S.TXT"});
    EXPECT_EQ(r.status, 0) << r.err;
    r = run_command(work, {bin + "/torvale", "count", "CHAPTER1.DOC"});
    EXPECT_EQ(r.status, 0) << r.err;

    // Completion: each subcommand's own options and values, the programs, key names.
    const struct {
        const char* words;
        const char* offers;
    } completions[] = {
        {"torvale run h", "helpmenu"},
        {"torvale run helpmenu --ke", "--keys --keys-file"},
        {"torvale run --printer-l", "--printer-limit"},
        {"torvale print SAMPLE.DOC --pa", "--pages --paper"},
        {"torvale print SAMPLE.DOC --paper ''", "letter a4"},
        {"torvale preview X --profile d", "daisy dotmatrix"},
        {"torvale merge --na", "--names"},
        {"torvale toc --lea", "--leader"},
        {"torvale format X --sort ''", "alpha numeric"},
        {"torvale doc s", "show"},
        {"torvale co", "convert count"},
        {"torvale run helpmenu --keys '<Hom'", "<Home>"},
    };
    for (const auto& c : completions) {
        const std::string script = "PATH=" + bin + ":$PATH; source " + (prefix / "share/bash-completion/completions/torvale").string() +
                                   "; COMP_WORDS=(" + c.words + "); COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); _torvale; echo \"${COMPREPLY[*]}\"";
        r = run_command(work, {"/bin/bash", "-c", script});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, std::string(c.offers) + "\n") << c.words;
    }
    // The manual page: every subcommand, with torvale (not a build path) in its usage lines.
    if (fs::exists(prefix / "share/man/man1/torvale.1")) {
        const std::string man = prefix.read("share/man/man1/torvale.1");
        for (const char* usage : {"Usage: torvale run", "Usage: torvale merge", "Usage: torvale index", "Usage: torvale print"})
            EXPECT_NE(man.find(usage), std::string::npos) << usage;
        EXPECT_EQ(man.find(TV_BUILD_DIR), std::string::npos);
    }
}

}  // namespace
}  // namespace tv
