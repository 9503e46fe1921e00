// Safe replacement of a file: the one way the suite writes a whole file (the
// block file, saved documents, numbered output files, generated tables and
// parts, previews).
//
// The bytes go to a uniquely named temporary in the target's folder
// (mkstemp), which is flushed to disk and then renamed over the target; the
// folder is flushed after the rename. A crash or a failed write leaves the
// old file or the new one, never a mixture, and never a stray temporary.
// - A symbolic link is followed: its target file is replaced, the link stays.
// - An existing file keeps its permission bits; a new one gets 0666 less the
//   umask, as an ordinary create would.
// - Anything that is not a regular file (a device, a FIFO, a socket, a
//   folder) is refused with a message saying what it is; it is not touched.
// Every failure is a RunError: its number follows the operating system's
// cause (error_from_errno: EACCES 70, ENOSPC 61, a missing folder 76, ...),
// its detail names the file and what could not be done ("out/TABLE.QV:
// cannot be written") and its reason is the system's words ("No space left
// on device"). A target that is not a regular file is error 64 with the
// words in the detail and no reason.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

#include "shared/base/errors.hpp"

namespace tv {

// When the new bytes are flushed to the disk: at each commit (the rule), or
// once for many files by the caller with sync_file_system() (a job that
// writes thousands of small files, where a flush each would cost more than
// the writing). A deferred commit still replaces the file whole.
// BytesAtCommit flushes the file's bytes before the rename, as AtCommit does,
// and leaves the folder to the caller, who flushes it once with sync_folder()
// after the last of a few files of one folder is in place.
enum class Durability { AtCommit, Deferred, BytesAtCommit };

// Flushes everything written to the file system that holds `folder`.
void sync_file_system(const std::filesystem::path& folder);

// Flushes the names in `folder` (the renames into it) to the disk.
void sync_folder(const std::filesystem::path& folder);

// Writes all of `bytes` to `target` safely, as described above.
void write_file_safely(const std::filesystem::path& target, std::string_view bytes);

// The same for output written piece by piece: the temporary is created by
// the constructor (which also checks the target), write() appends to it, and
// commit() puts it in place. Destroyed without commit(), the temporary is
// removed and the target is left as it was.
class SafeFileWriter {
public:
    explicit SafeFileWriter(const std::filesystem::path& target, Durability durability = Durability::AtCommit);
    ~SafeFileWriter();
    SafeFileWriter(const SafeFileWriter&) = delete;
    SafeFileWriter& operator=(const SafeFileWriter&) = delete;

    void write(std::string_view bytes);
    void commit();
    // Drops the temporary now; the target stays as it was.
    void abandon();

    // The file that will be replaced (symbolic links followed).
    const std::filesystem::path& final_path() const { return final_; }
    long bytes_written() const { return written_; }

private:
    [[noreturn]] void fail(const std::string& what, int os_error);

    std::filesystem::path target_;  // as the caller named it (for messages)
    std::filesystem::path final_;   // after following symbolic links
    std::string temp_;
    int fd_ = -1;
    unsigned mode_ = 0;
    long written_ = 0;
    bool committed_ = false;
    Durability durability_ = Durability::AtCommit;
};

// A scratch file of our own in the system's temporary folder (mkstemp, so
// no other file is ever taken over), removed at the end of the scope: a
// printer capture, a block file handed to a child program.
class TemporaryFile {
public:
    // `prefix` starts the file's name. Throws TemporaryFileError when none
    // can be made.
    explicit TemporaryFile(const std::string& prefix);
    ~TemporaryFile();
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

struct TemporaryFileError : UserError {
    using UserError::UserError;
};

}  // namespace tv
