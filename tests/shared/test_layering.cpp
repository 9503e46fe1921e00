// Rules of the source tree. The include graph of src/: every quoted include
// names a folder the including folder may use (the libraries it links), so no
// folder reaches upward or sideways and the graph has no circle; the command
// lines of the host alone may include the real terminal. And the document's
// special characters are named in one place only.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {
namespace fs = std::filesystem;

const std::set<std::string> foundation = {"shared", "shared/base", "shared/io", "shared/block", "shared/console"};

std::set<std::string> with_foundation(std::set<std::string> s) {
    s.insert(foundation.begin(), foundation.end());
    return s;
}

// The folders each folder may include, besides itself.
const std::map<std::string, std::set<std::string>>& allowed() {
    static const std::map<std::string, std::set<std::string>> table = {
        {"shared/base", {}},
        {"shared/io", {"shared/base"}},
        {"shared/block", {"shared/base"}},
        {"shared/console", {"shared/base"}},
        {"shared", {"shared/base", "shared/io", "shared/block", "shared/console"}},
        {"terminal", {"shared/base", "shared/console"}},
        {"recovery", with_foundation({})},
        {"help", with_foundation({})},
        {"calc", with_foundation({})},
        {"print", with_foundation({})},
        {"print/plain", with_foundation({"print"})},
        {"preview", with_foundation({})},
        {"window", with_foundation({})},
        {"propspace", with_foundation({})},
        {"format", with_foundation({})},
        {"editor", with_foundation({"format"})},
        {"indexscan", with_foundation({"print"})},
        {"host", with_foundation({"recovery", "help", "calc", "print", "print/plain", "preview", "window", "propspace",
                                  "format", "editor", "indexscan"})},
        {"export", with_foundation({"print"})},
        {"batch", with_foundation({"host", "preview", "export"})},
        {"previewer", with_foundation({"host", "preview", "batch"})},
        {"exporter", with_foundation({"host", "export"})},
    };
    return table;
}

// Files of the host that are its command lines (they alone draw on a terminal).
bool is_command_line(const fs::path& file) {
    const std::string name = file.filename().string();
    return name == "run_command.cpp" || name.rfind("main_", 0) == 0;
}

// The target of a quoted include line ("#include \"a/b.hpp\"" -> "a/b.hpp"), or "".
std::string quoted_include(const std::string& line) {
    const auto hash = line.find_first_not_of(" \t");
    if (hash == std::string::npos || line[hash] != '#') return "";
    const auto word = line.find_first_not_of(" \t", hash + 1);
    if (word == std::string::npos || line.compare(word, 7, "include") != 0) return "";
    const auto open = line.find_first_not_of(" \t", word + 7);
    if (open == std::string::npos || line[open] != '"') return "";
    const auto close = line.find('"', open + 1);
    return close == std::string::npos ? "" : line.substr(open + 1, close - open - 1);
}

// The folder of an include target ("shared/base/errors.hpp" -> "shared/base").
std::string folder_of(const std::string& include) {
    const auto slash = include.rfind('/');
    return slash == std::string::npos ? "" : include.substr(0, slash);
}

TEST(Layering, EveryIncludeNamesAFolderItsFolderMayUse) {
    const fs::path src = fs::path(TV_SOURCE_DIR) / "src";
    std::vector<std::string> wrong;
    int files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(src)) {
        const auto ext = entry.path().extension();
        if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".hpp")) continue;
        ++files;
        const std::string folder = fs::relative(entry.path().parent_path(), src).generic_string();
        const auto rule = allowed().find(folder);
        if (rule == allowed().end()) {
            wrong.push_back(folder + ": a folder with no layering rule");
            continue;
        }
        std::ifstream in(entry.path());
        std::string line;
        for (int n = 1; std::getline(in, line); ++n) {
            const std::string included = quoted_include(line);
            if (included.empty()) continue;
            const std::string target = folder_of(included);
            if (target == folder || rule->second.count(target)) continue;
            if (folder == "host" && target == "terminal" && is_command_line(entry.path())) continue;
            wrong.push_back(fs::relative(entry.path(), src).generic_string() + ":" + std::to_string(n) + " includes " + included);
        }
    }
    EXPECT_GT(files, 100);
    for (const auto& w : wrong) ADD_FAILURE() << w;
}

// The rules themselves form no circle: a folder never reaches itself again
// through the folders it may use.
TEST(Layering, TheRulesHaveNoCircle) {
    std::map<std::string, int> state;  // 0 unseen, 1 on the path, 2 done
    std::vector<std::string> circle;
    std::function<bool(const std::string&)> visit = [&](const std::string& f) {
        if (state[f] == 1) return false;
        if (state[f] == 2) return true;
        state[f] = 1;
        const auto it = allowed().find(f);
        if (it != allowed().end())
            for (const auto& g : it->second)
                if (!visit(g)) {
                    circle.push_back(f);
                    return false;
                }
        state[f] = 2;
        return true;
    };
    for (const auto& [f, uses] : allowed()) EXPECT_TRUE(visit(f)) << "circle through " << f;
}

// A byte constant's value as written: '\xHH', static_cast<char>(N) or N.
std::optional<int> literal_value(std::string_view v) {
    auto number = [](std::string_view digits, int base) -> std::optional<int> {
        if (digits.empty()) return std::nullopt;
        int n = 0;
        for (const char c : digits) {
            const int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : 99;
            if (d >= base) return std::nullopt;
            n = n * base + d;
        }
        return n;
    };
    if (v.starts_with("'\\x") && v.ends_with("'")) return number(v.substr(3, v.size() - 4), 16);
    if (v.starts_with("static_cast<char>(") && v.ends_with(")")) return number(v.substr(18, v.size() - 19), 10);
    return number(v, 10);
}

// The byte constants a line defines ("constexpr char a = 20, b = '\x16';"): name -> value.
std::vector<std::pair<std::string, int>> byte_constants(std::string_view line) {
    std::vector<std::pair<std::string, int>> found;
    const auto at = line.find("constexpr ");
    if (at == std::string_view::npos) return found;
    std::string_view rest = line.substr(at + 10);
    bool typed = false;
    for (const std::string_view type : {"char ", "uint8_t ", "std::uint8_t ", "unsigned char "})
        if (rest.starts_with(type)) {
            rest.remove_prefix(type.size());
            typed = true;
            break;
        }
    if (!typed) return found;
    rest = rest.substr(0, rest.find(';'));
    while (!rest.empty()) {
        const auto comma = rest.find(',');
        std::string_view part = rest.substr(0, comma);
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
        const auto eq = part.find('=');
        if (eq == std::string_view::npos) break;
        auto trim = [](std::string_view t) {
            while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
            while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
            return t;
        };
        if (const auto v = literal_value(trim(part.substr(eq + 1)))) found.emplace_back(std::string(trim(part.substr(0, eq))), *v);
    }
    return found;
}

// The special characters as shared/base/chars.hpp names them: name -> code.
std::map<std::string, int> named_chars(const fs::path& header) {
    std::ifstream in(header);
    std::map<std::string, int> names;
    std::string line;
    while (std::getline(in, line))
        for (const auto& [name, code] : byte_constants(line)) names[name] = code;
    return names;
}

// A constant of a byte type anywhere else in src/ that takes one of those
// names, or is set to one of the marks by number, is a second definition.
std::vector<std::string> second_definitions(const fs::path& src) {
    const fs::path header = src / "shared/base/chars.hpp";
    const auto names = named_chars(header);
    std::set<int> marks;  // codes that mean only this in the text (22 and 25 are also screen fills)
    for (const auto& [name, code] : names)
        if (code != 22 && code != 25) marks.insert(code);
    std::vector<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(src)) {
        const auto ext = entry.path().extension();
        if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".hpp") || fs::equivalent(entry.path(), header)) continue;
        std::ifstream in(entry.path());
        std::string line;
        for (int n = 1; std::getline(in, line); ++n)
            for (const auto& [name, code] : byte_constants(line))
                if (names.count(name) || marks.count(code))
                    found.push_back(fs::relative(entry.path(), src).generic_string() + ":" + std::to_string(n) + ": " + line);
    }
    return found;
}

TEST(OneDefinition, TheSpecialCharactersAreNamedOnlyInChars) {
    const fs::path src = fs::path(TV_SOURCE_DIR) / "src";
    const auto names = named_chars(src / "shared/base/chars.hpp");
    EXPECT_EQ(names.at("paragraph_mark"), 20);
    EXPECT_EQ(names.at("page_break"), 247);
    for (const auto& w : second_definitions(src)) ADD_FAILURE() << "a second definition: " << w;
}

// The check finds what it is for: a copy of a name, a mark by number in any
// of its spellings, and nothing in constants that only share a number.
TEST(OneDefinition, TheCheckFindsACopyInAnySpelling) {
    const fs::path tree = fs::temp_directory_path() / ("tv-one-definition-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    fs::remove_all(tree);
    fs::create_directories(tree / "shared/base");
    fs::copy_file(fs::path(TV_SOURCE_DIR) / "src/shared/base/chars.hpp", tree / "shared/base/chars.hpp");
    struct Case {
        std::string line;
        bool found;
    };
    const Case cases[] = {
        {"constexpr char paragraph_mark = 20;", true},
        {"inline constexpr char mark = '\\x14';", true},
        {"constexpr uint8_t pb = 247;", true},
        {"constexpr uint8_t first = 1, pb = 247;", true},
        {"constexpr char wheel = static_cast<char>(237);", true},
        {"constexpr char soft_hyphen = '\\x16';", true},
        {"constexpr char empty_cell = '\\x16';", false},
        {"constexpr int last_text_row = 22;", false},
        {"constexpr int max_list = 20;", false},
        {"constexpr char mark = chars::paragraph_mark;", false},
    };
    for (const auto& c : cases) {
        std::ofstream(tree / "copy.cpp") << "namespace tv {\n" << c.line << "\n}\n";
        EXPECT_EQ(second_definitions(tree).size(), c.found ? 1u : 0u) << c.line;
    }
    fs::remove_all(tree);
}

}  // namespace
