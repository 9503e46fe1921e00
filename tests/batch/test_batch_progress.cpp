// What a batch shows while it runs: the redrawn line keeps to 10 draws a
// second however fast documents end; plain progress is one line a document.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <thread>

#include "batch/progress.hpp"

namespace tv::batch {
namespace {

ManifestLine line_for(int k, Status status) {
    ManifestLine l;
    l.source = "DOC" + std::to_string(k) + ".DOC";
    l.status = status;
    // Only a failed document carries a reason; plain progress prints it after the name.
    l.message = status == Status::Failed ? "not a document file: it is empty" : "";
    l.sheets = 2;
    return l;
}

TEST(BatchProgress, TheLineIsRedrawnAtMostTenTimesASecond) {
    std::ostringstream out;
    Progress p(out, ProgressMode::Line, 5000);
    for (int k = 0; k < 2000; ++k) p.finished(line_for(k, k % 100 == 0 ? Status::Failed : Status::Done));
    const std::string text = out.str();
    // Each draw writes one carriage return. The first document may draw at once, and one more draw
    // fits if the loop runs past 100 ms.
    EXPECT_LE(std::count(text.begin(), text.end(), '\r'), 2) << "2000 documents in well under 0.2 s";
    // Longer than the 100 ms between draws, so the tick has a draw due although no document has
    // ended since.
    std::this_thread::sleep_for(std::chrono::milliseconds(120));
    p.tick();
    const std::string later = out.str();
    EXPECT_EQ(std::count(later.begin(), later.end(), '\r'), std::count(text.begin(), text.end(), '\r') + 1);
    p.close();
    const std::string closed = out.str();
    EXPECT_NE(closed.find("2000/5000 documents"), std::string::npos) << closed;
    // The failures are k = 0, 100, ... 1900, which makes 20. They count even when no draw followed
    // them.
    EXPECT_NE(closed.find("20 failed"), std::string::npos);
    EXPECT_NE(closed.find(" left"), std::string::npos);
    EXPECT_EQ(closed.back(), '\n');
}

TEST(BatchProgress, PlainIsOneLineADocumentAndNoneIsNothing) {
    std::ostringstream plain, none;
    Progress p(plain, ProgressMode::Plain, 3), q(none, ProgressMode::None, 3);
    for (Progress* each : {&p, &q}) {
        each->finished(line_for(1, Status::Done));
        each->finished(line_for(2, Status::Failed));
        each->close();
    }
    // The 0 ms is the default of a line whose time was never set.
    EXPECT_EQ(plain.str(), "done   DOC1.DOC (2 sheets, 0 ms)\nFAILED DOC2.DOC: not a document file: it is empty\n");
    EXPECT_EQ(none.str(), "");
    EXPECT_EQ(p.failed(), 1u);
}

TEST(BatchProgress, TheTimeLeftIsTheRateAppliedToWhatRemains) {
    struct Case {
        std::size_t done, total;
        double seconds;
        const char* text;
    };
    // With 100 of 10000 done in 10 s the rate is 10 a second, and the other 9900 need 990 s, or 16
    // min 30 s. From an hour up the seconds are dropped: 99999 s shows as 27 h 46 min. With
    // nothing done there is no rate, and with all done nothing remains, so both leave the time
    // out.
    const Case cases[] = {
        {0, 10, 0.0, "0/10 documents, 0.0/s, 0 failed"},
        {10, 100, 2.0, "10/100 documents, 5.0/s, 0 failed, 18 s left"},
        {100, 10000, 10.0, "100/10000 documents, 10.0/s, 0 failed, 16 min 30 s left"},
        {1, 100000, 1.0, "1/100000 documents, 1.0/s, 0 failed, 27 h 46 min left"},
        {50, 50, 5.0, "50/50 documents, 10.0/s, 0 failed"},
    };
    for (const Case& c : cases) EXPECT_EQ(Progress::status_text(c.done, c.total, 0, c.seconds), c.text);
}

}  // namespace
}  // namespace tv::batch
