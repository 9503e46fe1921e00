// An index entry never passes the longest text a line may hold: a key found
// on thousands of separate pages stops at the bound with error 14 through
// the scanner's trap, and the run still writes its block and reports the
// failure (status 5), instead of ending as an internal fault with nothing
// written.
#include <gtest/gtest.h>

#include "host/editor_defaults.hpp"
#include "shared/block/block_file.hpp"
#include "shared/document_file.hpp"
#include "support/run_names.hpp"

namespace tv {
namespace {

// A document of `lines` lines: one-line pages, the key "k" on every other one.
std::string alternating_pages(int lines) {
    SharedBlock b = fresh_block();
    for (int i = 1; i <= lines; ++i) {
        b.doc_lines[static_cast<std::size_t>(i)] = i % 2 == 0 ? "\xF7" : i % 4 == 1 ? "k" : "x";
        b.attr(i, 0) = 1;
        b.attr(i, 1) = 60;
    }
    b.last_line = static_cast<int16_t>(lines);
    return format_document(b, "PAGES.DOC");
}

TEST(EntryBound, AKeyOnTooManyPagesStopsAtTheLongestTextWithErrorFourteen) {
    ScratchDir dir;
    dir.write("INDEX.QV", "k\r\n");
    const std::string doc = alternating_pages(1080);
    Args args = {"run", "TORVALEI", "--set", "page_counter=9999", "--set", "operation_label=INDEX", "--set", "job_kind=3", "--set", "link_last=19",
                 "--block", "B.BLK", "--keys", "<idle:1000000>x", "--get", "error_number"};
    for (int k = 0; k < 20; ++k) {
        const std::string name = "F" + std::to_string(k) + ".DOC";
        dir.write(name, doc);
        args.insert(args.end(), {"--set", "link_files[" + std::to_string(k) + "]=" + name});
    }
    const auto r = run_torvale(dir, args);
    EXPECT_EQ(r.status, 5) << r.err;
    EXPECT_EQ(r.get("error_number"), "14");
    EXPECT_NE(r.err.find("the index entry k"), std::string::npos) << r.err;
    const SharedBlock b = read_block_file((dir / "B.BLK").string());
    for (const auto& line : b.doc_lines) EXPECT_LE(line.size(), max_text_length);

    // A long key line is refused the same way.
    dir.write("INDEX.QV", std::string(40000, 'k') + "\r\n");
    const auto key = run_torvale(dir, args);
    EXPECT_EQ(key.status, 5) << key.err;
    EXPECT_EQ(key.get("error_number"), "14");
}

}  // namespace
}  // namespace tv
