// The include graph of src/: every quoted include names a folder the
// including folder may use (the libraries it links), so no folder reaches
// upward or sideways and the graph has no circle. The command lines of the
// host alone may include the real terminal.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <map>
#include <set>
#include <string>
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
        {"editor", with_foundation({"format", "recovery"})},
        {"indexscan", with_foundation({"print"})},
        {"host", with_foundation({"recovery", "help", "calc", "print", "print/plain", "preview", "window", "propspace",
                                  "format", "editor", "indexscan"})},
        {"batch", with_foundation({"host", "preview"})},
        {"previewer", with_foundation({"host", "preview", "recovery", "batch"})},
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

}  // namespace
