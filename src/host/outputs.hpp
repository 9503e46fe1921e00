// The outputs of the commands: "-" for standard output, and the check made
// before anything runs that an output file can be written at all.
#pragma once

#include <filesystem>
#include <string>

namespace tv {

// "-" names standard output (or, for an input that can be a stream, standard input).
inline bool is_stdout(const std::string& path) { return path == "-"; }

// Refuses (UsageError) an output file that cannot be written: a folder, a
// file without write permission, or one in a folder that does not exist or
// cannot be written to. Nothing is created. "-" and an empty name pass.
void check_writable(const std::string& option, const std::filesystem::path& path);

// As check_writable, for an output folder that is made when missing.
void check_writable_folder(const std::string& option, const std::filesystem::path& path);

// Writes `text` to the file `path` (through the safe writer) or to standard
// output for "-"; a failed write throws UsageError naming the file and the reason.
void write_text_file(const std::string& path, const std::string& text);

}  // namespace tv
