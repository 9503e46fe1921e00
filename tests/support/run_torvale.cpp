/*
 * Each run is a forked child that works inside a scratch folder and talks to the test through
 * files there. run_command redirects the child's standard streams to hidden files, waits for it to
 * end and only then reads them back into a TorvaleRun. run_torvale builds on it: it puts the
 * binary in front of the arguments and, for the subcommands that draw a screen, also asks for dump
 * files and loads them. The accessors then pick single cells and printed values out of that
 * collected text.
 */
#include "support/run_torvale.hpp"

#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace tv::testing {
namespace fs = std::filesystem;

namespace {

// A file that cannot be opened reads as an empty string, so a run that left no dump shows up as
// empty fields and not as an exception.
std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// A final newline adds no empty line: "a\nb\n" gives two entries, and empty text gives none.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

}  // namespace

int TorvaleRun::attr(int r, int c) const {
    // Two hex digits per cell: column 3 starts at digit offset 4, so "07021f" yields 0x1f. A row
    // that was not dumped throws from at().
    return std::stoi(attrs.at(static_cast<std::size_t>(r - 1)).substr(static_cast<std::size_t>((c - 1) * 2), 2), nullptr, 16);
}

std::string TorvaleRun::get(const std::string& name) const {
    for (const auto& line : lines_of(out))
        if (line.rfind(name + "=", 0) == 0) return line.substr(name.size() + 1);
    return "<missing>";
}

::testing::AssertionResult fields_are(const TorvaleRun& r, const Fields& expected) {
    ::testing::AssertionResult result = ::testing::AssertionSuccess();
    bool differs = false;
    for (const auto& [name, value] : expected) {
        const std::string got = r.get(name);
        if (got == value) continue;
        // Switched to a failure only once; assigning again would drop the differences already
        // streamed into it.
        if (!differs) result = ::testing::AssertionFailure();
        differs = true;
        result << "\n  " << name << " is " << ::testing::PrintToString(got) << ", expected " << ::testing::PrintToString(value);
    }
    return result;
}

ScratchDir::ScratchDir() {
    std::random_device rd;
    path_ = fs::temp_directory_path() / ("tvtest-" + std::to_string(::getpid()) + "-" + std::to_string(rd()));
    fs::create_directories(path_);
}

ScratchDir::~ScratchDir() {
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    fs::remove_all(path_, ec);
}

void ScratchDir::write(const std::string& name, const std::string& bytes) const {
    std::ofstream out(path_ / name, std::ios::binary | std::ios::trunc);
    out << bytes;
}

void ScratchDir::write_sparse(const std::string& name, std::uintmax_t size, const std::string& head) const {
    write(name, head);
    // Resizing comes after the head is written, because write truncates the file. A size below the
    // head's length would cut the head short.
    fs::resize_file(path_ / name, size);
}

std::string ScratchDir::read(const std::string& name) const { return slurp(path_ / name); }

std::string torvale_binary() { return TV_TORVALE_BIN; }
fs::path examples_dir() { return TV_EXAMPLES_DIR; }

namespace {
// A "NAME=VALUE" entry of the environment that is one of the programs' settings.
bool is_setting(std::string_view entry) { return entry.rfind("TORVALE_", 0) == 0; }
}  // namespace

// The environment of a child: this one without any TORVALE_* variable, then `env`.
std::vector<std::string> sealed_environment(const Env& env) {
    std::vector<std::string> out;
    for (char** e = environ; *e; ++e)
        if (!is_setting(*e)) out.emplace_back(*e);
    out.insert(out.end(), env.begin(), env.end());
    return out;
}

void clear_settings() {
    // Names are copied first and unset afterwards, since unsetenv alters the very array the loop
    // walks.
    std::vector<std::string> names;
    for (char** e = environ; *e; ++e) {
        const std::string_view v(*e);
        if (is_setting(v)) names.emplace_back(v.substr(0, v.find('=')));
    }
    for (const auto& n : names) ::unsetenv(n.c_str());
}

TorvaleRun run_command(const ScratchDir& dir, const std::vector<std::string>& argv, const Env& env, const std::string& input) {
    TorvaleRun r;
    const fs::path out = dir / ".stdout", err = dir / ".stderr", in_file = dir / ".stdin";
    if (!input.empty()) dir.write(".stdin", input);
    std::vector<std::string> environment = sealed_environment(env);
    std::vector<char*> envp;
    // These pointers refer into the strings of `environment`, which must stay alive and unchanged
    // until execve.
    for (auto& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        // Relative names in the arguments, such as ".screen", resolve against the scratch folder
        // from here on. Setup failures leave with 127, as a failed execve does; _exit skips the
        // exit handlers and stream flushing inherited from the test process.
        if (::chdir(dir.path().c_str()) != 0) ::_exit(127);
        const int in = ::open(input.empty() ? "/dev/null" : in_file.c_str(), O_RDONLY);
        const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || o < 0 || e < 0) ::_exit(127);
        ::dup2(in, 0);
        ::dup2(o, 1);
        ::dup2(e, 2);
        std::vector<char*> args;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        ::execve(args[0], args.data(), envp.data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child killed by a signal gets 128 plus its number, so signal 11 gives 139.
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    r.out = slurp(out);
    r.err = slurp(err);
    return r;
}

TorvaleRun run_torvale(const ScratchDir& dir, const std::vector<std::string>& args, const Env& env) {
    std::vector<std::string> argv{torvale_binary()};
    argv.insert(argv.end(), args.begin(), args.end());
    const bool is_run = !args.empty() && (args[0] == "run" || args[0] == "edit");
    if (is_run) {
        // Dumps of an earlier run in the same folder go first; otherwise a run that dies early
        // would seem to have produced them.
        for (const char* f : {".screen", ".attrs", ".trace"}) std::filesystem::remove(dir / f);
        argv.insert(argv.end(), {"--screen", ".screen", "--attrs", ".attrs", "--trace", ".trace"});
    }
    TorvaleRun r = run_command(dir, argv, env);
    if (is_run) {
        r.screen = lines_of(slurp(dir / ".screen"));
        r.attrs = lines_of(slurp(dir / ".attrs"));
        r.trace = lines_of(slurp(dir / ".trace"));
        r.printer = slurp(dir / "PRINTER.OUT");
    }
    return r;
}

std::vector<std::string> document_args(const std::vector<std::string>& lines, int left, int length) {
    std::vector<std::string> a;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // Block lines count from 1, so lines[0] becomes doc_lines[1], with its margin in
        // line_attr[1][0] and its length in line_attr[1][1].
        const std::string n = std::to_string(i + 1);
        a.insert(a.end(), {"--set", "doc_lines[" + n + "]=" + lines[i], "--set", "line_attr[" + n + "][0]=" + std::to_string(left),
                           "--set", "line_attr[" + n + "][1]=" + std::to_string(length)});
    }
    a.insert(a.end(), {"--set", "last_line=" + std::to_string(lines.size())});
    return a;
}

}  // namespace tv::testing
