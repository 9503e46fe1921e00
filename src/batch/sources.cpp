/*
 * Turns the roots, globs and shard of a batch into a sorted list of documents with unique relative
 * paths. find_sources() sends each folder through walk_folder(), which keeps the files that
 * selected() accepts, and adds single files directly. Unlistable folders are only reported, while
 * a missing root or a clash of relative paths throws. Sharding is separate: parse_shard() reads
 * K/N and in_shard() tests one relative path against it.
 */
#include "batch/sources.hpp"

#include "shared/base/text.hpp"

#include <algorithm>
#include <charconv>
#include <fnmatch.h>

namespace tv::batch {
namespace fs = std::filesystem;

const std::vector<std::string>& default_includes() {
    static const std::vector<std::string> globs = {"*.DOC", "*.QV"};
    return globs;
}

// Having no "/", these names match in every folder of the tree and in any letter case.
const std::vector<std::string>& default_excludes() {
    static const std::vector<std::string> globs = {"HELP.QV", "INDEX.QV", "TABLE.QV", "DRIVER1.QV", "DRIVER2.QV", "ENV.QV"};
    return globs;
}

bool glob_matches(std::string_view glob, std::string_view relative_path) {
    const std::string pattern(glob);
    std::string subject(relative_path);
    if (pattern.find('/') == std::string::npos) {
        const auto slash = subject.rfind('/');
        if (slash != std::string::npos) subject.erase(0, slash + 1);
        return ::fnmatch(pattern.c_str(), subject.c_str(), FNM_CASEFOLD) == 0;
    }
    return ::fnmatch(pattern.c_str(), subject.c_str(), FNM_CASEFOLD | FNM_PATHNAME) == 0;
}

namespace {

// An exclude wins over an include, and an empty include list selects nothing.
bool selected(const Selection& s, const std::string& relative) {
    const auto hit = [&](const std::string& g) { return glob_matches(g, relative); };
    return std::any_of(s.includes.begin(), s.includes.end(), hit) && std::none_of(s.excludes.begin(), s.excludes.end(), hit);
}

void walk_folder(const fs::path& root, const std::string& prefix, const Selection& selection, std::vector<Source>& out,
                 std::vector<std::string>& unlisted) {
    std::error_code ec;
    fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, ec);
    if (ec) {
        unlisted.push_back(root.string() + ": " + ec.message());
        return;
    }
    for (const fs::recursive_directory_iterator end; it != end; it.increment(ec)) {
        if (ec) {
            unlisted.push_back(it->path().string() + ": " + ec.message());
            ec.clear();
            continue;
        }
        std::error_code kind_ec;
        // The entry's own type is read without following links, so a link to a folder isn't
        // mistaken for a folder here.
        const fs::file_status own = it->symlink_status(kind_ec);
        if (fs::is_directory(own)) {  // walked into by the iterator itself, unless it is the output folder
            // The folders are compared by identity on disk, so a differently spelled path to the
            // output folder is still recognised. A failed comparison counts as no match.
            if (!selection.skip_folder.empty() && fs::equivalent(it->path(), selection.skip_folder, kind_ec)) it.disable_recursion_pending();
            continue;
        }
        // A link to a folder is not walked; any other entry is a candidate.
        if (fs::is_symlink(own) && fs::is_directory(it->status(kind_ec))) continue;
        const std::string relative = prefix + it->path().lexically_relative(root).generic_string();
        if (selected(selection, relative)) out.push_back({it->path(), relative});
    }
}

}  // namespace

std::vector<Source> find_sources(const std::vector<fs::path>& roots, const Selection& selection, std::vector<std::string>& unlisted) {
    std::vector<Source> out;
    const bool several = roots.size() > 1;
    for (const fs::path& given : roots) {
        std::error_code ec;
        const fs::file_status st = fs::status(given, ec);
        // "docs/" ends in an empty file name, so its parent path "docs" supplies the name used as
        // a prefix.
        const fs::path root = given.has_filename() ? given : given.parent_path();
        if (fs::is_directory(st)) {
            const std::string name = fs::absolute(root).lexically_normal().filename().generic_string();
            walk_folder(given, several ? name + "/" : "", selection, out, unlisted);
        } else if (fs::exists(fs::symlink_status(given, ec))) {
            // A file named on the command line is taken whatever its name.
            out.push_back({given, root.filename().generic_string()});
        } else {
            throw SourceError(given.string() + ": no such file or folder");
        }
    }
    // Sorting puts equal relative paths side by side, so comparing neighbours finds every clash.
    // The roots "x/in" and "y/in", each holding A.DOC, both yield "in/A.DOC" and are refused.
    std::sort(out.begin(), out.end(), [](const Source& a, const Source& b) { return a.relative < b.relative; });
    for (std::size_t k = 1; k < out.size(); ++k)
        if (out[k].relative == out[k - 1].relative)
            throw SourceError(out[k - 1].path.string() + " and " + out[k].path.string() + " would both be written as " +
                              out[k].relative);
    return out;
}

std::uint64_t path_hash(std::string_view relative) { return fnv1a(relative); }

// The count must not be zero, which parse_shard() ensures. Each path has one remainder, so the
// shards 0/N to N-1/N together cover every document exactly once.
bool in_shard(std::string_view relative, Shard shard) { return path_hash(relative) % shard.count == shard.index; }

Shard parse_shard(std::string_view text) {
    const auto bad = [&] { return SourceError("--shard " + std::string(text) + ": expected K/N with 0 <= K < N, e.g. 0/4"); };
    const auto slash = text.find('/');
    if (slash == std::string_view::npos) throw bad();
    const auto number = [&](std::string_view t) {
        unsigned v = 0;
        const auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
        // Parsing must consume the whole part: "1/4x" and "1/2/3" stop early and are refused, as
        // are an empty part, a sign and a number too big for unsigned.
        if (t.empty() || ec != std::errc() || p != t.data() + t.size()) throw bad();
        return v;
    };
    Shard s{number(text.substr(0, slash)), number(text.substr(slash + 1))};
    if (s.count < 1 || s.count > 100000 || s.index >= s.count) throw bad();
    return s;
}

}  // namespace tv::batch
