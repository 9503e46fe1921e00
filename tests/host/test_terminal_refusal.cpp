// Interactive runs on a terminal that cannot show the screen are refused with
// advice, before anything is drawn: run on a pseudo-terminal.
#include <gtest/gtest.h>

#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "support/run_torvale.hpp"

namespace tv {
namespace {

struct PtyRun {
    int status = -1;
    std::string output;
};

// Runs `torvale run helpmenu` with TERM=term on a pseudo-terminal of its own.
PtyRun run_on_pty(const char* term) {
    PtyRun r;
    int master = -1;
    const pid_t pid = ::forkpty(&master, nullptr, nullptr, nullptr);
    if (pid < 0) return r;
    if (pid == 0) {
        if (term)
            ::setenv("TERM", term, 1);
        else
            ::unsetenv("TERM");
        const std::string bin = testing::torvale_binary();
        ::execl(bin.c_str(), bin.c_str(), "run", "helpmenu", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    char buf[4096];
    for (;;) {
        const ssize_t n = ::read(master, buf, sizeof buf);
        if (n > 0)
            r.output.append(buf, static_cast<std::size_t>(n));
        else if (n < 0 && errno == EINTR)
            continue;
        else
            break;  // the child has closed the terminal
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::close(master);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return r;
}

TEST(TerminalRefusal, DumbUnsetOrUnknownTerminalIsRefusedWithAdvice) {
    for (const char* term : {"dumb", "no-such-terminal-type", static_cast<const char*>(nullptr)}) {
        const PtyRun r = run_on_pty(term);
        EXPECT_EQ(r.status, 2) << (term ? term : "(unset)") << r.output;
        EXPECT_NE(r.output.find("--keys"), std::string::npos) << r.output;
        // Refused before the screen was set up: no escape sequence was sent.
        EXPECT_EQ(r.output.find('\x1b'), std::string::npos) << r.output;
    }
    EXPECT_NE(run_on_pty("dumb").output.find("TERM=dumb"), std::string::npos);
}

}  // namespace
}  // namespace tv
