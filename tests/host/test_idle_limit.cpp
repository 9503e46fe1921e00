// <idle:N> takes N up to max_idle_reads (1000000), through `torvale run`.
#include <gtest/gtest.h>

#include "shared/base/escapes.hpp"
#include "support/run_torvale.hpp"

namespace tv {
namespace {

using testing::run_torvale;
using testing::ScratchDir;

TEST(IdleLimit, TakesCountsUpToTheDocumentedLimit) {
    ScratchDir dir;
    const std::string most = std::to_string(max_idle_reads);
    // The figure is pinned here as well, because the run below builds its key from the constant
    // and so follows whatever limit that holds.
    EXPECT_EQ(most, "1000000");
    const auto r = run_torvale(dir, {"run", "TORVALEX", "--keys", "<idle:" + most + ">x", "--get", "request_code"});
    EXPECT_EQ(r.status, 0) << r.err;
    // 1000001 is one past the limit, and the rest are a count of many digits, a negative one, an
    // exponent form and an empty one.
    for (const std::string bad : {"1000001", "99999999999999", "-1", "1e3", ""}) {
        const auto refused = run_torvale(dir, {"run", "TORVALEX", "--keys", "<idle:" + bad + ">x"});
        EXPECT_EQ(refused.status, 2) << bad;
        EXPECT_NE(refused.err.find("idle"), std::string::npos) << refused.err;
    }
}

}  // namespace
}  // namespace tv
