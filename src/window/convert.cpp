#include "window/convert.hpp"

#include <algorithm>
#include <array>
#include <condition_variable>
#include <deque>
#include <exception>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "shared/dir_browser.hpp"
#include "shared/field_entry.hpp"
#include "shared/base/safe_write.hpp"
#include "shared/block/job_codes.hpp"

namespace tv {
namespace fs = std::filesystem;

namespace {

constexpr int status_row = 25;

// The parts of one conversion. Each part is written to a temporary beside it
// and put in place when the next part begins or the conversion ends, so a
// failure leaves every earlier part whole and the failing part as it was.
// The files are made and written by a thread of their own while this one
// reads and cleans the source (each costs about as much as the other); the
// pieces between them are bounded, so memory stays a few buffers. A part
// replacing one of an earlier conversion is written over the file the
// previous replacement displaced (SpareFile) instead of a new one.
class PartWriter {
public:
    PartWriter(const Files& files, std::string drive) : files_(files), drive_(std::move(drive)) {}
    ~PartWriter() { stop(); }
    PartWriter(const PartWriter&) = delete;
    PartWriter& operator=(const PartWriter&) = delete;

    static std::string name_of(const std::string& drive, int part) { return drive + "TEMP" + part_letters(part) + ".QV"; }
    std::string name_of(int part) const { return name_of(drive_, part); }

    void begin(int part) {
        // The folder is looked up once: a conversion writes thousands of parts
        // into one folder, and looking each new name up there again would
        // cost a scan of the growing folder per part.
        fs::path path;
        if (folder_.empty()) {
            path = files_.resolve(name_of(part));
            folder_ = path.has_parent_path() ? path.parent_path() : fs::path(".");
            // The writer makes every file, so it takes the ending signals and
            // this thread holds them while it runs: their handler then never
            // runs between a name being noted and made on another thread.
            held_.emplace();
            worker_ = std::thread([this] {
                held_->release_on_this_thread();
                write_parts();
            });
        } else {
            path = folder_ / ("TEMP" + part_letters(part) + ".QV");
        }
        hand_over();
        send(Piece{Piece::begin, std::move(path), name_of(part), {}});
    }

    void text(std::string_view text) {
        buffer_ += text;
        if (buffer_.size() >= piece_size) hand_over();
    }

    // Puts the last part in place and waits until every part is; a failure
    // of the writing thread is thrown here or by the call that meets it.
    void finish() {
        if (!worker_.joinable()) return;
        hand_over();
        send(Piece{Piece::end, {}, {}, {}});
        worker_.join();
        held_.reset();
        std::lock_guard lock(mutex_);
        if (failure_) std::rethrow_exception(failure_);
    }

    // After a failure: the parts already complete are put in place, the one
    // being written is dropped, and the writing thread ends.
    void stop() noexcept {
        if (!worker_.joinable()) return;
        {
            std::lock_guard lock(mutex_);
            queue_.push_back(Piece{Piece::drop, {}, {}, {}});
        }
        ready_.notify_one();
        worker_.join();
        held_.reset();
    }

    // Every part is put in place whole as soon as it is complete; the disk
    // is flushed once, when the conversion ends or fails.
    void sync() const {
        if (!folder_.empty()) sync_file_system(folder_);
    }

    // The parts put in place (once finish() or stop() has returned).
    const std::vector<std::string>& written() const { return written_; }

private:
    static constexpr std::size_t piece_size = 1 << 18;
    static constexpr std::size_t queued_limit = 4 * piece_size;

    // What the writing thread is handed, in order: a part begins (its file
    // `path`, its name `name` for the report), bytes of the part begun last,
    // the end (the last part is put in place), or a drop after a failure
    // (the part being written is dropped).
    struct Piece {
        enum Kind { begin, bytes, end, drop } kind;
        fs::path path;
        std::string name;
        std::string text;
    };

    void hand_over() {
        if (buffer_.empty()) return;
        std::string bytes = std::move(buffer_);
        buffer_ = take_spare_buffer();
        send(Piece{Piece::bytes, {}, {}, std::move(bytes)});
    }

    void send(Piece piece) {
        std::unique_lock lock(mutex_);
        room_.wait(lock, [&] { return failure_ || queued_ < queued_limit; });
        if (failure_) std::rethrow_exception(failure_);
        queued_ += piece.text.size();
        queue_.push_back(std::move(piece));
        lock.unlock();
        ready_.notify_one();
    }

    std::string take_spare_buffer() {
        std::lock_guard lock(mutex_);
        if (buffers_.empty()) return {};
        std::string b = std::move(buffers_.back());
        buffers_.pop_back();
        return b;
    }

    // The writing thread: takes the pieces in order until the end.
    void write_parts() {
        SpareFile spare;
        std::unique_ptr<SafeFileWriter> out;
        std::string out_name;
        for (;;) {
            Piece piece;
            {
                std::unique_lock lock(mutex_);
                ready_.wait(lock, [&] { return !queue_.empty(); });
                piece = std::move(queue_.front());
                queue_.pop_front();
                queued_ -= piece.text.size();
            }
            room_.notify_one();
            if (piece.kind == Piece::drop) return;
            try {
                if (piece.kind != Piece::bytes) {
                    if (out) {
                        out->commit();
                        out.reset();
                        std::lock_guard lock(mutex_);
                        written_.push_back(out_name);
                    }
                    if (piece.kind == Piece::end) return;
                    out = std::make_unique<SafeFileWriter>(piece.path, Durability::Deferred, NullDevice::Refused, &spare);
                    out_name = std::move(piece.name);
                }
                if (piece.kind == Piece::bytes) {
                    out->write(piece.text);
                    piece.text.clear();
                    std::lock_guard lock(mutex_);
                    buffers_.push_back(std::move(piece.text));
                }
            } catch (...) {
                {
                    std::lock_guard lock(mutex_);
                    failure_ = std::current_exception();
                }
                room_.notify_all();
                return;
            }
        }
    }

    const Files& files_;
    std::string drive_;
    fs::path folder_;
    std::string buffer_;
    std::optional<EndingSignalsHeld> held_;  // while the writer runs
    std::thread worker_;
    std::mutex mutex_;                 // guards what follows
    std::condition_variable ready_;    // a piece is queued
    std::condition_variable room_;     // room in the queue, or a failure
    std::deque<Piece> queue_;
    std::size_t queued_ = 0;           // bytes in the queue
    std::vector<std::string> buffers_; // written pieces' buffers, for reuse
    std::exception_ptr failure_;
    std::vector<std::string> written_;
};

// The source, opened for streaming; the errors are those of opening a file.
std::ifstream open_source(const Files& files, const std::string& name) {
    const fs::path path = files.resolve(name);
    std::error_code ec;
    if (fs::is_directory(path, ec)) throw RunError(err::bad_file_name, path.string() + " is a folder");
    std::ifstream in(path, std::ios::binary);
    if (!in) throw RunError(error_from_errno(errno), path.string());
    return in;
}

class ConvertMenu {
public:
    explicit ConvertMenu(Machine& m) : m_(m), b_(m.block), con_(m.console) {}

    [[noreturn]] void run() {
        drive_ = data_drive(b_);
        for (;;) {
            show_menu();
            choose();
        }
    }

private:
    void show_menu() {
        set_prompt_colors(con_, b_);
        con_.clear_status_row();
        con_.write("CONVERT:");
        con_.set_colors(6, 0);
        con_.write("  <1> CONVERT      <2> DIR A:       <3> DIR " + drive_ + "       <4> EXIT");
    }

    // Waits for one of the four choices; returns to show the menu again.
    void choose() {
        for (;;) {
            const std::string k = con_.wait_key();
            if (k == "1") {
                con_.locate(status_row, 12);
                con_.blanks(67);
                con_.locate(status_row, 12);
                con_.write("FILESPEC: ");
                enter_field(m_, 25, field_variants::filewindow());
                if (!b_.file_name.empty()) convert(b_.file_name);
                return;
            }
            if (k == "2" || k == "3") return browse(k == "2" ? "A:" : drive_);
            if (k == "4") leave();
        }
    }

    // Lists a drive; Enter on a name converts that file. Home, an empty cell
    // or a failure of the listing go back to the menu.
    void browse(const std::string& spec) {
        b_.file_name = spec;
        (void)trapped([&] {
            browse_directory(m_, browser_callers::filewindow(), [&](Machine&, const std::string& cell) {
                if (cell.find_first_not_of(' ') == std::string::npos) return AfterEnter::Leave;
                set_normal_colors(con_);
                con_.clear_status_row();
                convert(b_.file_name);
                return AfterEnter::Leave;
            });
        });
    }

    // Streams the file named into the parts; any failure goes to the
    // error-recovery program with its number, after row 24 has said which
    // parts were written whole.
    void convert(const std::string& source) {
        PartWriter parts(m_.files, drive_);
        try {
            m_.files.close_all();
            std::ifstream in = open_source(m_.files, source);
            convert_stream(in, PartBytesSink{[&](int part) {
                                                 parts.begin(part);
                                                 show_status(parts.name_of(part));
                                             },
                                             [&](std::string_view bytes) { parts.text(bytes); }});
            parts.finish();
            parts.sync();
        } catch (const std::exception& e) {
            note_job_failure(m_, e);
            parts.stop();
            parts.sync();
            report_parts(parts.written());
            b_.error_number = static_cast<int16_t>(error_number_of(e));
            (void)trapped([&] { m_.files.close_all(); });
            hand_off_from_trap(m_, "TORVALEX");
        }
        (void)trapped([&] { m_.files.close_all(); });
    }

    void show_status(const std::string& output) {
        con_.locate(status_row, 1);
        set_prompt_colors(con_, b_);
        con_.write("CONVERTING & SAVING On Drive " + output);
        con_.set_colors(26, 0);
        con_.write("* ");
        set_normal_colors(con_);
    }

    // Row 24 names the parts a failed conversion left whole.
    void report_parts(const std::vector<std::string>& written) {
        set_normal_colors(con_);
        con_.locate(24, 1);
        con_.blanks(80);
        con_.locate(24, 1);
        if (written.empty())
            con_.write("NO PART WRITTEN");
        else if (written.size() == 1)
            con_.write("PART WRITTEN: " + written.front());
        else
            con_.write("PARTS WRITTEN: " + written.front() + " TO " + written.back());
    }

    [[noreturn]] void leave() {
        con_.locate(status_row, 8);
        con_.blanks(71);
        (void)trapped([&] { m_.files.close_all(); });
        b_.request_code = to_editor::done;
        hand_off(m_, "TORVALE");
    }

    Machine& m_;
    SharedBlock& b_;
    Console& con_;
    std::string drive_;
};

}  // namespace

namespace {

// The line by line form of a sink, fed from the bytes form: `bytes` hold
// whole or partial lines, each line ended by CR LF (CR occurs nowhere else).
void as_lines(const PartSink& sink, std::string_view bytes) {
    while (!bytes.empty()) {
        const std::size_t cr = bytes.find('\r');
        if (cr == std::string_view::npos) return sink.text(bytes);
        if (cr > 0) sink.text(bytes.substr(0, cr));
        sink.end_line();
        bytes.remove_prefix(std::min(cr + 2, bytes.size()));
    }
}

}  // namespace

int convert_stream(std::istream& in, const PartSink& sink) {
    return convert_stream(in, PartBytesSink{sink.begin_part, [&](std::string_view bytes) { as_lines(sink, bytes); }});
}

int convert_stream(std::istream& in, const PartBytesSink& sink) {
    // The bytes a part keeps: the printable ones (the line feed ends lines).
    static constexpr auto keep = [] {
        std::array<uint8_t, 256> t{};
        for (int c = 32; c <= 126; ++c) t[static_cast<std::size_t>(c)] = 1;
        return t;
    }();
    const auto deliver = [&](const char* from, std::size_t count) {
        if (count > 0) sink.bytes(std::string_view(from, count));
    };
    int part = 0;
    sink.begin_part(part);
    long lines_in_part = 0, chars_in_part = 0;
    const auto new_part = [&] {
        ++part;
        lines_in_part = chars_in_part = 0;
        sink.begin_part(part);
    };
    // Whether a line of `length` characters opens the next part (and is not
    // counted in this one).
    const auto opens_next_part = [&](long length) {
        return lines_in_part >= part_line_limit || chars_in_part + length > part_char_limit;
    };
    bool any_line = false;
    bool open_line = false;  // bytes of a line not yet ended by LF
    // The source is read in blocks and cleaned straight into `out`, a line's
    // kept bytes followed by CR LF, without a call per line. Ended lines are
    // handed on a block at a time. The current line's start stays in `out`
    // while its part is not yet known (never more than the part's room);
    // once it passes the room the line opens the next part and its rest
    // goes straight there (`placed`).
    constexpr std::size_t block = std::size_t{1} << 18;
    std::vector<char> buffer(block);
    std::vector<char> out(2 * block + static_cast<std::size_t>(part_char_limit) + 2);
    std::size_t n = 0;           // bytes in `out`
    std::size_t line_start = 0;  // where the current line begins in `out`
    bool placed = false;
    for (;;) {
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        const auto got = static_cast<std::size_t>(in.gcount());
        if (in.bad()) throw RunError(err::media_error, "the source file cannot be read");
        const char* p = buffer.data();
        const char* const end = p + got;
        while (p < end) {
            const auto* lf = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
            const char* const stop = lf ? lf : end;
            // Cleaned without a branch: each byte is stored, and kept when
            // the table says so.
            char* o = out.data() + n;
            for (const char* q = p; q < stop; ++q) {
                *o = *q;
                o += keep[static_cast<uint8_t>(*q)];
            }
            n = static_cast<std::size_t>(o - out.data());
            open_line = open_line || stop > p;
            if (!lf) break;
            any_line = true;
            if (!placed) {
                const auto length = static_cast<long>(n - line_start);
                if (opens_next_part(length)) {
                    deliver(out.data(), line_start);
                    new_part();
                    std::memmove(out.data(), out.data() + line_start, n - line_start);
                    n -= line_start;
                } else {
                    ++lines_in_part;
                    chars_in_part += length;
                }
            }
            out[n++] = '\r';
            out[n++] = '\n';
            line_start = n;
            placed = open_line = false;
            p = lf + 1;
        }
        // The ended lines go on; the open line's start waits for its end
        // unless it already passes what the part has room for.
        if (!placed && chars_in_part + static_cast<long>(n - line_start) > part_char_limit) {
            deliver(out.data(), line_start);
            new_part();
            deliver(out.data() + line_start, n - line_start);
            n = line_start = 0;
            placed = true;
        } else if (placed) {
            deliver(out.data(), n);
            n = line_start = 0;
        } else {
            deliver(out.data(), line_start);
            std::memmove(out.data(), out.data() + line_start, n - line_start);
            n -= line_start;
            line_start = 0;
        }
        if (got == 0 || in.eof()) break;
    }
    if (open_line) {
        // The last line, without a line end: counted and placed as any other.
        any_line = true;
        if (!placed && opens_next_part(static_cast<long>(n))) new_part();
        out[n++] = '\r';
        out[n++] = '\n';
        deliver(out.data(), n);
    }
    if (!any_line) throw RunError(err::input_past_end, "the source file has no lines");
    return part + 1;
}

std::string part_letters(int part) {
    std::string letters;
    for (int n = part + 1; n > 0; n = (n - 1) / 26) letters.insert(letters.begin(), static_cast<char>('A' + (n - 1) % 26));
    return letters;
}

std::string data_drive(const SharedBlock& b) { return b.drive_flag.empty() ? "C:" : "B:"; }

void run_convert(Machine& m) { ConvertMenu(m).run(); }

}  // namespace tv
