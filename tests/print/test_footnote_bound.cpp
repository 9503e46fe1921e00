// Footnotes that would carry a job past the most pages it may have: many
// references to a long note on pages of one line. Printing, the pagination
// pass, page selection and the index scanner all end the job with error 6
// through their trap, at once, and the document stays as it was.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "host/editor_defaults.hpp"
#include "print/footnotes.hpp"
#include "shared/document_file.hpp"
#include "support/run_names.hpp"

namespace tv {
namespace {

// A footnote file holding one note of `lines` lines (about 40 bytes each).
std::string long_note_file(int lines) {
    std::string out = "Notes\xFE" "1\xFE" "60\xFE" "0\xFE\xFF>9999>\r\n";
    out += "\x18" "1 The note begins here and goes on\xFE" "1\xFE" "60\xFE" "0\xFE\r\n";
    for (int k = 0; k < lines; ++k) out += "and on, line " + std::to_string(k) + " of the note\xFE" "1\xFE" "60\xFE" "0\xFE\r\n";
    return out;
}

// A short document: the footnote line, then lines that refer to note 1
// `references` times in all; pages of one line.
std::string referring_document(int references) {
    SharedBlock b = fresh_block();
    b.doc_lines[1] = "/FOOTNOTE [NOTES.DOC]";
    int line = 1;
    for (int k = 0; k < references; ++k) {
        if (k % 20 == 0) {
            ++line;
            b.attr(line, 0) = 1;
            b.attr(line, 1) = 80;
        }
        b.doc_lines[static_cast<std::size_t>(line)] += "x\x15" "1";
    }
    b.last_line = static_cast<int16_t>(line);
    b.lines_per_page = 1;
    return format_document(b, "LONG.DOC");
}

TEST(FootnoteBound, CarriedFootnotesEndAJobAtTheMostPagesItMayHave) {
    ScratchDir dir;
    dir.write("NOTES.DOC", long_note_file(800));  // 32 KB
    dir.write("LONG.DOC", referring_document(162));
    dir.write("INDEX.QV", "x\r\n");
    const Args gets = get_args({"error_number", "last_line", "doc_lines[2]"});
    const struct {
        const char* name;
        Args args;
    } jobs[] = {
        {"print", {"run", "propprint", "--doc", "LONG.DOC", "--request", "2"}},
        {"pagination pass", {"run", "propprint", "--doc", "LONG.DOC", "--request", "2", "--set", "job_kind=2"}},
        {"page selection", {"run", "propprint", "--doc", "LONG.DOC", "--request", "2", "--set", "pages_only=1", "--set",
                            "page_from=30000", "--set", "page_to=30001"}},
        {"index scanner", {"run", "TORVALEI", "--set", "operation_label=INDEX", "--set", "link_last=0", "--set",
                           "link_files[0]=LONG.DOC", "--set", "job_kind=3"}},
    };
    for (const auto& job : jobs) {
        SCOPED_TRACE(job.name);
        const auto start = std::chrono::steady_clock::now();
        const auto r = run_torvale(dir, with(with(job.args, {"--keys", "<idle:1000000>x"}), gets));
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_EQ(r.status, 5) << r.err;
        EXPECT_EQ(r.get("error_number"), "6");
        EXPECT_NE(r.err.find("past 32767 pages"), std::string::npos) << r.err;
        ASSERT_FALSE(r.trace.empty());
        EXPECT_EQ(r.trace.back(), "TORVALE.EXE");
        // A healthy run takes a fraction of a second; without the bound this one ran minutes.
        EXPECT_LT(took, std::chrono::seconds(60));
    }
}

TEST(FootnoteBound, TheReserveSaturatesInsteadOfOverflowing) {
    FootnoteCounts counts;
    counts.lengths = {0, max_footnote_reserve - 5, 32770};
    int reserve = 0;
    Text line = "\x15" "1 and \x15" "2 and \x15" "2";
    count_references(line, counts, reserve);
    EXPECT_EQ(reserve, max_footnote_reserve);
    EXPECT_EQ(line, "\x18" "1 and \x18" "2 and \x18" "2");
    // What is left over after a page stays within the bound too.
    EXPECT_GT(footnote_room_at_page_end(counts, reserve, 30000, 32767), 0);
    EXPECT_GT(reserve, 0);
    EXPECT_LE(reserve, max_footnote_reserve);
}

}  // namespace
}  // namespace tv
