// An exclusive lock on a file for as long as a run uses it (the block file,
// the document the stand-in editor has open), so that two runs never work on
// one file at once and no update is lost: the second waits, up to a bound,
// until the first has written the file back and ended.
//
// The lock is an flock() on the file itself, which every run takes. As the
// file is replaced whole by the safe writer (a new file renamed over it), a
// run that got the lock on a file that has been replaced meanwhile takes it
// again on the new one. For a file that does not exist yet, an empty lock
// file in /tmp named after its full path stands in, until it exists; the
// run that holds it removes it when it lets go or a signal ends it.
#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "shared/base/safe_write.hpp"

namespace tv {

// Another run keeps the file locked past the wait; the message names the
// file and says how long we waited.
struct FileLockBusy : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class FileLock {
public:
    // Waits at most `wait` for the lock. `what` names the file in the
    // message ("block file", "document"). A file that cannot be opened to be
    // locked at all (no right to read it, not a regular file) is not locked:
    // whatever is wrong with it is reported by the code that reads it.
    FileLock(const std::filesystem::path& path, std::chrono::milliseconds wait, const std::string& what);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    bool held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
    std::filesystem::path stand_in_;  // the lock file held, when it stands in for a file not made yet
    std::unique_ptr<RemovedAtEndingSignal> stand_in_note_;  // and removed if a signal ends the run
};

}  // namespace tv
