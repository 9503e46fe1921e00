/*
 * Keeps the counts of a running batch and writes them to a stream. finished() updates the
 * counters, prints the document's own line in Plain mode, then marks the status line stale and
 * calls tick(), which draws only in Line mode. close() comes last, because it draws whatever the
 * rate limit held back and ends the line.
 */
#include "batch/progress.hpp"

#include <cstdio>

namespace tv::batch {

using Clock = std::chrono::steady_clock;

Progress::Progress(std::ostream& out, ProgressMode mode, std::size_t total)
    : out_(out), mode_(mode), total_(total), start_(Clock::now()) {}

// With 1000 of 10000 done in 4 s the rate is 250.0/s, and the remaining 9000 give "36 s left". The
// time left is omitted before the first document ends and after the last.
std::string Progress::status_text(std::size_t done, std::size_t total, std::size_t failed, double seconds) {
    char text[160];
    const double rate = seconds > 0 ? static_cast<double>(done) / seconds : 0;
    std::string left;
    if (done > 0 && done < total && rate > 0) {
        const long s = static_cast<long>(static_cast<double>(total - done) / rate + 0.5);
        left = s >= 3600 ? std::to_string(s / 3600) + " h " + std::to_string(s % 3600 / 60) + " min left"
               : s >= 60 ? std::to_string(s / 60) + " min " + std::to_string(s % 60) + " s left"
                         : std::to_string(s) + " s left";
    }
    std::snprintf(text, sizeof text, "%zu/%zu documents, %.1f/s, %zu failed%s%s", done, total, rate, failed, left.empty() ? "" : ", ",
                  left.c_str());
    return text;
}

void Progress::finished(const ManifestLine& line) {
    ++done_;
    if (line.status == Status::Failed) ++failed_;
    if (mode_ == ProgressMode::Plain) {
        if (line.status == Status::Done)
            out_ << "done   " << line.source << " (" << line.sheets << (line.sheets == 1 ? " sheet, " : " sheets, ") << line.ms << " ms)\n";
        else
            out_ << "FAILED " << line.source << ": " << line.message << "\n";
        out_.flush();
    }
    dirty_ = true;
    tick();
}

void Progress::tick() {
    if (mode_ != ProgressMode::Line || !dirty_) return;
    const auto now = Clock::now();
    // A skipped draw leaves dirty_ set, so a later tick() or close() still shows the newest
    // counts.
    if (drawn_ && now - last_draw_ < std::chrono::milliseconds(100)) return;
    draw();
}

void Progress::draw() {
    const auto now = Clock::now();
    const double seconds = std::chrono::duration<double>(now - start_).count();
    // The escape sequence erases to the end of the line, or a shorter text would leave the tail of
    // a longer one.
    out_ << "\rtorvale batch: " << status_text(done_, total_, failed_, seconds) << "\x1b[K" << std::flush;
    last_draw_ = now;
    drawn_ = true;
    dirty_ = false;
}

void Progress::close() {
    if (mode_ != ProgressMode::Line) return;
    if (dirty_ || !drawn_) draw();
    out_ << "\n" << std::flush;
}

}  // namespace tv::batch
