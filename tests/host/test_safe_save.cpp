// --save and the block file through `torvale run`: written safely, never
// replacing a device or a link, and the document saved even when the block
// file cannot be written.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "support/run_names.hpp"

namespace tv {
namespace {

namespace fs = std::filesystem;

// Shared by the tests below, which add their own outputs. last_line is set along with the text so
// that the document counts one line.
const std::vector<std::string> one_line = {"run", "TORVALEX", "--keys", "x", "--set", "doc_lines[1]=Saved text", "--set",
                                           "last_line=1"};

TEST(SafeSave, SaveKeepsModeAndLinksAndLeavesNoTemporary) {
    ScratchDir dir;
    fs::create_directory(dir / "docs");
    // The real file sits behind a link and has mode 0604, unlikely to arise by default. A save
    // that renamed a new file over the given name would lose the link, and one that created a file
    // afresh would lose the mode.
    dir.write("docs/LETTER.DOC", "old");
    ::chmod((dir / "docs/LETTER.DOC").c_str(), 0604);
    fs::create_symlink("docs/LETTER.DOC", dir / "LETTER.DOC");
    const auto r = run_torvale(dir, with(one_line, {"--save", "LETTER.DOC", "--block", "B.BLK"}));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fs::is_symlink(dir / "LETTER.DOC"));
    EXPECT_EQ(dir.read("docs/LETTER.DOC").substr(0, 10), "Saved text");
    struct stat st {};
    ASSERT_EQ(::stat((dir / "docs/LETTER.DOC").c_str(), &st), 0);
    // The mask drops the file type bits, leaving the permissions to compare.
    EXPECT_EQ(st.st_mode & 07777, 0604u);
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(dir / "docs")) left.push_back(e.path().filename().string());
    // A temporary left beside the target would be a second name here.
    EXPECT_EQ(left, std::vector<std::string>{"LETTER.DOC"});
}

TEST(SafeSave, ADeviceOrAPipeIsNotReplaced) {
    ScratchDir dir;
    ASSERT_EQ(::mkfifo((dir / "PIPE.DOC").c_str(), 0600), 0);
    fs::create_symlink("/dev/null", dir / "NULL.DOC");
    // Covers a pipe, a device reached through a link, and the device itself. Opening a pipe for
    // writing normally blocks until a reader comes, and none does here.
    for (const std::string name : {"PIPE.DOC", "NULL.DOC", "/dev/null"}) {
        const auto r = run_torvale(dir, with(one_line, {"--save", name}));
        EXPECT_EQ(r.status, 2) << name;
        EXPECT_NE(r.err.find("not a regular file"), std::string::npos) << r.err;
    }
    EXPECT_TRUE(fs::is_fifo(dir / "PIPE.DOC"));
    EXPECT_TRUE(fs::is_symlink(dir / "NULL.DOC"));
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

TEST(SafeSave, ABlockFileThatCannotBeWrittenStillSavesAndGets) {
    ScratchDir dir;
    // The folder does not exist, so the block file fails while the other two outputs can still
    // succeed; the status must report the failure all the same.
    const auto r = run_torvale(dir, with(one_line, {"--block", "nofolder/B.BLK", "--save", "KEPT.DOC", "--get", "doc_lines[1]"}));
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("nofolder/B.BLK"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("No such file or directory"), std::string::npos) << r.err;
    EXPECT_EQ(r.get("doc_lines[1]"), "Saved text");
    EXPECT_EQ(dir.read("KEPT.DOC").substr(0, 10), "Saved text");
}

}  // namespace
}  // namespace tv
