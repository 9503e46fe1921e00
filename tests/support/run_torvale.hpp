// Runs `torvale run ...` as a child process in a scratch folder and collects
// what the run left: exit status, standard output, screen, attributes, trace
// and printer bytes. Used by the end-to-end tests of every program.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tv::testing {

// The arguments of a command.
using Args = std::vector<std::string>;

// `a` followed by `b`.
inline Args with(Args a, const Args& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// "--get NAME" for each of the names.
inline Args get_args(const std::vector<std::string>& names) {
    Args a;
    for (const auto& n : names) a.insert(a.end(), {"--get", n});
    return a;
}

// Whether `text` holds `part` anywhere (a message, a screen row, a file).
inline bool has(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

struct TorvaleRun {
    int status = -1;
    std::string out, err;
    std::vector<std::string> screen;  // 25 lines of glyphs (UTF-8)
    std::vector<std::string> attrs;   // 25 lines of 160 hex digits
    std::vector<std::string> trace;
    std::string printer;              // bytes the printer received (PRINTER.OUT)

    // The screen row (1-based) as UTF-8 glyphs.
    const std::string& row(int r) const { return screen.at(static_cast<std::size_t>(r - 1)); }
    // The attribute of a cell (1-based row and column).
    int attr(int r, int c) const;
    // The value printed by --get NAME, or "<missing>".
    std::string get(const std::string& name) const;
};

// Block fields and the values a run should have printed for them (--get).
using Fields = std::vector<std::pair<std::string, std::string>>;

// Checks a run's block fields against a table, for
// EXPECT_TRUE(fields_are(r, {{"last_line", "3"}, {"doc_lines[1]", "one"}}));
// a failure names every field that differs and what it holds.
::testing::AssertionResult fields_are(const TorvaleRun& r, const Fields& expected);

// A scratch folder, removed at the end of the test.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }
    void write(const std::string& name, const std::string& bytes) const;
    // A file of `size` bytes: `head`, then zero bytes that take no room on the disk.
    void write_sparse(const std::string& name, std::uintmax_t size, const std::string& head = "") const;
    std::string read(const std::string& name) const;

private:
    std::filesystem::path path_;
};

// Settings for a child, "NAME=VALUE" each. Every program a test starts runs
// without the TORVALE_* settings of the developer's environment; a test that
// means to use one gives it here.
using Env = std::vector<std::string>;

// Removes every TORVALE_* variable from this process's environment: for a
// test's own forked child before it starts a program.
void clear_settings();

// Runs `torvale ARGS...` in `dir`; `run` adds --screen, --attrs and --trace
// itself and the printer goes to PRINTER.OUT in `dir` unless ARGS say otherwise.
TorvaleRun run_torvale(const ScratchDir& dir, const std::vector<std::string>& args, const Env& env = {});
// Runs any command (argv[0] a path) in `dir`; only status, out and err are
// set. Standard input is `input` (empty: /dev/null).
TorvaleRun run_command(const ScratchDir& dir, const std::vector<std::string>& argv, const Env& env = {},
                       const std::string& input = {});

// `torvale run` arguments that put these lines into the block (texts with
// byte escapes), each at column `left` with line length `length`.
std::vector<std::string> document_args(const std::vector<std::string>& lines, int left, int length);

// The path of the torvale binary and of the built sample files.
std::string torvale_binary();
std::filesystem::path examples_dir();

}  // namespace tv::testing
