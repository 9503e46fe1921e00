#include "window/convert.hpp"

#include <array>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <vector>

#include "shared/dir_browser.hpp"
#include "shared/field_entry.hpp"
#include "shared/base/safe_write.hpp"
#include "shared/block/job_codes.hpp"

namespace tv {
namespace fs = std::filesystem;

namespace {

constexpr int status_row = 25;

// The parts of one conversion: each part is written to a temporary beside it
// and put in place when the next part begins or the conversion ends, so a
// failure leaves every earlier part whole and the failing part as it was.
class PartWriter {
public:
    PartWriter(const Files& files, std::string drive) : files_(files), drive_(std::move(drive)) {}

    static std::string name_of(const std::string& drive, int part) { return drive + "TEMP" + part_letters(part) + ".QV"; }
    std::string name_of(int part) const { return name_of(drive_, part); }

    void begin(int part) {
        finish();
        current_name_ = name_of(part);
        // The folder is looked up once: a conversion writes thousands of parts
        // into one folder, and looking each new name up there again would
        // cost a scan of the growing folder per part.
        if (folder_.empty()) {
            const fs::path first = files_.resolve(current_name_);
            folder_ = first.has_parent_path() ? first.parent_path() : fs::path(".");
            out_ = std::make_unique<SafeFileWriter>(first, Durability::Deferred);
        } else {
            out_ = std::make_unique<SafeFileWriter>(folder_ / ("TEMP" + part_letters(part) + ".QV"), Durability::Deferred);
        }
    }

    void text(std::string_view text) {
        buffer_ += text;
        if (buffer_.size() >= flush_size) flush();
    }
    void end_line() { text("\r\n"); }

    // Puts the part being written in place.
    void finish() {
        if (!out_) return;
        flush();
        out_->commit();
        out_.reset();
        written_.push_back(current_name_);
    }

    // Every part is put in place whole as soon as it is complete; the disk
    // is flushed once, when the conversion ends or fails.
    void sync() const {
        if (!folder_.empty()) sync_file_system(folder_);
    }

    const std::vector<std::string>& written() const { return written_; }

private:
    static constexpr std::size_t flush_size = 1 << 18;

    void flush() {
        out_->write(buffer_);
        buffer_.clear();
    }

    const Files& files_;
    std::string drive_;
    std::string current_name_;
    fs::path folder_;
    std::unique_ptr<SafeFileWriter> out_;
    std::string buffer_;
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
            convert_stream(in, PartSink{[&](int part) {
                                            parts.begin(part);
                                            show_status(parts.name_of(part));
                                        },
                                        [&](std::string_view text) { parts.text(text); }, [&] { parts.end_line(); }});
            parts.finish();
            parts.sync();
        } catch (const std::exception& e) {
            note_job_failure(m_, e);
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

int convert_stream(std::istream& in, const PartSink& sink) {
    // The bytes a part keeps: the printable ones (the line feed ends lines).
    static constexpr auto keep = [] {
        std::array<uint8_t, 256> t{};
        for (int c = 32; c <= 126; ++c) t[static_cast<std::size_t>(c)] = 1;
        return t;
    }();
    int part = 0;
    sink.begin_part(part);
    long lines_in_part = 0, chars_in_part = 0;
    const auto new_part = [&] {
        ++part;
        lines_in_part = chars_in_part = 0;
        sink.begin_part(part);
    };
    bool any_line = false;
    bool open_line = false;  // bytes of a line not yet ended by LF
    // The cleaned start of the current line while its part is not yet known
    // (never more than the part's room); once it passes the room the line
    // opens the next part and its rest goes straight there.
    std::string held;
    bool placed = false;
    const auto take = [&](std::string_view text) {
        if (placed) return sink.text(text);
        if (chars_in_part + static_cast<long>(held.size() + text.size()) <= part_char_limit) return held.append(text), void();
        new_part();
        sink.text(held);
        sink.text(text);
        held.clear();
        placed = true;
    };
    const auto end_line = [&] {
        any_line = true;
        if (!placed) {
            ++lines_in_part;
            chars_in_part += static_cast<long>(held.size());
            if (lines_in_part > part_line_limit || chars_in_part > part_char_limit) new_part();
            if (!held.empty()) sink.text(held);
        }
        sink.end_line();
        held.clear();
        placed = open_line = false;
    };
    constexpr std::size_t block = std::size_t{1} << 18;
    std::vector<char> buffer(block), cleaned(block);
    for (;;) {
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        const auto got = static_cast<std::size_t>(in.gcount());
        if (in.bad()) throw RunError(err::media_error, "the source file cannot be read");
        const char* p = buffer.data();
        const char* const end = p + got;
        while (p < end) {
            const auto* lf = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
            const char* stop = lf ? lf : end;
            // Cleaned without a branch: each byte is stored, and kept when
            // the table says so.
            std::size_t n = 0;
            for (const char* q = p; q < stop; ++q) {
                cleaned[n] = *q;
                n += keep[static_cast<uint8_t>(*q)];
            }
            open_line = open_line || stop > p;
            if (n > 0) take(std::string_view(cleaned.data(), n));
            if (!lf) break;
            end_line();
            p = lf + 1;
        }
        if (got == 0 || in.eof()) break;
    }
    if (open_line) end_line();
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
