/*
 * Decides which command lines belong to a helper program and starts those helpers in two ways.
 * exec_helper_program replaces this process, so the helper's exit status becomes the command's
 * own. draw_stream instead spawns the preview as a child, hands it the block through a temporary
 * file, collects its error text through a pipe and waits, turning a failure into an exception.
 * draw_stream_pdf builds on it and then counts the sheets in this process.
 */
#include "host/preview_dispatch.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <iostream>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>
#include <algorithm>

#include "preview/installed_printer.hpp"
#include "preview/printer_model.hpp"
#include "preview/profile.hpp"
#include "shared/block/block_file.hpp"
#include "shared/base/safe_write.hpp"

extern char** environ;

namespace tv {
namespace fs = std::filesystem;

namespace {

// A file descriptor closed at the end of its scope.
struct Fd {
    // A negative value means nothing to close; draw_stream sets it after closing the descriptor
    // early.
    int fd = -1;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

// A block file for the child, removed afterwards.
class TemporaryBlock {
public:
    explicit TemporaryBlock(const SharedBlock& b) : file_("torvale-block") { write_block_file(file_.path(), b); }
    const fs::path& path() const { return file_.path(); }

private:
    TemporaryFile file_;
};

// The sheets the preview draws of the stream: those the printer model counts.
int sheets_of(const std::string& stream_file, const SharedBlock& b) {
    const std::string stream = preview::read_stream_file(stream_file);
    const preview::InstalledPrinter installed = preview::installed_from(b);
    const preview::Profile& profile = preview::detect_profile(stream, installed.printer_type);
    // Counted without keeping a mark.
    const int sheets = preview::plan_sheets(stream, profile, installed.model, 0).summary.sheets;
    return preview::sheets_drawn(sheets);
}

}  // namespace

bool is_preview_command(std::string_view word) { return word == "preview" || word == "print" || word == "batch"; }

bool runs_in_preview_program(int argc, char** argv) { return argc >= 2 && is_preview_command(argv[1]); }

// Both words are needed: "doc export" and "doc import" match, while "doc" alone or with another
// word stays in this program.
bool runs_in_export_program(int argc, char** argv) {
    return argc > 2 && std::string_view(argv[1]) == "doc" &&
           (std::string_view(argv[2]) == "export" || std::string_view(argv[2]) == "import");
}

namespace {

// A helper program beside this one, or the one the variable `named_by` names.
fs::path helper_program(const char* named_by, const char* name) {
    // A variable set to an empty string counts as unset.
    if (const char* named = std::getenv(named_by); named && *named) return named;
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::path(name) : self.parent_path() / name;
}

}  // namespace

fs::path preview_program() { return helper_program("TORVALE_PREVIEW_PROGRAM", "torvale-preview"); }

fs::path export_program() { return helper_program("TORVALE_EXPORT_PROGRAM", "torvale-export"); }

// Returns only when the start failed. The message reads argv[1], so callers must have checked that
// a subcommand is present.
int exec_helper_program(const fs::path& program, int argc, char** argv) {
    std::vector<char*> args(argv, argv + argc);
    args.push_back(nullptr);
    // Text still buffered here would be lost once the process image is replaced.
    std::cout.flush();
    ::execv(program.c_str(), args.data());
    std::cerr << "torvale: " << argv[1] << ": " << program.string() << " cannot be started: " << std::strerror(errno)
              << " (it is built and installed beside torvale)\n";
    return 2;
}

int draw_stream_pdf(const std::string& stream, const SharedBlock& b, const std::string& pdf) {
    // Drawing comes first, so a failed preview throws before the stream is read again for the
    // count.
    draw_stream(stream, b, {"--pdf", pdf});
    return sheets_of(stream, b);
}

void draw_stream(const std::string& stream, const SharedBlock& b, const std::vector<std::string>& outputs) {
    // Must live until the child has been waited for, since the child reads this file; its
    // destructor removes it at the end of the scope.
    const TemporaryBlock block(b);
    const std::string program = preview_program().string();
    std::vector<std::string> words = {program, "preview", stream, "--block", block.path().string()};
    words.insert(words.end(), outputs.begin(), outputs.end());
    // Output to standard output ("-") goes to ours.
    const bool to_stdout = std::find(outputs.begin(), outputs.end(), "-") != outputs.end();
    std::vector<char*> args;
    // The pointers lead into the strings of `words`, which must not grow or change from here until
    // the spawn.
    for (std::string& w : words) args.push_back(w.data());
    args.push_back(nullptr);

    // The child's words go to a pipe (the editor's screen is not theirs).
    int pipe_fds[2];
    // Close-on-exec keeps both pipe ends out of the child; the copy made on descriptor 2 does not
    // inherit that flag and stays open.
    if (::pipe2(pipe_fds, O_CLOEXEC) != 0) throw std::runtime_error(std::string("no pipe: ") + std::strerror(errno));
    Fd read_end{pipe_fds[0]};
    Fd write_end{pipe_fds[1]};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (!to_stdout) posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, write_end.fd, 2);
    pid_t pid = 0;
    const int started = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0) throw std::runtime_error(program + " cannot be started: " + std::strerror(started));
    ::close(write_end.fd);
    // The parent's write end has to be closed, or the read loop would never see the end of the
    // pipe. The -1 stops the destructor from closing the number a second time.
    write_end.fd = -1;

    std::string said;
    char buffer[4096];
    for (ssize_t n; (n = ::read(read_end.fd, buffer, sizeof buffer)) != 0;) {
        if (n < 0) {
            if (errno == EINTR) continue;
            break;
        }
        // Reading goes on after the limit and drops the rest, because a child facing a full pipe
        // would block and never exit. The size is tested before appending, so the text can pass 64
        // KiB by less than one buffer.
        if (said.size() < 64 * 1024) said.append(buffer, static_cast<std::size_t>(n));
    }
    int status = 0;
    // A signal may interrupt the wait; it is repeated so the child is reaped and `status` is
    // filled in.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        // The last line the child wrote says why, without its own name.
        while (!said.empty() && (said.back() == '\n' || said.back() == '\r')) said.pop_back();
        // With "first\nlast" the break is at 5 and the text from 6, "last", is kept; without a
        // break the whole text is used. Trailing line ends were stripped above, else this would be
        // empty.
        std::string why = said.substr(said.rfind('\n') == std::string::npos ? 0 : said.rfind('\n') + 1);
        if (why.rfind("torvale: preview: ", 0) == 0) why.erase(0, std::string_view("torvale: preview: ").size());
        // A silent child still gets a reason: its exit status, or that it was stopped when it did
        // not exit by itself.
        if (why.empty()) why = WIFEXITED(status) ? "the preview ended with status " + std::to_string(WEXITSTATUS(status)) : "the preview was stopped";
        throw std::runtime_error(why);
    }
}

}  // namespace tv
