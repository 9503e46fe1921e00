// One input of the document reader's fuzzing: the bytes are loaded as a
// document file, and whatever loads must save and load back to the same
// bytes. Shared by the libFuzzer target and the random-input test.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include <fcntl.h>
#include <unistd.h>

#include "shared/document_file.hpp"
#include "shared/base/errors.hpp"

namespace tv::fuzzing {

[[noreturn]] inline void broken(const char* what) {
    std::fprintf(stderr, "document reader: %s\n", what);
    std::abort();
}

// Writes an input file with plain system calls: a file stream's set-up
// (its buffer, its locale) would cost more than the write of a small input.
inline void write_bytes(const std::filesystem::path& path, std::string_view bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) broken("cannot write the input file");
    for (std::size_t at = 0; at < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + at, bytes.size() - at);
        if (n <= 0) {
            ::close(fd);
            broken("cannot write the input file");
        }
        at += static_cast<std::size_t>(n);
    }
    if (::close(fd) != 0) broken("cannot write the input file");
}

// Loads `bytes` as file `name` of `folder` (drive C:). Returns the run-time
// error number of a load that fails, 0 when it loads. Anything else thrown,
// a text the block cannot hold, or a save that does not read back aborts.
inline int load_document_bytes(std::string_view bytes, const std::filesystem::path& folder, const std::string& name,
                               ReaderKind kind) {
    write_bytes(folder / name, bytes);
    DriveMap drives;
    drives.drives = {folder, folder, folder};
    Files files(drives);
    SharedBlock b;
    reset_document(b);
    b.blank_string = " ";
    b.source_name = "C:" + name;
    try {
        const LoadReport report = load_document(b, files, kind);
        if (report.lines_loaded > max_text_lines || b.last_line != report.lines_loaded) broken("line count");
    } catch (const RunError& e) {
        if (files.is_open(1)) broken("file 1 left open");
        return e.number;
    }
    if (longest_text(b) > max_text_length) broken("a text longer than the block holds");
    if (b.ruler_line.size() != 255) broken("ruler length");

    // What was loaded saves and loads back to the same bytes, or is refused.
    std::string saved;
    try {
        saved = format_document(b, name);
    } catch (const RunError& e) {
        if (e.number != err::bad_argument) broken("save refused with an unexpected error");
        return 0;
    }
    write_bytes(folder / name, saved);
    SharedBlock again;
    reset_document(again);
    again.blank_string = " ";
    again.source_name = "C:" + name;
    try {
        load_document(again, files, kind);
    } catch (const RunError&) {
        broken("a saved document does not load");
    }
    if (format_document(again, name) != saved) broken("a saved document does not read back the same");
    return 0;
}

}  // namespace tv::fuzzing
