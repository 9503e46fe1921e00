// Interactive runs on a terminal: a terminal that cannot show the screen is
// refused with advice before anything is drawn; a type terminfo does not know
// runs on the built-in VT/xterm sequences after one warning. Run on a
// pseudo-terminal.
#include <gtest/gtest.h>

#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <string>

#include "support/run_torvale.hpp"

namespace tv {
namespace {

struct PtyRun {
    int status = -1;
    std::string output;
};

// Runs `torvale run helpmenu` with TERM=term (nullopt: unset) on a
// pseudo-terminal of its own, TERMINFO naming `terminfo` when given, and types
// `keys` on it.
PtyRun run_on_pty(std::optional<std::string> term, const std::string& keys = {}, const std::string& terminfo = {}) {
    PtyRun r;
    int master = -1;
    const pid_t pid = ::forkpty(&master, nullptr, nullptr, nullptr);
    if (pid < 0) return r;
    if (pid == 0) {
        testing::clear_settings();
        if (term)
            ::setenv("TERM", term->c_str(), 1);
        else
            ::unsetenv("TERM");
        if (!terminfo.empty()) ::setenv("TERMINFO", terminfo.c_str(), 1);
        ::setenv("TORVALE_DATA", testing::examples_dir().c_str(), 1);
        const std::string bin = testing::torvale_binary();
        ::execl(bin.c_str(), bin.c_str(), "run", "helpmenu", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    if (!keys.empty()) {
        ::usleep(300000);  // the screen is up; then the keys
        (void)!::write(master, keys.data(), keys.size());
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

std::size_t count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

TEST(TerminalRefusal, DumbUnsetOrHardcopyTerminalIsRefusedWithAdvice) {
    // A printing terminal of our own: it has no cursor addressing.
    testing::ScratchDir dir;
    dir.write("hardcopy.src", "tvhardcopy|a printing terminal,\n\thc, cols#80,\n");
    const auto tic = testing::run_command(dir, {"/usr/bin/tic", "-o", (dir / "info").string(), "hardcopy.src"});
    ASSERT_EQ(tic.status, 0) << tic.err;
    struct Case {
        std::optional<std::string> term;
        const char* says;
    };
    const Case cases[] = {
        {"dumb", "TERM=dumb"},
        {std::nullopt, "TERM is not set"},
        {"tvhardcopy", "TERM=tvhardcopy cannot move its cursor"},
    };
    for (const Case& c : cases) {
        const PtyRun r = run_on_pty(c.term, {}, (dir / "info").string());
        EXPECT_EQ(r.status, 2) << c.says << r.output;
        EXPECT_NE(r.output.find(c.says), std::string::npos) << r.output;
        EXPECT_NE(r.output.find("--keys"), std::string::npos) << r.output;
        // Refused before the screen was set up: no escape sequence was sent.
        EXPECT_EQ(r.output.find('\x1b'), std::string::npos) << r.output;
    }
}

TEST(TerminalRefusal, UnknownTerminalTypeRunsOnTheBuiltInTableWithOneWarning) {
    // Home (as xterm sends it) leaves the help menu.
    const PtyRun r = run_on_pty("xterm-no-such-entry", "\x1b[H");
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(count(r.output, "warning: terminfo has no entry for TERM=xterm-no-such-entry"), 1u) << r.output;
    // The screen came up on the alternate screen and was given back.
    EXPECT_NE(r.output.find("\x1b[?1049h"), std::string::npos);
    EXPECT_NE(r.output.find("\x1b[?1049l"), std::string::npos);
    EXPECT_NE(r.output.find("H E L P"), std::string::npos);
}

}  // namespace
}  // namespace tv
