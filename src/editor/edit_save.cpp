// Saving the document: the document writer's bytes go to a temporary beside
// the file, the old file is kept as NAME.BAK, and the temporary is renamed
// over the old file. Nothing is touched until the new bytes are written.
#include <algorithm>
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

namespace {

// "BAK" or "bak" after the case of the file's extension (without one, of its name).
std::string in_case_of(std::string_view name, std::string_view extension) {
    const std::size_t folder_end = name.find_last_of("\\/:");
    std::string_view base = folder_end == std::string_view::npos ? name : name.substr(folder_end + 1);
    const std::size_t dot = base.rfind('.');
    const std::string_view ext = dot == std::string_view::npos ? base : base.substr(dot + 1);
    const bool small = std::any_of(ext.begin(), ext.end(), [](char c) { return c >= 'a' && c <= 'z'; }) &&
                       std::none_of(ext.begin(), ext.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
    std::string out(extension);
    if (small)
        for (char& c : out) c = static_cast<char>(c - 'A' + 'a');
    return out;
}

}  // namespace

std::string backup_name(std::string_view name) {
    const std::size_t folder_end = name.find_last_of("\\/:");
    const std::size_t dot = name.rfind('.');
    const bool has_extension = dot != std::string_view::npos && (folder_end == std::string_view::npos || dot > folder_end);
    return std::string(has_extension ? name.substr(0, dot) : name) + "." + in_case_of(name, "BAK");
}

std::string recovery_name(std::string_view name) {
    if (name.empty()) return "UNNAMED.SAV";
    return std::string(name) + "." + in_case_of(name, "SAV");
}

std::string write_recovery(Machine& m) {
    const std::string name = recovery_name(m.block.doc_name);
    try {
        write_file_safely(m.files.resolve(name), format_document(m.block, m.block.doc_name));
    } catch (const std::exception&) {
        return {};
    }
    return name;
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
        const bool as_text = s.file.plain_text && !s.file.save_as_document;
        const std::string bytes = as_text ? plain_text_bytes(b, s.file.crlf) : format_document(b, name);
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
            "NOT SAVED: " + name + " - ERROR " + std::to_string(e.number) +
                (e.reason.empty() ? std::string() : " " + upper(e.reason)) + " - THE OLD FILES ARE AS THEY WERE",
            Tone::Error);
        m.console.beep();
        return false;
    }
    s.modified = false;
    s.history.mark_saved();
    b.source_name = name;
    // The text is safe on disk: a recovery file of an earlier edit is done with.
    std::error_code ec;
    fs::remove(m.files.resolve(recovery_name(name)), ec);
    if (!s.restored_from.empty()) {
        fs::remove(m.files.resolve(s.restored_from), ec);
        s.restored_from.clear();
    }
    const bool as_text = s.file.plain_text && !s.file.save_as_document;
    if (s.file.plain_text && !as_text) s.file.plain_text = false;
    say(s, "SAVED " + name + (as_text ? " AS TEXT" : s.file.save_as_document ? " AS A DOCUMENT" : "") +
               (backed_up ? " (THE OLD VERSION IS " + backup_name(name) + ")" : ""));
    return true;
}

}  // namespace tv::editor
