// The worker pool on its own: a crash, a worker stuck past its time, a
// worker that ends without a result; every document still gets one line
// and the others are done.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <thread>
#include <unistd.h>

#include "batch/pool.hpp"

namespace tv::batch {
namespace {

TEST(BatchPool, ACrashOrAStuckWorkerCostsOnlyItsOwnDocument) {
    constexpr std::size_t count = 40;
    std::map<std::size_t, ManifestLine> lines;
    std::map<std::size_t, int> stopped;
    long workers_ended = 0;
    PoolOptions o;
    o.workers = 3;
    o.timeout = std::chrono::milliseconds(1500);
    PoolCallbacks cb;
    cb.name = [](std::size_t i) { return "DOC" + std::to_string(i) + ".DOC"; };
    cb.work = [](std::size_t i, unsigned slot) {
        if (i == 7) std::abort();
        if (i == 11) std::this_thread::sleep_for(std::chrono::hours(1));
        if (i == 13) ::_exit(0);  // ends without saying anything
        ManifestLine l;
        l.source = "DOC" + std::to_string(i) + ".DOC";
        l.sheets = static_cast<int>(slot) + 1;  // which slot did it: one of the three
        return l;
    };
    cb.done = [&](std::size_t i, const ManifestLine& l) {
        EXPECT_FALSE(lines.count(i)) << "document " << i << " twice";
        lines[i] = l;
    };
    cb.stopped = [&](std::size_t i) { ++stopped[i]; };
    cb.worker_ended = [&](long) { ++workers_ended; };
    const PoolEnd end = run_pool(count, o, cb);
    EXPECT_FALSE(end.interrupted);
    ASSERT_EQ(lines.size(), count);
    for (std::size_t i = 0; i < count; ++i) {
        const ManifestLine& l = lines[i];
        EXPECT_EQ(l.source, "DOC" + std::to_string(i) + ".DOC");
        if (i == 7) {
            EXPECT_EQ(l.status, Status::Failed);
            EXPECT_NE(l.message.find("crashed (signal 6"), std::string::npos) << l.message;
        } else if (i == 11) {
            EXPECT_EQ(l.status, Status::Failed);
            EXPECT_NE(l.message.find("timed out: not finished after 1.5"), std::string::npos) << l.message;
        } else if (i == 13) {
            EXPECT_EQ(l.status, Status::Failed);
            EXPECT_NE(l.message.find("without a result"), std::string::npos) << l.message;
        } else {
            EXPECT_EQ(l.status, Status::Done) << i << ": " << l.message;
            EXPECT_GE(l.sheets, 1);
            EXPECT_LE(l.sheets, 3);
        }
    }
    EXPECT_EQ(stopped, (std::map<std::size_t, int>{{11, 1}})) << "only the stuck one was stopped";
    EXPECT_GE(workers_ended, 3) << "every worker is waited for";
}

}  // namespace
}  // namespace tv::batch
