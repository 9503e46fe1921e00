// Command-line mistakes told the way the suite tells every failure: one line
// starting with "torvale", the words the user typed in the order typed, and
// the nearest subcommand or option when one is close.
#pragma once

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

// Reports a parse error of `app` (the command line argv[1..]) on standard
// error and returns the exit status: 0 for --help and --version, else 2.
int report_parse_error(CLI::App& app, const CLI::ParseError& e, int argc, char** argv, const std::string& command = "torvale");

}  // namespace tv
