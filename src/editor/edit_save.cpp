// Saving the document: the document writer's bytes go to a temporary beside
// the file, the old file is kept as NAME.BAK, and the temporary is renamed
// over the old file. Nothing is touched until the new bytes are written.
#include <filesystem>
#include <fstream>

#include "editor/edit_tools.hpp"
#include "editor/editor.hpp"
#include "shared/document_file.hpp"
#include "shared/base/bounded_read.hpp"
#include "shared/base/safe_write.hpp"

namespace tv::editor {
namespace fs = std::filesystem;

namespace {

// The old file copied to the backup: far more than any document the block
// can hold, so a device or a runaway file is refused instead of filling the
// memory.
constexpr std::size_t max_backup_bytes = std::size_t{64} << 20;

std::string read_whole(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw RunError(err::file_not_found, path.string() + ": cannot be read");
    std::optional<std::string> bytes = read_at_most(in, max_backup_bytes);
    if (in.bad()) throw RunError(err::media_error, path.string() + ": cannot be read");
    if (!bytes) throw RunError(err::out_of_memory, path.string() + ": too large to keep as the old version");
    return std::move(*bytes);
}

}  // namespace

std::string backup_name(std::string_view name) {
    const std::size_t folder_end = name.find_last_of("\\/:");
    const std::size_t dot = name.rfind('.');
    const bool has_extension = dot != std::string_view::npos && (folder_end == std::string_view::npos || dot > folder_end);
    return std::string(has_extension ? name.substr(0, dot) : name) + ".BAK";
}

bool save_document_file(Machine& m, Session& s) {
    SharedBlock& b = m.block;
    if (b.doc_name.empty()) {
        const Text name = ask(m, "SAVE AS: ", 40);
        if (name.empty()) {
            say(s, "NOT SAVED: NO NAME GIVEN", Tone::Error);
            return false;
        }
        b.doc_name = name;
        b.source_name = name;
    }
    const std::string name = b.doc_name;
    bool backed_up = false;
    try {
        const std::string bytes = format_document(b, name);
        const fs::path target = m.files.resolve(name);
        SafeFileWriter writer(target);
        writer.write(bytes);
        std::error_code ec;
        if (fs::is_regular_file(target, ec)) {
            const fs::path backup = m.files.resolve(backup_name(name));
            if (!fs::equivalent(backup, target, ec)) {
                write_file_safely(backup, read_whole(target));
                backed_up = true;
            }
        }
        writer.commit();
    } catch (const RunError& e) {
        say(s,
            "NOT SAVED: " + upper(name) + " - ERROR " + std::to_string(e.number) +
                (e.reason.empty() ? std::string() : " " + upper(e.reason)) + " - THE OLD FILES ARE AS THEY WERE",
            Tone::Error);
        m.console.beep();
        return false;
    }
    s.modified = false;
    b.source_name = name;
    say(s, "SAVED " + upper(name) + (backed_up ? " (THE OLD VERSION IS " + upper(backup_name(name)) + ")" : ""));
    return true;
}

}  // namespace tv::editor
