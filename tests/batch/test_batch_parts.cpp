// The parts of a batch that need no worker: which files a walk takes, the
// shard split, the manifest's lines.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>

#include "batch/manifest.hpp"
#include "batch/sources.hpp"
#include "support/run_torvale.hpp"

namespace tv::batch {
namespace {

namespace fs = std::filesystem;

TEST(BatchGlobs, MatchCaseInsensitivelyOnTheNameOrTheWholePath) {
    struct Case {
        const char* glob;
        const char* path;
        bool matches;
    };
    const Case cases[] = {
        {"*.DOC", "LETTER.DOC", true},       {"*.DOC", "a/b/letter.doc", true}, {"*.DOC", "LETTER.DOCX", false},
        {"*.QV", "sub/Report.qv", true},     {"?.QV", "AB.QV", false},          {"[AB]*.DOC", "b1.doc", true},
        {"old/*.DOC", "old/X.DOC", true},    {"old/*.DOC", "old/deep/X.DOC", false}, {"old/*/*.DOC", "old/deep/X.DOC", true},
        {"HELP.QV", "docs/help.qv", true},
    };
    for (const Case& c : cases) EXPECT_EQ(glob_matches(c.glob, c.path), c.matches) << c.glob << " on " << c.path;
}

TEST(BatchSources, AWalkTakesTheSuitesDocumentsAndLeavesItsOtherFiles) {
    tv::testing::ScratchDir dir;
    for (const char* f : {"A.DOC", "b.doc", "R.QV", "HELP.QV", "notes.txt", "sub/C.DOC", "sub/deeper/D.Qv", "sub/DRIVER1.QV"}) {
        fs::create_directories((dir.path() / f).parent_path());
        dir.write(f, "text\r\n");
    }
    // Following this link would list the same documents again under sub/back/ without end; the
    // expected list below has no such path.
    fs::create_directory_symlink(dir.path(), dir.path() / "sub" / "back");  // a loop through a folder link
    std::vector<std::string> unlisted;
    std::vector<std::string> got;
    for (const Source& s : find_sources({dir.path()}, Selection{}, unlisted)) got.push_back(s.relative);
    // The order is by byte value, capitals before small letters, which puts R.QV ahead of b.doc.
    EXPECT_EQ(got, (std::vector<std::string>{"A.DOC", "R.QV", "b.doc", "sub/C.DOC", "sub/deeper/D.Qv"}));

    Selection only_text;
    only_text.includes = {"*.TXT"};
    got.clear();
    // With its own include list the selection takes no .DOC or .QV file, so the folder gives
    // nothing. Were sub/back followed, notes.txt would come up a second time through it.
    for (const Source& s : find_sources({dir.path() / "sub", dir.path() / "notes.txt"}, only_text, unlisted)) got.push_back(s.relative);
    EXPECT_EQ(got, (std::vector<std::string>{"notes.txt"})) << "a file named on the command line is taken by its name";
    // A missing source throws instead of counting as an empty folder.
    EXPECT_THROW(find_sources({dir.path() / "missing"}, Selection{}, unlisted), SourceError);
}

TEST(BatchShards, EverySplitFromOneToSixteenTakesEachDocumentExactlyOnce) {
    std::vector<std::string> paths;
    for (int k = 0; k < 500; ++k) paths.push_back("folder" + std::to_string(k % 7) + "/DOC" + std::to_string(k) + ".DOC");
    for (unsigned n = 1; n <= 16; ++n) {
        std::map<std::string, int> taken;
        std::vector<int> per_shard(n, 0);
        for (unsigned k = 0; k < n; ++k)
            for (const std::string& p : paths)
                if (in_shard(p, {k, n})) {
                    ++taken[p];
                    ++per_shard[k];
                }
        // The map holds only paths that some shard took, so a smaller size means a lost document;
        // the loop after it catches one taken twice.
        ASSERT_EQ(taken.size(), paths.size()) << "N=" << n;
        for (const auto& [p, times] : taken) EXPECT_EQ(times, 1) << p << " with N=" << n;
        // A loose floor on the balance: for 16 shards 500 / 16 / 3 is 10, so each must hold at
        // least 11 documents.
        for (unsigned k = 0; k < n; ++k) EXPECT_GT(per_shard[k], 500 / static_cast<int>(n) / 3) << "shard " << k << " of " << n;
    }
    // The hash is fixed: the same path falls in the same shard on every machine.
    EXPECT_EQ(path_hash(""), 14695981039346656037ull);
    // A path of one character pins how a byte is mixed in, not just the value the hash starts
    // from.
    EXPECT_EQ(path_hash("a"), 0xaf63dc4c8601ec8cull);
}

TEST(BatchShards, ABadShardIsRefused) {
    // The index counts from 0 and must stay below the count, so "4/4" is refused while "3/16" is
    // good. Both numbers must be there, with nothing after them.
    for (const char* bad : {"", "1", "4/4", "-1/4", "a/4", "0/0", "1/2/3", "0/"}) EXPECT_THROW(parse_shard(bad), SourceError) << bad;
    EXPECT_EQ(parse_shard("3/16").index, 3u);
    EXPECT_EQ(parse_shard("3/16").count, 16u);
}

TEST(BatchManifest, LinesRoundTripWithAnyFileName) {
    ManifestLine l;
    l.source = std::string("caf\xc3\xa9/\"odd\\name\"\x01\x82.DOC");  // UTF-8, quotes, a control byte, a lone high byte
    l.status = Status::Failed;
    l.outputs = {"x.pdf", "y.txt"};
    l.error = 53;
    l.message = "FILE NOT FOUND\nsecond line";
    l.sheets = 3;
    // Too large for 32 bits, so a narrower type on the way out or back would show.
    l.bytes = 1234567890123;
    l.ms = 17;
    const std::string json = to_json(l);
    // The manifest is read line by line; a raw line feed from the message would cut the record in
    // two.
    EXPECT_EQ(json.find('\n'), std::string::npos);
    EXPECT_NE(json.find("caf\xc3\xa9"), std::string::npos) << "valid UTF-8 stays as it is";
    // The lone byte 0x82 is no valid UTF-8 and goes out as an escape. Reading must turn it back
    // into that one byte, or the source would no longer name the same file.
    EXPECT_NE(json.find("\\u0082"), std::string::npos) << json;
    const auto back = parse_manifest_line(json);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->source, l.source);
    EXPECT_EQ(back->status, l.status);
    EXPECT_EQ(back->outputs, l.outputs);
    EXPECT_EQ(back->error, 53);
    EXPECT_EQ(back->message, l.message);
    EXPECT_EQ(back->sheets, 3);
    EXPECT_EQ(back->bytes, l.bytes);
}

TEST(BatchManifest, ATornOrForeignLineIsSkippedAndTheLastLineOfASourceWins) {
    tv::testing::ScratchDir dir;
    ManifestLine a{"A.DOC", Status::Failed, {}, 5, "bad", 0, 0, 1};
    ManifestLine a2{"A.DOC", Status::Done, {"A.DOC.pdf"}, 0, "", 1, 10, 2};
    ManifestLine b{"B.DOC", Status::Done, {"B.DOC.pdf"}, 0, "", 2, 20, 3};
    const std::string torn = to_json(b).substr(0, 30);
    // The first line for A.DOC must give way to the later one. The C.DOC line is valid JSON but
    // lacks the other fields, and the cut line at the end must not displace the whole B.DOC line
    // before it.
    dir.write("m.jsonl", to_json(a) + "\n" + "not json\n" + "{\"source\":\"C.DOC\"}\n" + to_json(a2) + "\n" + to_json(b) + "\n" + torn);
    const auto lines = read_manifest(dir.path() / "m.jsonl");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines.at("A.DOC").status, Status::Done);
    EXPECT_EQ(lines.at("B.DOC").outputs, (std::vector<std::string>{"B.DOC.pdf"}));
}

}  // namespace
}  // namespace tv::batch
