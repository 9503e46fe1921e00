// Two runs on one block file at once: the second waits for the first, so
// no update is lost; one that waits too long is refused with status 2. The
// same holds for two editors of one document.
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>

#include "shared/base/file_lock.hpp"
#include "shared/base/text.hpp"
#include "shared/block/block_file.hpp"
#include "support/run_names.hpp"

extern char** environ;

namespace tv {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Starts `torvale ARGS` in `dir` with its outputs thrown away.
pid_t start(const ScratchDir& dir, const Args& args) {
    std::vector<std::string> argv = {testing::torvale_binary()};
    for (const auto& a : args) argv.push_back(a);
    std::vector<char*> ptrs;
    for (auto& a : argv) ptrs.push_back(a.data());
    ptrs.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addchdir_np(&actions, dir.path().c_str());
    pid_t pid = -1;
    EXPECT_EQ(posix_spawn(&pid, ptrs[0], &actions, nullptr, ptrs.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

int status_of(pid_t pid) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

Args update(const std::string& field, const std::string& value, const std::string& block) {
    return {"run", "TORVALEX", "--keys", "x", "--block", block, "--printer", "P.OUT", "--set", field + "=" + value};
}

TEST(BlockLock, TwoRunsAtOnceLoseNoUpdate) {
    ScratchDir dir;
    for (const bool fresh : {true, false}) {  // a block file that exists, and one that the first run makes
        for (int round = 0; round < 100; ++round) {
            const std::string block = "B" + std::to_string(round) + (fresh ? "N" : "E") + ".BLK";
            if (!fresh) {
                ASSERT_EQ(run_command(dir, {testing::torvale_binary(), "run", "TORVALEX", "--keys", "x", "--block", block}).status, 0);
            }
            const std::string a = "one " + std::to_string(round), b = "two " + std::to_string(round);
            const pid_t first = start(dir, update("doc_lines[1]", a, block));
            const pid_t second = start(dir, update("doc_lines[2]", b, block));
            const int s1 = status_of(first), s2 = status_of(second);
            ASSERT_TRUE((s1 == 0 || s1 == 2) && (s2 == 0 || s2 == 2)) << s1 << " " << s2;
            const SharedBlock got = read_block_file((dir / block).string());
            if (s1 == 0) {
                EXPECT_EQ(got.doc_lines[1], a) << block;
            }
            if (s2 == 0) {
                EXPECT_EQ(got.doc_lines[2], b) << block;
            }
        }
    }
}

TEST(BlockLock, ARunThatWaitsTooLongIsRefused) {
    ScratchDir dir;
    ASSERT_EQ(run_command(dir, {testing::torvale_binary(), "run", "TORVALEX", "--keys", "x", "--block", "B.BLK"}).status, 0);
    dir.write("DOC.QV", "");
    for (const auto& [path, args] : std::vector<std::pair<std::string, Args>>{
             {"B.BLK", {"run", "TORVALEX", "--keys", "x", "--block", "B.BLK", "--lock-wait", "0.2"}},
             {"NEW.BLK", {"run", "TORVALEX", "--keys", "x", "--block", "NEW.BLK", "--lock-wait", "0.2"}},
             {"EDITED.DOC", {"edit", "EDITED.DOC", "--keys", "<Esc>", "--lock-wait", "0.2"}},
         }) {
        // Another run has the file: hold its lock as that run would.
        const FileLock other(dir / path, 1s, "file");
        ASSERT_TRUE(other.held());
        const auto start_time = std::chrono::steady_clock::now();
        const auto r = run_command(dir, with({testing::torvale_binary()}, args));
        EXPECT_EQ(r.status, 2) << path << ": " << r.err;
        EXPECT_NE(r.err.find(path + " is in use by another run"), std::string::npos) << r.err;
        EXPECT_LT(std::chrono::steady_clock::now() - start_time, 30s);
    }
    EXPECT_FALSE(fs::exists(dir / "NEW.BLK"));
}

// A file not made yet is locked through a lock file in /tmp, named after its
// full path, which its holder removes when it lets go: runs on ever new
// block files leave no lock files behind.
TEST(BlockLock, TheLockFileOfAFileNotMadeYetGoesWithItsHolder) {
    ScratchDir dir;
    const fs::path target = fs::weakly_canonical(dir / "NEW.BLK");
    char name[64];
    std::snprintf(name, sizeof name, "torvale-%016llx.lock", static_cast<unsigned long long>(fnv1a(target.string())));
    const fs::path lock_file = fs::path("/tmp") / name;
    {
        const FileLock held(target, 1s, "block file");
        ASSERT_TRUE(held.held());
        EXPECT_TRUE(fs::exists(lock_file));
    }
    EXPECT_FALSE(fs::exists(lock_file));
    ASSERT_EQ(run_command(dir, {testing::torvale_binary(), "run", "TORVALEX", "--keys", "x", "--block", "NEW.BLK"}).status, 0);
    EXPECT_TRUE(fs::exists(target));
    EXPECT_FALSE(fs::exists(lock_file));
    // A run ended by a signal while it holds one leaves none either.
    const fs::path other = fs::weakly_canonical(dir / "OTHER.BLK");
    std::snprintf(name, sizeof name, "torvale-%016llx.lock", static_cast<unsigned long long>(fnv1a(other.string())));
    for (const int sig : {SIGTERM, SIGHUP, SIGINT}) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            const FileLock held(other, 1s, "block file");
            if (!fs::exists(fs::path("/tmp") / name)) ::_exit(3);
            ::raise(sig);
            ::_exit(4);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << status;
        EXPECT_FALSE(fs::exists(fs::path("/tmp") / name)) << sig;
    }
}

}  // namespace
}  // namespace tv
