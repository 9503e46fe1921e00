// The documents of an archive: the folders given are walked, the files whose
// names match the include globs and none of the exclude globs are taken, each
// under the path it has relative to the folder it was found in; that path
// names its outputs under the output folder (the tree is mirrored) and
// decides its shard.
#pragma once

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "shared/base/errors.hpp"

namespace tv::batch {

// What the walk takes when no --include is given: documents by the names
// the suite gives them. Files of the suite that are not documents (the help
// file, the index key list, the drivers, the envelope template) are left out
// unless an --include names them.
const std::vector<std::string>& default_includes();
const std::vector<std::string>& default_excludes();

// Whether `name` matches the glob (*, ?, [...]), case-insensitively. A glob
// with a "/" is matched against the whole relative path, else the file name.
bool glob_matches(std::string_view glob, std::string_view relative_path);

struct Selection {
    std::vector<std::string> includes = default_includes();
    std::vector<std::string> excludes = default_excludes();
    // A folder the walk does not enter: the output folder, when it lies
    // below a source folder.
    std::filesystem::path skip_folder;
};

struct Source {
    std::filesystem::path path;  // as found (the walk's root joined with `relative`)
    std::string relative;        // "a/b/LETTER.DOC": its place in the mirrored tree
};

// Bad sources given on the command line (a missing folder, two sources that
// would land on one place in the mirrored tree).
struct SourceError : UserError {
    using UserError::UserError;
};

// Walks `roots` (folders or single files). One folder: paths relative to it;
// several roots: each under its own name. Symbolic links to folders are not
// followed (a link loop cannot trap the walk); any other entry whose name
// matches is taken, even one that cannot be read, so that it gets its line
// in the manifest. Folders that cannot be listed are returned in `unlisted`.
// The result is sorted by relative path.
std::vector<Source> find_sources(const std::vector<std::filesystem::path>& roots, const Selection& selection,
                                 std::vector<std::string>& unlisted);

// The shard a document falls in: a stable 64-bit hash (FNV-1a) of its
// relative path, modulo `shards`. The same on every machine and every run.
std::uint64_t path_hash(std::string_view relative);
struct Shard {
    unsigned index = 0;  // K of K/N, 0-based
    unsigned count = 1;  // N
};
bool in_shard(std::string_view relative, Shard shard);
// "K/N" with 0 <= K < N <= 100000; throws SourceError otherwise.
Shard parse_shard(std::string_view text);

}  // namespace tv::batch
