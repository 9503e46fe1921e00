// Inputs read with bounds through `torvale run`: a block file past the
// largest a block can be, a device that never ends, a document far longer
// than the block holds, a key-script file too long to be one.
#include <gtest/gtest.h>

#include <filesystem>

#include "host/job_commands.hpp"
#include "host/messages.hpp"
#include "shared/block/block_file.hpp"
#include "shared/block/shared_block.hpp"
#include "shared/document_file.hpp"
#include "shared/io/files.hpp"
#include "support/run_torvale.hpp"

namespace tv {
namespace {

namespace fs = std::filesystem;
using testing::run_torvale;
using testing::ScratchDir;

TEST(BoundedReads, InputsPastTheirBoundsAreRefusedWithAMessage) {
    ScratchDir dir;
    dir.write_sparse("HUGE.BLK", max_block_file_size() + 1);
    dir.write_sparse("KEYS.TXT", 16 * 1024 * 1024 + 1);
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

// The editor reads a text file as a stream; past the bound it says the
// count stopped there.
TEST(BoundedReads, AVeryLongTextFileInTheEditorIsCutAndCountedOnlySoFar) {
    ScratchDir dir;
    std::string lines;
    for (int i = 0; i < max_text_lines; ++i) lines += "x\n";
    dir.write_sparse("LONG.TXT", static_cast<std::uintmax_t>(max_counted_bytes) + 1, lines);
    const auto r = run_torvale(dir, {"edit", "LONG.TXT", "--keys", "<Ctrl-Q>", "--get", "last_line"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.get("last_line"), "1083");
    EXPECT_NE(r.err.find("LONG.TXT has more than 1083 lines; only the first 1083 were loaded"), std::string::npos) << r.err;
}

// A CSV is converted a line at a time: a line up to the longest a data file
// takes is a record, a longer one (or a device without line ends) is refused.
TEST(BoundedReads, ACsvLineIsTakenUpToTheLongestLineADataFileReads) {
    ScratchDir dir;
    dir.write("AT.CSV", "a\n" + std::string(max_input_line, 'x') + "\n");
    dir.write("PAST.CSV", "a\n" + std::string(max_input_line + 1, 'x') + "\n");
    std::string records;
    const auto names = comma_file_from_csv({}, (dir / "AT.CSV").string(), [&](std::string_view r) { records += r; });
    EXPECT_EQ(names, std::vector<std::string>{"a"});
    EXPECT_EQ(records, "id," + std::string(max_input_line, 'x') + ",\r\n");
    const std::string past = "a line longer than " + std::to_string(max_input_line) + " bytes, more than the data file takes";
    const struct {
        std::string name, says;
    } refused[] = {
        {(dir / "PAST.CSV").string(), "PAST.CSV: row 2 (line 2): " + past},
        {"/dev/zero", "/dev/zero: row 1 (line 1): " + past},
        {(dir / "MISSING.CSV").string(), "MISSING.CSV: cannot be read: No such file or directory"},
    };
    for (const auto& c : refused) {
        try {
            comma_file_from_csv({}, c.name, [](std::string_view) {});
            ADD_FAILURE() << c.name << " was taken";
        } catch (const UsageError& e) {
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
        }
    }
    const auto r = run_torvale(dir, {"merge", "FORM.DOC", "PAST.CSV", "--csv"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("PAST.CSV: row 2 (line 2): " + past), std::string::npos) << r.err;
}

// The records of a merge with prompted answers are counted first, within a
// bound: a data file that runs past it is refused before the job.
TEST(BoundedReads, AMergesRecordsAreCountedWithinABound) {
    ScratchDir dir;
    fs::copy_file(testing::examples_dir() / "FORM.DOC", dir / "FORM.DOC");
    const auto bound = static_cast<std::uintmax_t>(most_counted_data_bytes);
    dir.write_sparse("AT.TXT", bound);
    dir.write_sparse("PAST.TXT", bound + 1);
    const auto merge = [&](const std::string& data) {
        return run_torvale(dir, {"merge", "FORM.DOC", data, "--names", "title,last,state,item", "--var", "city=Boston",
                                 "--var", "sender=Ann Lee", "--var", "when=soon", "--printer", "OUT.PRN"});
    };
    const std::string says = "MB of records to count for the answers to [*when]";
    const auto at = merge("AT.TXT");
    EXPECT_EQ(at.err.find(says), std::string::npos) << at.err;
    const auto past = merge("PAST.TXT");
    EXPECT_EQ(past.status, 2);
    EXPECT_NE(past.err.find("PAST.TXT: more than 256 " + says + " (at most 100000 records, within 256 MB)"), std::string::npos)
        << past.err;
}

}  // namespace
}  // namespace tv
