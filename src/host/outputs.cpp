/*
 * Checks output targets before a command runs and writes text results afterwards. Refusals leave
 * as UsageError, whether found here or raised by the safe writer as RunError and reworded, so
 * callers handle one type. The checks only look; the write can still fail later and reports that
 * itself.
 */
#include "host/outputs.hpp"

#include <cerrno>
#include <cstring>
#include <iostream>

#include <unistd.h>

#include "host/messages.hpp"
#include "shared/base/errors.hpp"
#include "shared/base/safe_write.hpp"

namespace tv {
namespace fs = std::filesystem;

namespace {

[[noreturn]] void refuse(const std::string& option, const fs::path& path, const std::string& why) {
    throw UsageError(option + " " + path.string() + ": cannot be written: " + why);
}

void check_folder_of(const std::string& option, const fs::path& path) {
    std::error_code ec;
    // A bare name such as "out.pdf" has no parent path, so the current folder is tested instead.
    const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
    if (!fs::is_directory(folder, ec)) refuse(option, path, "folder " + folder.string() + " does not exist");
    if (::access(folder.c_str(), W_OK) != 0) refuse(option, path, "folder " + folder.string() + ": " + std::strerror(errno));
}

}  // namespace

// A folder, FIFO or device (the null device takes the output and drops it),
// a read-only file or folder, a folder that does not exist: refused before
// anything runs, with the safe writer's own words. Nothing is created.
void check_writable(const std::string& option, const fs::path& path) {
    if (path.empty() || is_stdout(path.string())) return;
    try {
        check_output_target(path, NullDevice::Discards);
    } catch (const RunError& e) {
        throw UsageError(option + " " + refusal_words(e));
    }
}

void check_writable_folder(const std::string& option, const fs::path& path) {
    if (path.empty()) return;
    std::error_code ec;
    const fs::file_status st = fs::status(path, ec);
    // A path that does not exist yet is no refusal; it falls through to the test of the folder it
    // would be made in.
    if (fs::exists(st)) {
        if (!fs::is_directory(st)) refuse(option, path, "it is not a folder");
        if (::access(path.c_str(), W_OK) != 0) refuse(option, path, std::strerror(errno));
        return;
    }
    // A trailing slash must go first: "a/b/" would give "a/b" itself as parent, which is still
    // missing. Normalised and cut to "a/b", its parent is "a".
    check_folder_of(option, path.lexically_normal().has_filename() ? path : path.lexically_normal().parent_path());
}

void write_text_file(const std::string& path, const std::string& text) {
    if (is_stdout(path)) {
        // The flush forces buffered text out now, so a failed write shows in the stream state
        // tested next.
        std::cout << text << std::flush;
        if (!std::cout) throw UsageError(std::string("standard output: cannot be written: ") + std::strerror(errno));
        return;
    }
    try {
        write_file_safely(path, text, NullDevice::Discards);
    } catch (const RunError& e) {
        throw UsageError(refusal_words(e));
    }
}

}  // namespace tv
