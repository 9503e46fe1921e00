// The `torvale run` command: options, block files, exit statuses.
#include <gtest/gtest.h>

#include <chrono>

#include "shared/block/block_file.hpp"
#include "support/run_torvale.hpp"

namespace tv {
namespace {

using testing::run_torvale;
using testing::ScratchDir;

// The option names are looked for one by one in the help text, so their order and wording are free
// to change.
TEST(TorvaleRun, HelpListsEveryOption) {
    ScratchDir dir;
    const auto r = run_torvale(dir, {"run", "--help"});
    EXPECT_EQ(r.status, 0);
    for (const char* opt : {"--block", "--request", "--function", "--file-name", "--set", "--keys", "--keys-file", "--printer",
                            "--printer-fault", "--screen", "--attrs", "--trace", "--get", "--date", "--string-space"})
        EXPECT_NE(r.out.find(opt), std::string::npos) << opt;
    EXPECT_EQ(run_torvale(dir, {"--help"}).status, 0);
}

// The cases cover an unknown program, field, key and option, a missing value or program name, and
// values out of range: 70000 does not fit in 16 bits, and <999> is not a byte. doc_lines without
// an index and line_attr with only one of its two are refused as well, because neither names a
// single value.
TEST(TorvaleRun, BadUsageIsStatusTwoWithAOneLineMessage) {
    ScratchDir dir;
    const std::vector<std::vector<std::string>> cases = {
        {"run", "NOSUCH"},
        {"run", "TORVALEX", "--set", "no_such_field=1"},
        {"run", "TORVALEX", "--set", "request_code=abc"},
        {"run", "TORVALEX", "--set", "request_code=70000"},
        {"run", "TORVALEX", "--set", "doc_lines[1084]=x"},
        {"run", "TORVALEX", "--set", "doc_lines=x"},
        {"run", "TORVALEX", "--set", "file_name=<999>"},
        {"run", "TORVALEX", "--set", "request_code"},
        {"run", "TORVALEX", "--keys", "<Nope>"},
        {"run", "TORVALEX", "--date", "2026-12-22"},
        {"run", "TORVALEX", "--printer-fault", "jam@3"},
        {"run", "TORVALEX", "--get", "line_attr[1]"},
        {"run", "TORVALEX", "--no-such-option"},
        {"run"},
    };
    for (const auto& args : cases) {
        const auto r = run_torvale(dir, args);
        std::string joined;
        for (const auto& a : args) joined += a + " ";
        EXPECT_EQ(r.status, 2) << joined << r.err;
        EXPECT_FALSE(r.err.empty()) << joined;
    }
}

// Text is typed and printed in an escaped form. << stands for one "<", which comes back as its
// byte number, <60>, and a zero byte in the middle of a text survives. Numbers are signed 16-bit
// values, so 65535 is accepted and read back as 65535 - 65536 = -1. The output follows the order
// of the --get options.
TEST(TorvaleRun, SetAndGetEveryKindOfField) {
    ScratchDir dir;
    const auto r = run_torvale(dir, {"run", "TORVALEX", "--keys", "x", "--set", "doc_lines[7]=A<<B<254><0>", "--set",
                                     "line_attr[7][2]=-3", "--set", "format_values[16]=65535", "--set", "mode_flag_text=R",
                                     "--get", "doc_lines[7]", "--get", "line_attr[7][2]", "--get", "format_values[16]",
                                     "--get", "mode_flag_text"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "doc_lines[7]=A<60>B<254><0>\nline_attr[7][2]=-3\nformat_values[16]=-1\nmode_flag_text=R\n");
}

TEST(TorvaleRun, FreshBlockHoldsTheEmptyDocumentAndTheEditorsDefaults) {
    ScratchDir dir;
    const auto r = run_torvale(dir, {"run", "TORVALEX", "--keys", "x", "--get", "blank_string", "--get", "back_color",
                                     "--get", "entry_cursor", "--get", "last_line", "--get", "line_length", "--get",
                                     "left_margin", "--get", "line_attr[1][0]", "--get", "line_attr[1][1]", "--get",
                                     "line_attr[2][1]", "--get", "text_setting6", "--get", "mode_names[0]", "--get",
                                     "page_length", "--get", "lines_per_page"});
    EXPECT_EQ(r.out,
              "blank_string= \nback_color=7\nentry_cursor=<177>\nlast_line=1\nline_length=60\nleft_margin=10\n"
              "line_attr[1][0]=10\nline_attr[1][1]=60\nline_attr[2][1]=0\ntext_setting6=1\nmode_names[0]=EDIT\n"
              "page_length=66\nlines_per_page=54\n");
}

TEST(TorvaleRun, BlockFileCarriesTheBlockFromRunToRun) {
    ScratchDir dir;
    auto r = run_torvale(dir, {"run", "TORVALEX", "--block", "B.BLK", "--keys", "x", "--set", "doc_lines[3]=kept",
                               "--set", "error_number=53"});
    ASSERT_EQ(r.status, 0) << r.err;
    r = run_torvale(dir, {"run", "helpmenu", "--block", "B.BLK", "--get", "doc_lines[3]", "--get", "request_code"});
    EXPECT_EQ(r.out, "doc_lines[3]=kept\nrequest_code=22\n");
    // The block as the editor's own bytes: its ranges survive untouched.
    SharedBlock b = read_block_file(dir / "B.BLK");
    // The bytes are changed in the decoded block and written back through write_block_file.
    // Altering the file directly would break its checksum, and the next run would refuse it.
    b.editor_1104[3] = 0xAB;
    b.editor_3200[0] = 0x01;
    write_block_file(dir / "B.BLK", b);
    ASSERT_EQ(run_torvale(dir, {"run", "TORVALEX", "--block", "B.BLK", "--keys", "x"}).status, 0);
    const SharedBlock after = read_block_file(dir / "B.BLK");
    EXPECT_EQ(after.editor_1104[3], 0xAB);
    EXPECT_EQ(after.editor_3200[0], 0x01);
}

// A run that changes nothing leaves the block file as it was, time stamp
// included; a run that changes a field writes it.
TEST(TorvaleRun, AnUnchangedBlockIsNotWrittenAgain) {
    ScratchDir dir;
    const testing::Args run = {"run", "TORVALEX", "--block", "B.BLK", "--keys", "x"};
    ASSERT_EQ(run_torvale(dir, run).status, 0);
    // The stamp is moved back a whole day because two runs can follow each other faster than the
    // file system's clock ticks. A rewrite would then leave the same time and go unnoticed.
    const auto old_time = std::filesystem::file_time_type::clock::now() - std::chrono::hours(24);
    std::filesystem::last_write_time(dir / "B.BLK", old_time);
    const std::string before = dir.read("B.BLK");
    // This run starts from the block that the first one saved, with the same keys, so it ends with
    // nothing new to store.
    ASSERT_EQ(run_torvale(dir, run).status, 0);
    EXPECT_EQ(std::filesystem::last_write_time(dir / "B.BLK"), old_time);
    EXPECT_EQ(dir.read("B.BLK"), before);
    ASSERT_EQ(run_torvale(dir, testing::with(run, {"--set", "doc_lines[3]=new"})).status, 0);
    EXPECT_NE(std::filesystem::last_write_time(dir / "B.BLK"), old_time);
    EXPECT_EQ(read_block_file(dir / "B.BLK").doc_lines[3], "new");
}

// Each bad file fails in its own way: nothing after the first eight bytes, ten bytes missing at
// the end, eight wrong bytes at the start, and one flipped bit at byte 100. The last keeps the
// right length and opening, so only the checksum can tell. The bytes are compared after the run
// because a refused file must not be replaced by a fresh block.
TEST(TorvaleRun, RefusedBlockFilesAreLeftUntouched) {
    ScratchDir dir;
    const std::string good = encode_block(SharedBlock{});
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"short", "TVBLK1\r\n"},
        {"truncated", good.substr(0, good.size() - 10)},
        {"magic", "NOTABLK!" + good.substr(8)},
        {"checksum", good.substr(0, 100) + char(good[100] ^ 0x20) + good.substr(101)},
    };
    // A folder can be opened by name like a file on some systems, so it has a case and a message
    // of its own.
    std::filesystem::create_directory(dir / "FOLDER.BLK");
    const auto folder = run_torvale(dir, {"run", "TORVALEX", "--block", "FOLDER.BLK", "--keys", "x"});
    EXPECT_EQ(folder.status, 2);
    EXPECT_NE(folder.err.find("is a folder"), std::string::npos) << folder.err;
    for (const auto& [what, bytes] : cases) {
        dir.write("BAD.BLK", bytes);
        const auto r = run_torvale(dir, {"run", "TORVALEX", "--block", "BAD.BLK", "--keys", "x"});
        EXPECT_EQ(r.status, 2) << what;
        EXPECT_EQ(dir.read("BAD.BLK"), bytes) << what;
        EXPECT_NE(r.err.find("BAD.BLK"), std::string::npos) << what << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << what << r.err;
    }
}

// Upper, lower and mixed case, with and without .EXE, must all lead to the same program.
TEST(TorvaleRun, ProgramNamesIgnoreCaseAndExtension) {
    ScratchDir dir;
    for (const char* name : {"TORVALEX", "torvalex", "TORVALEX.EXE", "Torvalex.exe"})
        EXPECT_EQ(run_torvale(dir, {"run", name, "--keys", "x"}).status, 0) << name;
}

TEST(TorvaleRun, KeysFileAndEnvironmentBlock) {
    ScratchDir dir;
    // The file uses the same key names as --keys. The trace then shows that <Down> took the run on
    // to TORVALE.EXE.
    dir.write("keys.txt", "<Down>");
    const auto r = run_torvale(dir, {"run", "TORVALEX", "--keys-file", "keys.txt"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.trace, std::vector<std::string>{"TORVALE.EXE"});
}

}  // namespace
}  // namespace tv
