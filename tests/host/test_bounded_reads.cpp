// Inputs read with bounds through `torvale run`: a block file past the
// largest a block can be, a device that never ends, a document far longer
// than the block holds, a key-script file too long to be one.
#include <gtest/gtest.h>

#include <filesystem>

#include "shared/block/block_file.hpp"
#include "support/run_torvale.hpp"

namespace tv {
namespace {

namespace fs = std::filesystem;
using testing::run_torvale;
using testing::ScratchDir;

// A file of `size` zero bytes that takes no room on the disk.
void sparse_file(const ScratchDir& dir, const std::string& name, std::uintmax_t size) {
    dir.write(name, "");
    fs::resize_file(dir / name, size);
}

TEST(BoundedReads, InputsPastTheirBoundsAreRefusedWithAMessage) {
    ScratchDir dir;
    sparse_file(dir, "HUGE.BLK", max_block_file_size() + 1);
    sparse_file(dir, "KEYS.TXT", 16 * 1024 * 1024 + 1);
    const struct {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{"run", "TORVALEX", "--keys", "x", "--block", "HUGE.BLK"}, "larger than any block file can be"},
        {{"run", "TORVALEX", "--keys", "x", "--block", "/dev/zero"}, "larger than any block file can be"},
        {{"run", "TORVALEX", "--keys", "x", "--doc", "/dev/zero"}, "a line longer than 2097152 bytes"},
        {{"run", "TORVALEX", "--keys-file", "KEYS.TXT"}, "the most a key script may be"},
        {{"doc", "show", "/dev/zero"}, "a line longer than 2097152 bytes"},
    };
    for (const auto& c : cases) {
        const auto r = run_torvale(dir, c.args);
        EXPECT_EQ(r.status, 2) << c.args[c.args.size() - 1];
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
    EXPECT_EQ(fs::file_size(dir / "HUGE.BLK"), max_block_file_size() + 1);  // a refused block file is not rewritten
}

TEST(BoundedReads, AVeryLongDocumentIsCutAndCountedOnlySoFar) {
    ScratchDir dir;
    dir.write("LONG.DOC", std::string(17 * 1024 * 1024, '\n'));
    const auto r = run_torvale(dir, {"run", "TORVALEX", "--keys", "x", "--doc", "LONG.DOC", "--get", "last_line"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.get("last_line"), "1083");
    EXPECT_NE(r.err.find("LONG.DOC has more than 16777217 text lines; only the first 1083 were loaded"), std::string::npos)
        << r.err;
}

}  // namespace
}  // namespace tv
