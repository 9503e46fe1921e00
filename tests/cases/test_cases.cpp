// Whole runs as data: every tests/cases/*.case file is one `torvale run` with
// its block settings and keys, and what must come of it: the exit status,
// block fields, screen rows, the hand-offs and the exact printer bytes.
//
// A case file, line by line ("#" starts a comment; blank lines are skipped):
//   run PROGRAM          the program to start (default propprint)
//   request N            request_code; also: function N, file-name TEXT
//   set NAME=VALUE       a block field, texts with byte escapes <NNN>
//   margins LEFT LENGTH  the margins of the `line` lines after it (default 10 60)
//   line TEXT            the next document line (last_line follows the count)
//   file NAME BYTES      a file in the run's folder, its bytes as byte escapes
//   option --NAME VALUE  any other option of torvale run ("option --open 1=DATA.TXT")
//   keys SCRIPT          the keys typed (a key script)
//   status N             the exit status (default 0)
//   get NAME=VALUE       a block field at the end, as --get prints it
//   row N TEXT           screen row N as UTF-8 glyphs, trailing blanks not counted
//   trace NAME           the next hand-off target
//   printer              the rest of the file: the printer bytes as byte
//                        escapes; line breaks are not bytes, and "Nx BYTES"
//                        repeats the bytes of its line N times.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "shared/base/escapes.hpp"
#include "shared/base/text.hpp"
#include "support/run_torvale.hpp"

namespace tv {
namespace {

namespace fs = std::filesystem;
using testing::Args;
using testing::run_torvale;
using testing::ScratchDir;
using testing::TorvaleRun;

struct Case {
    std::string name;
    std::string program = "propprint";
    Args args;
    int status = 0;
    std::vector<std::pair<std::string, std::string>> gets;
    std::vector<std::pair<int, std::string>> rows;
    std::vector<std::string> trace;
    std::vector<std::pair<std::string, std::string>> files;
    bool checks_printer = false;
    std::string printer;
};

// "Nx BYTES" repeats the bytes N times; any other line is byte escapes.
std::string printer_line(const std::string& line) {
    const auto x = line.find("x ");
    if (x != std::string::npos && x > 0 && line.find_first_not_of("0123456789") == x)
        return repeat(parse_byte_escapes(line.substr(x + 2)), std::stoi(line.substr(0, x)));
    return parse_byte_escapes(line);
}

Case read_case(const fs::path& file) {
    Case c;
    c.name = file.stem().string();
    std::ifstream in(file);
    if (!in) throw std::runtime_error(file.string() + ": cannot be read");
    int n = 0;
    int left = 10, length = 60, lines = 0;
    for (std::string line; std::getline(in, line);) {
        ++n;
        if (line.empty() || line[0] == '#') continue;
        if (c.checks_printer) {
            c.printer += printer_line(line);
            continue;
        }
        const auto blank = line.find(' ');
        const std::string word = line.substr(0, blank);
        const std::string rest = blank == std::string::npos ? std::string() : line.substr(blank + 1);
        auto value_pair = [&] {
            const auto eq = rest.find('=');
            if (eq == std::string::npos) throw std::runtime_error(file.string() + ":" + std::to_string(n) + ": NAME=VALUE expected");
            return std::pair{rest.substr(0, eq), rest.substr(eq + 1)};
        };
        if (word == "run") c.program = rest;
        else if (word == "request" || word == "function" || word == "file-name") c.args.insert(c.args.end(), {"--" + word, rest});
        else if (word == "set") c.args.insert(c.args.end(), {"--set", rest});
        else if (word == "keys") c.args.insert(c.args.end(), {"--keys", rest});
        else if (word == "margins") {
            const auto space = rest.find(' ');
            left = std::stoi(rest.substr(0, space));
            length = std::stoi(rest.substr(space + 1));
        } else if (word == "line") {
            const std::string k = std::to_string(++lines);
            c.args.insert(c.args.end(), {"--set", "doc_lines[" + k + "]=" + rest, "--set", "line_attr[" + k + "][0]=" + std::to_string(left),
                                         "--set", "line_attr[" + k + "][1]=" + std::to_string(length)});
        } else if (word == "file" || word == "option") {
            const auto space = rest.find(' ');
            const std::string first = rest.substr(0, space), second = space == std::string::npos ? std::string() : rest.substr(space + 1);
            if (word == "file") c.files.emplace_back(first, parse_byte_escapes(second));
            else c.args.insert(c.args.end(), {first, second});
        }
        else if (word == "status") c.status = std::stoi(rest);
        else if (word == "get") c.gets.push_back(value_pair());
        else if (word == "row") {
            const auto space = rest.find(' ');
            c.rows.emplace_back(std::stoi(rest.substr(0, space)), space == std::string::npos ? std::string() : rest.substr(space + 1));
        } else if (word == "trace") c.trace.push_back(rest);
        else if (word == "printer") c.checks_printer = true;
        else throw std::runtime_error(file.string() + ":" + std::to_string(n) + ": unknown line \"" + word + "\"");
    }
    if (lines > 0) c.args.insert(c.args.end(), {"--set", "last_line=" + std::to_string(lines)});
    return c;
}

std::vector<fs::path> case_files() {
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(fs::path(TV_SOURCE_DIR) / "tests/cases"))
        if (e.path().extension() == ".case") files.push_back(e.path());
    std::sort(files.begin(), files.end());
    return files;
}

class CaseFile : public ::testing::TestWithParam<fs::path> {};

TEST_P(CaseFile, RunsAsWritten) {
    const Case c = read_case(GetParam());
    Args args{"run", c.program};
    args.insert(args.end(), c.args.begin(), c.args.end());
    for (const auto& [name, value] : c.gets) args.insert(args.end(), {"--get", name});
    ScratchDir dir;
    for (const auto& [name, bytes] : c.files) dir.write(name, bytes);
    const TorvaleRun r = run_torvale(dir, args);
    ASSERT_EQ(r.status, c.status) << r.err;
    for (const auto& [name, value] : c.gets) EXPECT_EQ(r.get(name), value) << name;
    for (const auto& [row, text] : c.rows) EXPECT_EQ(trim_right(r.row(row)), text) << "row " << row;
    if (!c.trace.empty()) {
        EXPECT_EQ(r.trace, c.trace);
    }
    if (c.checks_printer) {
        EXPECT_EQ(format_byte_escapes(r.printer), format_byte_escapes(c.printer));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, CaseFile, ::testing::ValuesIn(case_files()),
                         [](const ::testing::TestParamInfo<fs::path>& param) {
                             std::string name = param.param.stem().string();
                             for (char& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return name;
                         });

// The reader refuses what it does not know, naming the file and the line.
TEST(CaseFileReader, RefusesAnUnknownLine) {
    ScratchDir dir;
    dir.write("bad.case", "set last_line=1\nbogus 3\n");
    try {
        read_case(dir / "bad.case");
        FAIL() << "read";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("bad.case:2: unknown line \"bogus\""), std::string::npos) << e.what();
    }
}

}  // namespace
}  // namespace tv
