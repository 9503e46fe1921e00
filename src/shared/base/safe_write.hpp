// Safe replacement of a file: the one way the suite writes a whole file (the
// block file, saved documents, numbered output files, generated tables and
// parts, previews, screens, traces, exports).
//
// The bytes go to a uniquely named temporary in the target's folder, created
// exclusively (never an existing name, never through a link), which is
// flushed to disk and then renamed over the target; the folder is flushed
// after the rename. A new file is written, where the file system allows,
// as a file without a name in that folder, given the target's name when it
// is complete (a process that dies then leaves nothing at all). A crash or a failed write leaves the old file or the new
// one, never a mixture; a temporary is removed when the writer is dropped
// and when the process is ended by SIGTERM, SIGHUP or SIGINT.
// - A symbolic link is followed: its target file is replaced, the link stays
//   (a dangling link creates the file it names).
// - An existing file keeps its permission bits; a new one gets 0666 less the
//   umask, as an ordinary create would.
// - Anything that is not a regular file (a device, a FIFO, a socket, a
//   folder) is refused with a message saying what it is; it is not touched.
//   Only where the caller allows it, the null device takes the bytes and
//   discards them.
// - A read-only target is refused: a file or a folder without any write
//   permission bit (judged by the bits, so also for the superuser), or one
//   the system says we may not write.
// Every failure is a RunError: its number follows the operating system's
// cause (error_from_errno: EACCES 70, ENOSPC 61, a missing folder 76, ...),
// its detail names the file and what could not be done ("out/TABLE.QV:
// cannot be written") and its reason is the system's words ("No space left
// on device"). A target that is not a regular file is error 64, a read-only
// one error 70, with the words in the detail.
#pragma once

#include <filesystem>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#include <signal.h>
#include <sys/types.h>

#include "shared/base/errors.hpp"

namespace tv {

struct RunError;

// When the new bytes are flushed to the disk: at each commit (the rule), or
// once for many files by the caller with sync_file_system() (a job that
// writes thousands of small files, where a flush each would cost more than
// the writing). A deferred commit still replaces the file whole.
// BytesAtCommit flushes the file's bytes before the rename, as AtCommit does,
// but not the folder after it: after a crash the file is still the old one
// or the new one whole, only the rename may not have lasted. The caller may
// flush the folder once with sync_folder() after the last of a few files of
// one folder is in place.
enum class Durability { AtCommit, Deferred, BytesAtCommit };

// Whether the null device is a target that takes the bytes and drops them.
enum class NullDevice { Refused, Discards };

class SafeFileWriter;

// The old file a commit displaced from its name, kept (under the name the
// temporary had) to be written over as the temporary of the next file
// replaced in the same folder, instead of being freed. For a job that
// replaces many files of one folder one after another: on some file systems
// (one without a journal that discards freed blocks) freeing a file's blocks
// waits for the disk, and every new file then made looks past the recently
// freed ones, so replacing costs several times what writing a new file does.
// Only a file that nothing else reaches is kept: one name, no descriptor
// open on it anywhere (a write lease must be granted), no extended
// attributes (they would pass to the next file); any other is dropped
// at once, as a rename over it would have done. The kept file is removed when
// this is dropped or cleared, and by the ending signals like a temporary.
class SpareFile {
public:
    SpareFile() = default;
    ~SpareFile() { clear(); }
    SpareFile(const SpareFile&) = delete;
    SpareFile& operator=(const SpareFile&) = delete;

    // Removes the kept file, if any.
    void clear();
    bool empty() const { return fd_ < 0; }

private:
    friend class SafeFileWriter;
    std::string path_;
    std::filesystem::path folder_;
    int fd_ = -1;
    long size_ = 0;
    uid_t owner_ = 0;
    gid_t group_ = 0;
    void* live_ = nullptr;
};

// Flushes everything written to the file system that holds `folder`.
void sync_file_system(const std::filesystem::path& folder);

// Flushes the names in `folder` (the renames into it) to the disk.
void sync_folder(const std::filesystem::path& folder);

// Refuses, with the RunError a write would raise, a target that cannot be
// written as described above. Nothing is created. For checking the outputs
// a job names before the job runs.
void check_output_target(const std::filesystem::path& target, NullDevice null_device = NullDevice::Refused);

// A refusal of the writer in words: what failed, then the system's reason.
std::string refusal_words(const RunError& e);

// Writes all of `bytes` to `target` safely, as described above.
void write_file_safely(const std::filesystem::path& target, std::string_view bytes,
                       NullDevice null_device = NullDevice::Refused);

// The same for output written piece by piece: the temporary is created by
// the constructor (which also checks the target), write() appends to it, and
// commit() puts it in place. Destroyed without commit(), the temporary is
// removed and the target is left as it was.
class SafeFileWriter {
public:
    // With `spare`, an existing target is replaced by exchanging the two
    // names, so that the old file lands in `spare` (see SpareFile), and the
    // file `spare` holds, if it lies in the same folder, is written over
    // instead of a new temporary when the target exists.
    explicit SafeFileWriter(const std::filesystem::path& target, Durability durability = Durability::AtCommit,
                            NullDevice null_device = NullDevice::Refused, SpareFile* spare = nullptr);
    ~SafeFileWriter();
    SafeFileWriter(const SafeFileWriter&) = delete;
    SafeFileWriter& operator=(const SafeFileWriter&) = delete;

    void write(std::string_view bytes);
    // Flushes and closes the temporary, which waits for commit(); for a set
    // of files that is put in place only once every one of them is written.
    void finish();
    // finish() if not yet done, then the rename over the target.
    void commit();
    // Drops the temporary now; the target stays as it was.
    void abandon();

    // The file that will be replaced (symbolic links followed).
    const std::filesystem::path& final_path() const { return final_; }
    long bytes_written() const { return written_; }

private:
    [[noreturn]] void fail(const std::string& what, int os_error);
    void make_temporary(bool exists);
    bool open_unnamed();
    void name_temporary();
    void flush_bytes();
    void close_file();
    bool exchange_into_spare();

    std::filesystem::path target_;  // as the caller named it (for messages)
    std::filesystem::path final_;   // after following symbolic links
    std::string temp_;
    int fd_ = -1;
    long written_ = 0;
    bool finished_ = false;
    bool committed_ = false;
    bool discard_ = false;  // the null device, where allowed
    bool unnamed_ = false;   // a new file's bytes, in a file without a name yet
    bool replaces_ = false;  // the target existed when the writer was made
    dev_t old_device_ = 0;   // and was this file
    ino_t old_inode_ = 0;
    long reused_size_ = -1;  // the size of the spare written over, if one was
    SpareFile* spare_ = nullptr;
    void* live_ = nullptr;  // its entry in the list that signals clean up
    Durability durability_ = Durability::AtCommit;
};

// Holds back the signals that end a job (SIGTERM, SIGHUP, SIGINT) on the
// calling thread for the life of the object. A thread started meanwhile
// keeps them held for its whole life. The rule of a job with threads: the
// writer's files are made, named and committed only on a thread that takes
// these signals, so that their handler never runs between another thread
// noting a temporary's name and making it.
class EndingSignalsHeld {
public:
    EndingSignalsHeld();
    ~EndingSignalsHeld();
    EndingSignalsHeld(const EndingSignalsHeld&) = delete;
    EndingSignalsHeld& operator=(const EndingSignalsHeld&) = delete;

    // Gives the calling thread the signal mask the holder had before: for a
    // worker that makes and commits the files while the thread that started
    // it holds the signals, so that they reach the thread that makes files.
    void release_on_this_thread() const;

private:
    sigset_t before_;
};

// Notes a file of our own (a lock file) for removal if an ending signal
// ends the process, for as long as the note lives.
class RemovedAtEndingSignal {
public:
    explicit RemovedAtEndingSignal(const std::string& path);
    ~RemovedAtEndingSignal();
    RemovedAtEndingSignal(const RemovedAtEndingSignal&) = delete;
    RemovedAtEndingSignal& operator=(const RemovedAtEndingSignal&) = delete;

private:
    void* live_;
};

// Puts a set of files of one folder, each written with Durability::Deferred,
// in place together: their bytes are flushed to disk once, then every one is
// renamed over its target with the ending signals held back, so that a
// signal finds either none of them in place or all of them.
void commit_together(std::span<const std::unique_ptr<SafeFileWriter>> files);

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
