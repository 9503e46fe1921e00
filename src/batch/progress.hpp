// What a batch tells the user while it runs: on a terminal, one line redrawn
// in place (done/total, rate, failures, time left) at most 10 times a
// second; with --progress=plain one line per document; nothing otherwise.
#pragma once

#include <chrono>
#include <cstddef>
#include <ostream>
#include <string>

#include "batch/manifest.hpp"

namespace tv::batch {

enum class ProgressMode { Line, Plain, None };

class Progress {
public:
    Progress(std::ostream& out, ProgressMode mode, std::size_t total);
    // A document has ended with this line.
    void finished(const ManifestLine& line);
    // Redraws the line if it is due (the pool calls it while it waits).
    void tick();
    // Leaves the line (the summary follows on its own line).
    void close();

    std::size_t done() const { return done_; }
    std::size_t failed() const { return failed_; }

    // "1234/10000 documents, 812.3/s, 2 failed, 11 s left"
    static std::string status_text(std::size_t done, std::size_t total, std::size_t failed, double seconds);

private:
    void draw();

    std::ostream& out_;
    ProgressMode mode_;
    std::size_t total_, done_ = 0, failed_ = 0;
    std::chrono::steady_clock::time_point start_, last_draw_{};
    bool drawn_ = false, dirty_ = false;
};

}  // namespace tv::batch
