/*
 * Runs the print client as a child process and returns what it printed, or throws CupsFailure with
 * those words. No shell is involved, so blanks in a title or file name need no quoting. The output
 * is read to its end before the child is waited for, as a child blocked on a full pipe would never
 * exit.
 */
#include "host/cups_print.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace tv {

std::string send_to_lp(const std::string& file, const std::optional<std::string>& destination, LpMode mode,
                       const std::string& title) {
    const char* named = std::getenv("TORVALE_LP");
    // A variable that is set but empty counts as not set.
    const std::string program = named && *named ? named : "lp";
    std::vector<std::string> words = {program};
    if (destination && !destination->empty()) words.insert(words.end(), {"-d", *destination});
    if (mode == LpMode::Raw) words.insert(words.end(), {"-o", "raw"});
    // The "--" ends the options, so a file name that starts with a dash is still taken as a file.
    words.insert(words.end(), {"-t", title, "--", file});
    std::vector<char*> args;
    // These pointers lead into the strings of words, which must not change until the child is
    // started.
    for (std::string& w : words) args.push_back(w.data());
    args.push_back(nullptr);

    // lp's answer and complaints both come back through one pipe.
    int fds[2];
    // Close-on-exec drops both pipe ends in the child; the copies made below as 1 and 2 stay open.
    if (::pipe2(fds, O_CLOEXEC) != 0) throw CupsFailure(std::string("lp: no pipe: ") + std::strerror(errno));
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
    pid_t pid = 0;
    const int started = ::posix_spawnp(&pid, program.c_str(), &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (started != 0) {
        ::close(fds[0]);
        throw CupsFailure(program + " cannot be started: " + std::strerror(started) +
                          " (the CUPS client: Debian package cups-client)");
    }
    std::string said;
    char buffer[4096];
    // Reading ends once no write end is open, which is why the parent has closed its own copy.
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) != 0;) {
        if (n < 0) {
            if (errno == EINTR) continue;
            break;
        }
        // Beyond the limit the output is still read but dropped, so that the child can go on
        // writing.
        if (said.size() < 16384) said.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fds[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    while (!said.empty() && (said.back() == '\n' || said.back() == '\r')) said.pop_back();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        // "lp -d NOSUCH: The printer or class does not exist."
        for (const std::string& prefix : {program + ": ", std::string("lp: "), std::string("Error - ")})
            if (said.rfind(prefix, 0) == 0) said.erase(0, prefix.size());
        // The prefixes came off because the command is put in front again: for NOSUCH, "lp: Error
        // - no queue" becomes "lp -d NOSUCH: no queue".
        const std::string what = program + (destination && !destination->empty() ? " -d " + *destination : "");
        throw CupsFailure(what + ": " + (said.empty() ? "failed with status " + std::to_string(WEXITSTATUS(status)) : said));
    }
    return said;
}

}  // namespace tv
