#include "preview/printer_model.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "shared/base/width_table.hpp"

namespace tv::preview {
namespace {

constexpr uint8_t esc = 27;
constexpr uint8_t width_command = 31;
constexpr std::size_t skips_kept = 8;
constexpr int32_t far_limit = 1 << 28;  // keeps positions of endless streams inside 32 bits

// What the carriage and the paper do; shared by both profiles.
class Carriage {
public:
    Carriage(Printout& out, const ModelOptions& o) : out_(out), form_(std::max(o.form_length, 1)) { out_.form_length = form_; }
    // A planning pass: no mark is kept, the last of each sheet is noted.
    Carriage(Printout& out, const ModelOptions& o, SheetPlan& plan) : Carriage(out, o) { planning_ = &plan; }
    // A streaming pass: each sheet goes to `on_sheet` once complete.
    Carriage(Printout& out, const ModelOptions& o, const SheetPlan& plan, const SheetHandler& on_sheet) : Carriage(out, o) {
        plan_ = &plan;
        on_sheet_ = &on_sheet;
    }

    int64_t x = 0;            // 1/120 inch from home
    int64_t y = 0;            // 1/48 inch from the top of the first sheet
    bool width_set = false;   // a width command since the carriage return
    int motion_index = 0;     // its n: the carriage moves (n - 1)/120 inch after each character
    uint8_t style = plain;

    // A blank: the carriage moves on, and the character before it gets the room.
    void blank(int64_t d) {
        move(d);
        // Blanks of the line's own text, not the line start's move in the
        // base pitch (motion 13) to its column.
        if (!last_ && width_set && motion_index != 13 && d > 0) lead_ = std::min<int64_t>(lead_ + d, 30000);
        if (last_ && d > 0 && !planning_) {
            Mark& m = plan_ ? pending_ : out_.marks.back();
            m.after = static_cast<int16_t>(std::min<int64_t>(m.after + d, 30000));
        }
    }
    void carriage_return() {
        ++pass_;
        last_ = false;
        lead_ = 0;
        x = 0;
        width_set = false;
    }
    void set_width(int n) {
        width_set = true;
        motion_index = n;
    }
    // The carriage motion after a character: the width command's, else `pitch`.
    int step(int pitch) const { return width_set ? std::max(motion_index - 1, 0) : pitch; }
    void feed(int64_t d) {
        last_ = false;
        lead_ = 0;
        y = std::clamp<int64_t>(y + d, 0, int64_t(form_) * far_limit);
        touched_ = true;
    }
    void form_feed() {
        ++pass_;
        feed((y / form_ + 1) * form_ - y);
    }
    // A line feed of `d`: the next characters make a new print line. (Half
    // lines up and down inside a line, for raised and lowered characters, do not.)
    void line_feed_by(int64_t d) {
        ++pass_;
        feed(d);
    }
    void move(int64_t d) { x = std::clamp<int64_t>(x + d, -far_limit, far_limit); }

    // Puts a character on paper with its box starting at `left` and `width`
    // wide; the print point is the carriage position.
    void put(uint8_t ch, Face face, int64_t left, int width) {
        Mark m;
        m.sheet = static_cast<int32_t>(y / form_);
        m.y = static_cast<int32_t>(y % form_);
        m.x = static_cast<int32_t>(x);
        m.left = static_cast<int32_t>(std::clamp<int64_t>(left, -far_limit, far_limit));
        m.width = static_cast<int16_t>(width);
        m.ch = ch;
        m.face = face;
        m.style = style;
        if (!last_) m.lead = static_cast<int16_t>(lead_);
        m.pass = pass_;
        last_ = true;
        touched_ = true;
        if (face == Face::Proportional) out_.proportional = true;
        highest_sheet_ = std::max(highest_sheet_, m.sheet);
        if (planning_) {
            ++put_count_;
            if (m.sheet < planning_->limit) planning_->last_mark[static_cast<std::size_t>(m.sheet)] = put_count_;
            return;
        }
        if (!plan_) return out_.marks.push_back(m);
        // The mark before is complete now (blanks after a mark widen it).
        if (has_pending_) keep_pending();
        pending_ = m;
        has_pending_ = true;
    }

    template <class Bytes> void skip(Bytes& s, std::size_t at, std::size_t n) {
        for (std::size_t k = 0; k < n && at + k < s.size(); ++k) {
            ++out_.skipped;
            if (out_.first_skips.size() < skips_kept) out_.first_skips.push_back({at + k, static_cast<uint8_t>(s[at + k])});
        }
    }

    void finish() {
        if (plan_) {
            // The rest of the sheets: their last marks are in.
            if (has_pending_) keep_pending();
            for (; next_sheet_ < std::min(plan_->limit, plan_->summary.sheets); ++next_sheet_) hand_on(next_sheet_);
            return;
        }
        // Reverse feeds over a sheet's top are rare: most printouts are in order already.
        const auto by_sheet = [](const Mark& a, const Mark& b) { return a.sheet < b.sheet; };
        if (!std::is_sorted(out_.marks.begin(), out_.marks.end(), by_sheet))
            std::stable_sort(out_.marks.begin(), out_.marks.end(), by_sheet);
        int64_t sheets = (y + form_ - 1) / form_;
        if (highest_sheet_ >= 0) sheets = std::max<int64_t>(sheets, highest_sheet_ + 1);
        if (touched_) sheets = std::max<int64_t>(sheets, 1);
        out_.sheets = static_cast<int>(std::min<int64_t>(sheets, far_limit));
    }

private:
    void keep_pending() {
        ++put_count_;
        if (pending_.sheet >= next_sheet_ && pending_.sheet < plan_->limit) out_.marks.push_back(pending_);
        has_pending_ = false;
        hand_on_complete_sheets();
    }
    void hand_on_complete_sheets() {
        const int end = std::min(plan_->limit, plan_->summary.sheets);
        while (next_sheet_ < end && plan_->last_mark[static_cast<std::size_t>(next_sheet_)] <= put_count_) hand_on(next_sheet_++);
    }
    // Hands on the marks held for `sheet` (in the order put) and drops them.
    void hand_on(int sheet) {
        ready_.clear();
        std::size_t kept = 0;
        for (const Mark& m : out_.marks) {
            if (m.sheet == sheet)
                ready_.push_back(m);
            else if (m.sheet > sheet)
                out_.marks[kept++] = m;
        }
        out_.marks.resize(kept);
        (*on_sheet_)(sheet, ready_);
    }

    SheetPlan* planning_ = nullptr;
    const SheetPlan* plan_ = nullptr;
    const SheetHandler* on_sheet_ = nullptr;
    long long put_count_ = 0;
    int next_sheet_ = 0;
    int32_t highest_sheet_ = -1;
    std::vector<Mark> ready_;
    Mark pending_{};  // the last mark put, not yet kept
    bool has_pending_ = false;

    Printout& out_;
    int form_;
    bool touched_ = false;
    bool last_ = false;  // the last mark stands on the current print line
    int64_t lead_ = 0;   // blanks under width commands since the line began, before its first mark
    int32_t pass_ = 0;
};

template <class Bytes> uint8_t at(Bytes& s, std::size_t i) { return static_cast<uint8_t>(s[i]); }

// Bytes that print nothing and do not move the carriage, unless a profile
// gives them a meaning of its own: the printer check (0), the stop mark
// (127), and the document's own printer control characters, which the
// formatters pass through as they stand (the editor lists them as taking no
// print width: 1-5, 7, 11, 14-19, 23-31, and the paragraph mark 20, the
// footnote marks 24 and 25). Backspace, tab, line and form feed, carriage
// return and escape are not among them.
bool passed_through(uint8_t b) {
    return b == 0 || b == 127 || (b >= 1 && b <= 7) || b == 11 || (b >= 14 && b <= 26) || (b >= 28 && b <= 31);
}
bool glyph_byte(uint8_t c) { return (c >= 33 && c <= 126) || c >= 128; }

// The daisy wheel. Without a width command the wheel prints in the base
// pitch (12/120 inch a character); escape, 31, n makes the carriage move
// (n - 1)/120 inch after each character (0 and 1: no motion) until the next
// carriage return, which brings the base pitch back (the formatter's
// fixed-pitch lines send no width command of their own). Characters are
// centred on the print point: the proportional output moves half of the first
// character's width before printing it. Under width commands the characters
// are those of a proportional wheel, each as wide as the width table says.
template <class Bytes> void daisy_wheel(Bytes& s, const ModelOptions& o, Carriage& c) {
    const int reverse = o.reverse_feed_code >= 0 ? o.reverse_feed_code : 'D';
    const auto step = [&] { return c.step(base_column); };
    for (std::size_t i = 0; i < s.size(); ++i) {
        const uint8_t b = at(s, i);
        if (b == esc) {
            if (i + 1 >= s.size()) {
                c.skip(s, i, 1);
                break;
            }
            const uint8_t cmd = at(s, i + 1);
            if (cmd == width_command) {
                if (i + 2 >= s.size()) {
                    c.skip(s, i, 2);
                    break;
                }
                c.set_width(at(s, i + 2));
                i += 2;
                continue;
            }
            ++i;
            if (cmd == reverse) c.feed(-half_line);
            else if (cmd == 'U') c.feed(half_line);                           // half line down
            else if (cmd == 'D') c.feed(-half_line);                          // half line up
            else if (cmd == 'O' || cmd == 'W') c.style |= bold;               // bold, shadow
            else if (cmd == '&') c.style &= static_cast<uint8_t>(~bold);      // bold and shadow off
            else if (cmd == 'E') c.style |= underline;
            else if (cmd == 'R') c.style &= static_cast<uint8_t>(~underline);
            else if (cmd == 'P' || cmd == 'Q') {}                             // wheel hints: the motion decides the face
            else if (cmd == 0) {}  // the reverse feed of a set-up without a reverse-feed code: no command
            else c.skip(s, i - 1, 2);
            continue;
        }
        if (passed_through(b) && b != 31) continue;
        switch (b) {
        case width_command:
            // The proportional line end: 31, escape, n sets the motion as
            // escape, 31, n does.
            // Alone it is a control character of the document, passed through.
            if (i + 2 < s.size() && at(s, i + 1) == esc) {
                c.set_width(at(s, i + 2));
                i += 2;
            }
            break;
        case 8: c.move(-step()); break;
        case 10: c.line_feed_by(line_feed); break;
        case 12: c.form_feed(); break;
        case 13: c.carriage_return(); break;
        case 32: c.blank(step()); break;
        default:
            if (!glyph_byte(b)) {
                c.skip(s, i, 1);
                break;
            }
            if (!c.width_set) {
                c.put(b, Face::Fixed, c.x - base_column / 2, base_column);
            } else {
                const int w = measured(b) ? char_width(b).value : 5;  // 1/60 inch
                c.put(b, Face::Proportional, c.x - w, 2 * w);
            }
            c.move(step());
        }
    }
}

// The dot-matrix printer: commands after the command prefix; pica (12/120
// inch a character), elite (10/120), condensed (7/120), expanded twice as
// wide until the line feed. The line spacing is defined by prefix, "A", n
// (n/72 inch; the high bit is ignored) and takes effect at prefix, "2".
// The head prints each character from the print point to the right.
template <class Bytes> void dot_matrix(Bytes& s, const ModelOptions& o, Carriage& c) {
    int spacing = line_feed, pending = line_feed;
    bool elite = false, condensed = false, expanded = false;
    const auto pitch = [&] {
        const int p = condensed ? 7 : elite ? 10 : base_column;
        return expanded ? 2 * p : p;
    };
    const auto step = [&] { return c.step(pitch()); };
    for (std::size_t i = 0; i < s.size(); ++i) {
        const uint8_t b = at(s, i);
        if (b == o.command_prefix) {
            if (i + 1 >= s.size()) {
                c.skip(s, i, 1);
                break;
            }
            const uint8_t cmd = at(s, i + 1);
            if (cmd == width_command || cmd == 'A') {
                if (i + 2 >= s.size()) {
                    c.skip(s, i, 2);
                    break;
                }
                const uint8_t n = at(s, i + 2);
                if (cmd == width_command) c.set_width(n);
                else pending = ((n & 0x7F) * paper_per_inch * 2 + 72) / (72 * 2);  // n/72 inch, nearest 1/48
                i += 2;
                continue;
            }
            ++i;
            if (cmd == 0) {}  // a set-up byte the driver left 0 (a pitch byte, a reverse-feed code): no command
            else if (cmd == '2') spacing = pending;
            else if (cmd == 'E' || cmd == 'G') c.style |= bold;               // emphasized, double strike
            else if (cmd == 'F' || cmd == 'H') c.style &= static_cast<uint8_t>(~bold);
            else if (cmd == '4') c.style |= italic;
            else if (cmd == '5') c.style &= static_cast<uint8_t>(~italic);
            else if (cmd == 'M') elite = true, c.width_set = false;
            else if (cmd == 'P') elite = false, c.width_set = false;
            else if (o.reverse_feed_code >= 0 && cmd == o.reverse_feed_code) c.feed(-half_line);
            else c.skip(s, i - 1, 2);
            continue;
        }
        if (b == width_command && i + 2 < s.size() && at(s, i + 1) == o.command_prefix) {
            // The proportional formatter's line end, as on the daisy wheel.
            c.set_width(at(s, i + 2));
            i += 2;
            continue;
        }
        if (passed_through(b) && b != 14 && b != 15 && b != 18 && b != 20) continue;
        switch (b) {
        case 8: c.move(-step()); break;
        case 10:
            c.line_feed_by(spacing);
            expanded = false;
            break;
        case 12: c.form_feed(); break;
        case 13: c.carriage_return(); break;
        case 14: expanded = true; break;
        case 15: condensed = true; break;
        case 18: condensed = false; break;
        case 20: expanded = false; break;
        case 32: c.blank(step()); break;
        default:
            if (!glyph_byte(b)) {
                c.skip(s, i, 1);
                break;
            }
            // Under a width command a character's cell is the carriage's
            // step after it: the proportional formatter's letters stand side
            // by side, each as wide as its motion.
            c.put(b, Face::Fixed, c.x, c.width_set ? std::max(step(), 1) : pitch());
            c.move(step());
        }
    }
}

}  // namespace

std::span<const Mark> Printout::sheet(int n) const {
    const auto lo = std::lower_bound(marks.begin(), marks.end(), n, [](const Mark& m, int s) { return m.sheet < s; });
    const auto hi = std::upper_bound(lo, marks.end(), n, [](int s, const Mark& m) { return s < m.sheet; });
    return {lo, hi};
}

namespace {

template <class Bytes> void run_profile(Bytes& stream, const Profile& profile, const ModelOptions& options, Carriage& c) {
    if (profile.kind == ProfileKind::DaisyWheel)
        daisy_wheel(stream, options, c);
    else
        dot_matrix(stream, options, c);
    c.finish();
}

template <class Bytes> SheetPlan plan_of(Bytes& stream, const Profile& profile, const ModelOptions& options, int limit) {
    SheetPlan plan;
    plan.limit = std::max(limit, 0);
    plan.last_mark.assign(static_cast<std::size_t>(plan.limit), 0);
    Carriage c(plan.summary, options, plan);
    run_profile(stream, profile, options, c);
    return plan;
}

template <class Bytes>
void sheets_of(Bytes& stream, const Profile& profile, const ModelOptions& options, const SheetPlan& plan, const SheetHandler& on_sheet) {
    Printout held;
    Carriage c(held, options, plan, on_sheet);
    run_profile(stream, profile, options, c);
}

}  // namespace

Printout interpret(std::string_view stream, const Profile& profile, const ModelOptions& options) {
    Printout out;
    // The proportional output spends four bytes on most characters.
    out.marks.reserve(std::min<std::size_t>(stream.size() / 4 + 16, std::size_t(1) << 20));
    Carriage c(out, options);
    run_profile(stream, profile, options, c);
    return out;
}

SheetPlan plan_sheets(std::string_view stream, const Profile& profile, const ModelOptions& options, int limit) {
    return plan_of(stream, profile, options, limit);
}
SheetPlan plan_sheets(StreamFile& stream, const Profile& profile, const ModelOptions& options, int limit) {
    return plan_of(stream, profile, options, limit);
}
void interpret_sheets(std::string_view stream, const Profile& profile, const ModelOptions& options, const SheetPlan& plan,
                      const SheetHandler& on_sheet) {
    sheets_of(stream, profile, options, plan, on_sheet);
}
void interpret_sheets(StreamFile& stream, const Profile& profile, const ModelOptions& options, const SheetPlan& plan,
                      const SheetHandler& on_sheet) {
    sheets_of(stream, profile, options, plan, on_sheet);
}

StreamFile::StreamFile(int fd, std::size_t size, std::string name) : fd_(fd), size_(size), name_(std::move(name)), window_(std::size_t{1} << 16) {}

StreamFile::~StreamFile() {
    if (fd_ >= 0) ::close(fd_);
}

void StreamFile::refill(std::size_t i) {
    if (i >= size_) throw StreamFileError(name_ + ": read past its end");
    // A few bytes before `i` stay in the window: a skipped command's first
    // bytes are looked at again.
    constexpr std::size_t behind = 16;
    base_ = i > behind ? i - behind : 0;
    const std::size_t want = std::min(window_.size(), size_ - base_);
    std::size_t got = 0;
    while (got < want) {
        const ssize_t n = ::pread(fd_, window_.data() + got, want - got, static_cast<off_t>(base_ + got));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw StreamFileError(name_ + ": cannot be read: " + std::strerror(errno));
        if (n == 0) throw StreamFileError(name_ + ": became shorter while it was read");
        got += static_cast<std::size_t>(n);
    }
    length_ = want;
}

std::string StreamFile::head(std::size_t n) {
    std::string out(std::min(n, size_), '\0');
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = (*this)[i];
    return out;
}

}  // namespace tv::preview
