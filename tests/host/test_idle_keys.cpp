// The idle token of key scripts through `torvale run` as a process: <idle:N>
// takes N up to max_idle_reads (1000000), and a script that ends with
// <idle:N> gives the program exactly N empty keyboard reads, each with its
// idle step, before the run ends (the screen taken at the end shows the
// blinking cursor of the Nth step).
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
    EXPECT_EQ(most, "1000000");
    const auto r = run_torvale(dir, {"run", "TORVALEX", "--keys", "<idle:" + most + ">x", "--get", "request_code"});
    EXPECT_EQ(r.status, 0) << r.err;
    for (const std::string bad : {"1000001", "99999999999999", "-1", "1e3", ""}) {
        const auto refused = run_torvale(dir, {"run", "TORVALEX", "--keys", "<idle:" + bad + ">x"});
        EXPECT_EQ(refused.status, 2) << bad;
        EXPECT_NE(refused.err.find("idle"), std::string::npos) << refused.err;
    }
}

TEST(TrailingIdle, TheScreenAfterATrailingIdleShowsItsLastStep) {
    // The copies field of the print formatter: 97 empty reads after "AB"
    // leave its blink counter at 100, the last count that shows the field's
    // text in the cursor cell (the fill character 22); one read more shows
    // the insert cursor (177). A step short would show the text both times.
    const struct {
        const char* keys;
        const char* row25;
    } cases[] = {
        {"AB<idle:97>", "NUMBER of COPIES: [ AB\u25AC ]"},
        {"AB<idle:98>", "NUMBER of COPIES: [ AB\u2592 ]"},
        {"AB<idle:97><idle:1>", "NUMBER of COPIES: [ AB\u2592 ]"},
    };
    ScratchDir dir;
    for (const auto& c : cases) {
        const auto r = run_torvale(dir, {"run", "propprint", "--request", "1", "--keys", c.keys});
        EXPECT_EQ(r.status, 3) << c.keys << r.err;  // the keys ran out while the field waited
        EXPECT_EQ(r.row(25).substr(0, std::string(c.row25).size()), c.row25) << c.keys;
    }
}

}  // namespace
}  // namespace tv
