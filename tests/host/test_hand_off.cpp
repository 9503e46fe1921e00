// Hand-off between programs and the runtime context's small services.
#include <gtest/gtest.h>

#include "host/editor_defaults.hpp"
#include "host/registry.hpp"
#include "host/run_command.hpp"
#include "shared/console/scripted_backend.hpp"

namespace tv {
namespace {

// Checks how one program starts another and how failures become error numbers, calling the runtime
// directly rather than through a process. A hand-off that can start leaves the caller as a HandOff
// exception, which follow_hand_offs handles in its loop; one that can't becomes an error number or
// ends the program. The machines here have a fresh block and no scripted keys, and need a launcher
// just where programs are started.
Machine machine(const ProgramLauncher* launcher, MachineSettings s = {}) {
    return Machine(fresh_block(), std::make_unique<ScriptedBackend>(), std::make_unique<Printer>(), std::move(s), launcher);
}

TEST(HandOff, NamesWithAndWithoutExe) {
    const Registry reg;
    // Case doesn't matter and .EXE may be left off, but another extension or an empty base name is
    // refused.
    for (const char* name : {"TORVALEX", "TORVALEX.EXE", "torvalex.exe", "HELPMENU", "helpmenu.EXE", "TORVALEI.EXE"})
        EXPECT_TRUE(reg.can_start(name)) << name;
    for (const char* name : {"NOSUCH.EXE", "TORVALEX.COM", "", ".EXE"}) EXPECT_FALSE(reg.can_start(name)) << name;
    EXPECT_TRUE(is_editor_name("TORVALE.EXE"));
    EXPECT_TRUE(is_editor_name("TORVALE"));
    EXPECT_FALSE(is_editor_name("TORVALEX"));
}

TEST(HandOff, TargetThatCannotStartIsARunTimeErrorInTheCaller) {
    const Registry reg;
    Machine m = machine(&reg);
    try {
        hand_off(m, "NOSUCH.EXE");
        // Reached if hand_off returns, which it must not do either way: it throws RunError or
        // HandOff.
        FAIL();
    } catch (const RunError& e) {
        EXPECT_EQ(e.number, err::file_not_found);
    }
    EXPECT_THROW(hand_off(m, "TORVALEX.EXE"), HandOff);
    EXPECT_THROW(hand_off(m, "TORVALE"), HandOff);
}

TEST(HandOff, TrapWhoseHandOffFailsEndsTheProgramInsteadOfLooping) {
    const Registry reg;
    Machine m = machine(&reg);
    // A RunError here would lead back into the trap that made the call, so the failure comes out
    // as ProgramEnd instead.
    EXPECT_THROW(hand_off_from_trap(m, "NOSUCH.EXE"), ProgramEnd);
    EXPECT_THROW(hand_off_from_trap(m, "TORVALEX.EXE"), HandOff);
}

TEST(HandOff, HostFollowsHandOffsAndTracesThem) {
    const Registry reg;
    Machine m = machine(&reg);
    m.block.error_number = 53;
    std::ostringstream trace;
    // No keys: the recovery screen waits, so the run ends on the exhausted script.
    const RunResult r = follow_hand_offs(m, reg, "TORVALEX", &trace);
    EXPECT_EQ(r.outcome, RunOutcome::KeysExhausted);
    EXPECT_EQ(exit_status(r.outcome), 3);
    // TORVALEX is started directly and hands off to nothing, so the trace stays empty.
    EXPECT_EQ(trace.str(), "");
}

TEST(Trapped, MapsFailuresAndLetsControlTransfersThrough) {
    EXPECT_EQ(trapped([] {}), std::nullopt);
    EXPECT_EQ(trapped([] { throw RunError(61); }), 61);
    EXPECT_EQ(trapped([] { throw std::bad_alloc(); }), err::out_of_memory);
    EXPECT_EQ(trapped([] { throw std::out_of_range("x"); }), err::bad_argument);
    EXPECT_EQ(trapped([] { throw std::system_error(ENOSPC, std::generic_category()); }), err::disk_full);
    // These two are not failures: turned into error numbers, they would never reach the code that
    // switches programs or ends the run.
    EXPECT_THROW(trapped([] { throw HandOff{"X"}; }), HandOff);
    EXPECT_THROW(trapped([] { throw KeysExhausted{}; }), KeysExhausted);
}

TEST(ErrorNumbers, OsFailuresMapToTheirNumbers) {
    // Several causes may share a number: a read-only file system and a denied access both give 70.
    const std::pair<int, int> cases[] = {{ENOENT, 53}, {ENOSPC, 61}, {EROFS, 70}, {EACCES, 70}, {EIO, 72},
                                         {ENAMETOOLONG, 64}, {EMFILE, 67}, {ENXIO, 68}, {ENOMEDIUM, 71}};
    for (auto [os, ours] : cases) EXPECT_EQ(error_from_errno(os), ours) << os;
}

TEST(Runtime, DateAndStringSpace) {
    MachineSettings s;
    s.date = "12-22-2026";
    s.string_space = 1000;
    Machine m = machine(nullptr, s);
    EXPECT_EQ(today(m), "12-22-2026");
    // Measured rather than taken as 1000, so the test doesn't depend on what a fresh block already
    // uses.
    const long before = free_string_space(m);
    m.block.doc_lines[5] = std::string(10, 'x');
    EXPECT_EQ(free_string_space(m), before - 10);
    m.block.doc_lines[6] = std::string(5000, 'x');
    // 5000 characters exceed the 1000 set above; the result stops at 0 and doesn't go negative.
    EXPECT_EQ(free_string_space(m), 0);
    Machine now = machine(nullptr);
    const std::string d = today(now);
    // With no date set the value isn't known in advance, so the length and the dashes are checked,
    // as in 12-22-2026.
    ASSERT_EQ(d.size(), 10u);
    EXPECT_EQ(d[2], '-');
    EXPECT_EQ(d[5], '-');
}

}  // namespace
}  // namespace tv
