// Command-line mistakes told the way the suite tells every failure: one line
// starting with "torvale", the words the user typed in the order typed, and
// the nearest subcommand or option when one is close.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace CLI {
class App;
class ParseError;
}  // namespace CLI

namespace tv {

// The candidate nearest to `word` (edit distance, at most about a third of
// its length), or "" when none is close.
std::string nearest(std::string_view word, const std::vector<std::string>& candidates);

// Parses the command line argv[1..] into `app`. Nothing when it parses; else
// the exit status, once the mistake is reported on standard error as above
// (or the help or version shown): 0 for --help and --version, else 2.
std::optional<int> parse_command_line(CLI::App& app, int argc, char** argv, const std::string& command = "torvale");

}  // namespace tv
