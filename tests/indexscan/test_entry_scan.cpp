// The entry table's pieces: page lists, keys, the control character count,
// the table check and the finishing of entries.
#include <gtest/gtest.h>

#include <optional>
#include <random>

#include "host/editor_defaults.hpp"
#include "indexscan/entry_scan.hpp"
#include "shared/base/errors.hpp"
#include "shared/block/text_limit.hpp"

namespace tv {
namespace {

TEST(RecordPage, RunsOfPagesBecomeRanges) {
    struct Case {
        std::vector<int> pages;
        std::string result;
    };
    const Case cases[] = {
        {{}, "key]["},
        {{3}, "key][3,|"},
        {{3, 4, 5, 9, 10}, "key][3-5,|9-10,|"},
        {{8, 9, 10}, "key][8-10,|"},
        {{3, 7, 8, 9, 12}, "key][3,|7-9,|12,|"},
        {{9, 10, 11, 99, 100, 101}, "key][9-11,|99-101,|"},
        {{0, 1}, "key][0,|1,|"},  // a page 0 starts no run
        {{5, 5}, "key][5,|5,|"},
    };
    for (const Case& c : cases) {
        Text entry = "key][";
        for (int p : c.pages) record_page(entry, p);
        EXPECT_EQ(entry, c.result);
    }
}

TEST(RecordPage, ListAfterTheFirstMarkerOnly) {
    Text entry = "a][b][4,|";
    record_page(entry, 5);
    EXPECT_EQ(entry, "a][b][4,|5,|");  // "b][4" is not a page item, so 5 is an item of its own
}

// The recorder that remembers the last page gives the lists record_page
// gives, from any entry it starts on and for any pages.
TEST(RecordPage, TheRecorderAgreesWithTheRule) {
    std::mt19937 rng(1083);
    const std::vector<Text> starts = {"key][", "key][3,|", "key][3-7,|", "a-b][", "a-b][5,|", "x][y-2,|", "a][b][4,|", "k,|-][", "key", "key][99999,|"};
    for (int round = 0; round < 400; ++round) {
        Text by_rule = starts[static_cast<std::size_t>(round) % starts.size()];
        Text recorded = by_rule;
        PageRecorder recorder;
        int page = static_cast<int>(rng() % 12) - 2;
        for (int n = 0; n < 30; ++n) {
            // Mostly the next page, sometimes the same, a jump or a restart.
            const auto pick = rng() % 10;
            page = pick < 6 ? page + 1 : pick < 7 ? page : pick < 9 ? page + 2 + static_cast<int>(rng() % 5) : static_cast<int>(rng() % 4) - 1;
            if (round % 50 == 0) page += 99990;
            record_page(by_rule, page);
            recorder.record(recorded, page);
            ASSERT_EQ(recorded, by_rule) << "round " << round << " page " << page;
        }
    }
}

// Near the longest text the recorder refuses the page record_page refuses
// (error 14, the same message) and leaves the entry as record_page does.
TEST(RecordPage, TheRecorderStopsAtTheLongestTextWhereTheRuleDoes) {
    std::mt19937 rng(14);
    for (int round = 0; round < 200; ++round) {
        // An entry a few pages short of the longest text.
        const std::size_t room = 4 + rng() % 30;
        Text by_rule = "key" + std::string(max_text_length - room - 8, 'x') + "][";
        Text recorded = by_rule;
        PageRecorder recorder;
        int page = 1 + static_cast<int>(rng() % 20);
        if (round % 4 == 0) page += 9990;  // runs that gain a digit
        for (int n = 0; n < 200; ++n) {
            page += rng() % 4 == 0 ? 2 + static_cast<int>(rng() % 3) : 1;
            std::optional<std::string> rule_error, recorder_error;
            try {
                record_page(by_rule, page);
            } catch (const RunError& e) {
                rule_error = e.what();
            }
            try {
                recorder.record(recorded, page);
            } catch (const RunError& e) {
                recorder_error = e.what();
            }
            ASSERT_EQ(recorder_error, rule_error) << "round " << round << " page " << page;
            if (rule_error) break;
        }
        ASSERT_EQ(recorded, by_rule) << "round " << round;
    }
}

TEST(IndexCheck, KeysFoundOncePerPageByCaseAndSubstring) {
    SharedBlock b = fresh_block();
    const std::vector<std::string> keys = {"cat\x14", "Cat", "/*cat", "  con", "", "never", "cat "};
    for (std::size_t k = 0; k < keys.size(); ++k) b.doc_lines[k + 1] = keys[k];
    b.entry_count = static_cast<int16_t>(keys.size());
    IndexCheck check(b);
    for (int page = 1; page <= 3; ++page) {
        b.page_counter = static_cast<int16_t>(page);
        check.examine("");      // empty lines and bare paragraph marks are not examined
        check.examine("\x14");
        if (page != 2) check.examine("cat concatenate");
        check.examine("concatenate");
    }
    EXPECT_EQ(b.doc_lines[1], "cat][1-3,|");
    EXPECT_EQ(b.doc_lines[2], "Cat][");
    EXPECT_EQ(b.doc_lines[3], "/*cat][");
    EXPECT_EQ(b.doc_lines[4], "  con][1-3,|");
    EXPECT_EQ(b.doc_lines[5], "][1-3,|");
    EXPECT_EQ(b.doc_lines[6], "never][");
    EXPECT_EQ(b.doc_lines[7], "cat ][1,|3,|");  // trailing blanks of a key count
    EXPECT_EQ(b.entry_page, 3);
}

TEST(TableCheck, MarkedCommentLinesWithTheirControlCharacters) {
    SharedBlock b = fresh_block();
    b.entry_count = 1;
    b.page_counter = 14;
    table_check(b, "/.3. Printing\xED trailing");
    table_check(b, "/.no mark");
    table_check(b, "text \xED line");
    table_check(b, "/.\x02" "Bold\x01 \x02title\xED");
    EXPECT_EQ(b.entry_count, 3);
    EXPECT_EQ(b.doc_lines[1], "/.3. Printing]]14,");
    EXPECT_EQ(b.attr(1, 2), 0);
    EXPECT_EQ(b.doc_lines[2], "/.\x02" "Bold\x01 \x02title]]14,");
    EXPECT_EQ(b.attr(2, 2), 3);
    // Past 1080 entries marks are ignored.
    b.entry_count = max_entries + 1;
    table_check(b, "/.late\xED");
    EXPECT_EQ(b.entry_count, max_entries + 1);
}

TEST(FinishIndexEntries, RunningMarkersBecomeFinished) {
    SharedBlock b = fresh_block();
    b.doc_lines[1] = "a][1,|";
    b.doc_lines[2] = "/*x][";
    b.entry_count = 2;
    finish_index_entries(b);
    EXPECT_EQ(b.doc_lines[1], "a]]1,|");
    EXPECT_EQ(b.doc_lines[2], "/*x]]");
}

}  // namespace
}  // namespace tv
