/*
 * Turns the set-up held in a block into options for the printer model, and loads a printer stream
 * file into memory under a size limit. Block values that carry no usable setting leave the
 * defaults in place.
 */
#include "preview/installed_printer.hpp"

#include <filesystem>
#include <cerrno>
#include <cstring>
#include <fstream>

#include "shared/io/files.hpp"

namespace tv::preview {

InstalledPrinter installed_from(const SharedBlock& b) {
    InstalledPrinter i;
    // A fresh block's printer type 0 says nothing: only an installed driver
    // (or a type set by hand) names the printer.
    if (!b.driver_name.empty() || b.printer_type != 0) i.printer_type = b.printer_type;
    // Zero or a value past one byte leaves the model's default code.
    if (b.reverse_feed_code > 0 && b.reverse_feed_code < 256) i.model.reverse_feed_code = b.reverse_feed_code;
    if (!b.command_prefix.empty()) i.model.command_prefix = static_cast<uint8_t>(b.command_prefix[0]);
    if (b.page_length > 0) i.model.form_length = b.page_length * line_feed;
    return i;
}

std::string read_stream_file(const std::string& path) {
    namespace fs = std::filesystem;
    std::error_code ec;
    std::ifstream in(path, std::ios::binary);
    // Kept before is_directory, whose own system call could overwrite the reason the open failed.
    const int opened = errno;
    // Opening a folder for reading can succeed on Linux, so the stream's state alone would not
    // tell.
    if (fs::is_directory(path, ec)) throw StreamReadError(path + ": cannot be read: it is a folder");
    if (!in) throw StreamReadError(path + ": cannot be read: " + std::strerror(opened));
    std::optional<std::string> bytes = read_at_most(in, max_stream_bytes);
    if (!bytes) throw StreamReadError(path + ": larger than " + std::to_string(max_stream_bytes / (1024 * 1024)) + " MB, more than a printer stream holds");
    if (in.bad()) throw StreamReadError(path + ": cannot be read");
    return std::move(*bytes);
}

}  // namespace tv::preview
