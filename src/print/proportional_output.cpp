#include "print/proportional_output.hpp"

#include <algorithm>
#include <cassert>
#include <optional>

#include "print/gap_spread.hpp"
#include "print/translate.hpp"
#include "shared/block/text_limit.hpp"
#include "shared/base/chars.hpp"
#include "shared/base/text.hpp"
#include "shared/block/width_free.hpp"

namespace tv {
namespace {

constexpr char esc = 27;
constexpr char width_command = 31;
using chars::cell_separator;
using chars::fixed_blank;
using chars::paragraph_mark;
constexpr int base_pitch = 13;
constexpr int head_limit = 2'000'000'000;  // half units; far past any paper  // motion index of one column: 12/120 inch

uint8_t byte(char c) { return static_cast<uint8_t>(c); }
Units width_of(char c) { return char_width(byte(c)); }
// A character with a width of its own: 32..126 and the letters above 127.
bool printable(char c) { return measured(byte(c)); }

// The first printable character at or after `from`. Anything else
// is stepped over together with the character after it, or the two after it
// when the next is itself a control character (a printer command such as
// escape, 31, n).
inline std::optional<std::size_t> printable_from(const std::string& t, std::size_t from) {
    if (from < t.size() && printable(t[from])) return from;  // the common case: the next character
    std::size_t q = from;
    while (q < t.size()) {
        if (printable(t[q])) return q;
        q += (q + 1 < t.size() && byte(t[q + 1]) < 32) ? std::size_t{3} : std::size_t{2};
    }
    return std::nullopt;
}

Units width_at(const std::string& t, std::optional<std::size_t> q) { return q ? width_of(t[*q]) : Units(0); }

void trim_trailing(std::string& t, std::string_view chars) {
    while (!t.empty() && chars.find(t.back()) != std::string_view::npos) t.pop_back();
}

}  // namespace

void ProportionalOutput::motion(int n) {
    // The printer takes one byte; a wider stretch than it can move is
    // shortened to the largest motion instead of wrapping to a wrong one.
    n = std::clamp(n, 0, 255);
    char* at = room(3);
    at[0] = esc;
    at[1] = width_command;
    at[2] = static_cast<char>(n);
    motion_index_ = n;
}

void ProportionalOutput::grow(std::size_t n) { line_.resize(std::max(2 * line_.size(), used_ + n + 256)); }

void ProportionalOutput::glyph(char c) {
    *room(1) = c;
    // The carriage position stops short of overflowing; no printer goes that far.
    if (byte(c) >= 32 && byte(c) != 127 && motion_index_ > 0 && head_.value < head_limit) head_ += HalfUnits(motion_index_ - 1);
}

void ProportionalOutput::flush() {
    if (used_ == 0) return;
    // The buffer keeps its room for the next line; the port has the bytes
    // before anything else is added.
    port_.send(std::string_view(line_.data(), used_));
    used_ = 0;
}

std::vector<HalfUnits> ProportionalOutput::gap_extras() const {
    if (gaps_.size() <= 1) return {};
    std::vector<HalfUnits> out(gaps_.begin() + 1, gaps_.end());
    while (!out.empty() && out.back() == HalfUnits(0)) out.pop_back();
    return out;
}

void ProportionalOutput::line_start(int column, OutputMode mode) {
    if (b_.printer_type == 3) return;
    if (mode == OutputMode::Fixed) {
        port_.send(crlf);
        carriage_returned();
        return;
    }
    head_ = HalfUnits(0);
    motion(base_pitch);
    glyph(' ');
    // The blanks up to the column, written a piece at a time as glyph(' ')
    // would write them one by one: a far start column goes out in pieces of
    // 64 KB, so that the printer limit ends it before the line grows without
    // bound, and the carriage position stops at its limit.
    constexpr std::size_t piece = 64 * 1024;
    const int step = motion_index_ - 1;  // the base pitch: 12 half units a blank
    for (long long left = column - 2LL; left > 0;) {
        const auto n = static_cast<std::size_t>(std::min<long long>(left, static_cast<long long>(piece - std::min(used_, piece - 1))));
        std::fill_n(room(n), n, ' ');
        if (head_.value < head_limit) {
            const long long moves = std::min<long long>(static_cast<long long>(n), (head_limit - head_.value + step - 1) / step);
            head_ = HalfUnits(static_cast<int>(head_.value + moves * step));
        }
        left -= static_cast<long long>(n);
        if (used_ >= piece) flush();
    }
    flush();
}

void ProportionalOutput::proportional_line(std::string text, int length, const LineFacts& facts, JustifyModes modes) {
    decide(std::move(text), length, facts, modes, Cell::No);
}

void ProportionalOutput::decide(std::string text, int length, const LineFacts& facts, JustifyModes modes, Cell cell) {
    const Units natural = text_width(text);
    const bool exact = natural == column_width(length);
    bool stretch;
    if (modes.right_mode || modes.justify_all)
        stretch = !text.empty() && !exact;
    else if (cell == Cell::Yes)
        stretch = !exact;
    else
        // Short lines (under a third of the line) and the last line of a
        // paragraph keep their natural spacing.
        stretch = !(static_cast<double>(text.size()) < length * 0.33 || facts.paragraph_end || text.empty() || exact);
    if (stretch)
        justify(std::move(text), natural, length, facts, modes, cell);
    else
        send_unchanged(std::move(text), facts, cell);
}

void ProportionalOutput::justify(std::string text, Units natural, int length, const LineFacts& facts, JustifyModes modes,
                                 Cell cell) {
    const Units extra = column_width(length) - natural;
    if (extra <= Units(0)) return send_unchanged(std::move(text), facts, cell);

    // Stretching starts after the first word: the first word after a fixed
    // blank and its blanks when the line has one (an indent or a label that
    // keeps its place), otherwise after the leading blanks.
    std::size_t start = stretch_start(text);
    replace_fixed_blanks(text, b_.blank_string, &start);

    const auto first_gap = text.find(' ', start);
    if (first_gap == std::string::npos) return send_unchanged(std::move(text), facts, cell);
    int gaps = static_cast<int>(count_of(std::string_view(text).substr(first_gap), ' '));
    if (modes.justify_all) --gaps;  // the blank before the paragraph mark stays as it is
    if (gaps < 1) return send_unchanged(std::move(text), facts, cell);

    const HalfUnits total = in_half_units(extra);
    spread_over_gaps(total.value, gaps, shares_);
    gaps = static_cast<int>(shares_.size());
    gaps_.assign(static_cast<std::size_t>(gaps) + 1, HalfUnits(0));
    for (int g = 1; g <= gaps; ++g) gaps_[static_cast<std::size_t>(g)] = HalfUnits(shares_[static_cast<std::size_t>(g - 1)]);

    if (b_.printer_type == 3) return send_microspaced(text, first_gap, gaps, facts, cell);
    send_line(std::move(text), first_gap + 1, cell);
}

void ProportionalOutput::send_unchanged(std::string text, const LineFacts& facts, Cell cell) {
    replace_fixed_blanks(text, b_.blank_string);
    if (b_.printer_type == 3) {
        // A microspacing printer knows no width commands and gets no line
        // start: its unstretched lines go out in fixed pitch like its
        // justified ones, from their start column.
        if (cell == Cell::Yes) text += "  ";
        flush();
        fixed_.text_line(text, cell == Cell::Yes ? 0 : facts.start_column);
        return;
    }
    if (std::all_of(text.begin(), text.end(), [&](char c) { return is_width_free(b_, c); })) text += "  ";
    gaps_.assign(2, HalfUnits(0));
    gaps_[1] = facts.centre_extra;
    send_line(std::move(text), 1, cell);
}

void ProportionalOutput::send_line(std::string text, std::size_t first_gap, Cell cell) {
    if (cell == Cell::Yes) text += "  ";
    std::size_t gap_from = first_gap - 1;
    if (translation_.translates(text, b_)) text = translate(text, b_, &gap_from);
    if (text.empty()) return;
    make_room(4 * text.size() + 8);  // a width command and the character, for each

    // The carriage first moves half the first character, so that every
    // later move goes from the middle of one character to the middle of the next.
    if (text[0] != esc) {
        motion(half_of(width_of(text[0])).value);
        glyph(' ');
    }
    // Each character goes out as a width command and the character. Runs of
    // the common case (a printable character followed by another) are
    // written by plain_run() straight into the buffer; everything else goes
    // through motion() and glyph().
    std::size_t gap = 1;
    for (std::size_t p = 0; p < text.size(); ++p) {
        p = plain_run(text, p, gap_from, gap);
        if (p >= text.size()) break;
        const char c = text[p];
        if (c == esc) {
            embedded_command(text, p);
            continue;
        }
        const auto next = printable_from(text, p + 1);
        if (p >= gap_from && c == ' ') {
            if (next) {
                const HalfUnits extra = gap < gaps_.size() ? gaps_[gap] : HalfUnits(0);
                motion((half_of(width_of(text[*next])) + extra).value + 6);
                ++gap;
            }
            glyph(' ');
        } else {
            if (next) motion((half_of(width_of(c)) + half_of(width_of(text[*next]))).value + 1);
            glyph(c);
        }
    }
    flush();
}

// From `p` on, as long as a printable character is followed by another and
// the buffer has room: the width command to the middle of the next
// character and the character, with the carriage position followed as
// motion() and glyph() follow it. Returns where it stopped.
std::size_t ProportionalOutput::plain_run(const std::string& text, std::size_t p, std::size_t gap_from, std::size_t& gap) {
    const char* const t = text.data();
    const std::size_t last = text.size() - 1;  // the last character has no next one
    const uint8_t* const widths = detail::code_widths.data();
    const HalfUnits* const gap_extra = gaps_.data();
    const std::size_t gap_count = gaps_.size();
    char* out = line_.data() + used_;
    const std::size_t room_for = (line_.size() - used_) / 4;  // characters the buffer takes
    const std::size_t stop = std::min(last, p + room_for);
    int head = head_.value;
    int index = motion_index_;
    std::size_t g = gap;
    const auto put = [&out](int m, char c) {
        out[0] = esc;
        out[1] = width_command;
        out[2] = static_cast<char>(m);
        out[3] = c;
        out += 4;
    };
    // A step moves the carriage at most 254 half units. A run that cannot
    // reach the limit (every run but those far out on the line) looks up one
    // width a character (its width is its predecessor's next one), adds its
    // steps without looking at the limit, and before the first gap that
    // stretches looks for no gap: the same bytes and position as the
    // general step below.
    const bool below_limit = static_cast<long long>(head) + 255LL * static_cast<long long>(stop - p) < head_limit;
    if (below_limit && p < stop && widths[byte(t[p])] != 0) {
        int wc = widths[byte(t[p])];
        const std::size_t plain_to = std::min(stop, std::max(p, gap_from));
        bool ended = false;  // a character without a width follows
        for (; p < plain_to; ++p) {
            const int wn = widths[byte(t[p + 1])];
            if (wn == 0) {
                ended = true;
                break;
            }
            index = wc + wn + 1;  // two widths of at most 8, and 1: no clamping, always a move
            put(index, t[p]);
            head += index - 1;
            wc = wn;
        }
        for (; !ended && p < stop; ++p) {
            const char c = t[p];
            const int wn = widths[byte(t[p + 1])];
            if (wn == 0) break;
            if (c == ' ') {
                index = std::clamp(wn + (g < gap_count ? gap_extra[g].value : 0) + 6, 0, 255);
                ++g;
                if (index > 0) head += index - 1;
            } else {
                index = wc + wn + 1;
                head += index - 1;
            }
            put(index, c);
            wc = wn;
        }
    } else if (!below_limit) {
        for (; p < stop; ++p) {
            const char c = t[p];
            const int wc = widths[byte(c)];
            const int wn = widths[byte(t[p + 1])];
            if (wc == 0 || wn == 0) break;
            int m;
            if (p >= gap_from && c == ' ') {
                m = wn + (g < gap_count ? gap_extra[g].value : 0) + 6;
                ++g;
            } else {
                m = wc + wn + 1;
            }
            m = std::clamp(m, 0, 255);
            put(m, c);
            if (m > 0 && head < head_limit) head += m - 1;
            index = m;
        }
    }
    used_ = static_cast<std::size_t>(out - line_.data());
    head_ = HalfUnits(head);
    motion_index_ = index;
    gap = g;
    return p;
}

// A printer command inside the text: sent without carriage motion, then the
// motion to the characters after it is set.
void ProportionalOutput::embedded_command(const std::string& text, std::size_t& p) {
    const auto first = printable_from(text, p);
    const auto second = first ? printable_from(text, *first + 1) : std::nullopt;
    const Units f = width_at(text, first);
    const Units s = f + width_at(text, second);
    if (p == 0) {
        motion(half_of(f).value);
        glyph(' ');
    }
    motion(0);
    raw(esc);
    if (p + 1 < text.size()) {
        raw(text[++p]);
        if (byte(text[p]) < 32 && p + 1 < text.size()) raw(text[++p]);
    }
    motion(half_of(s).value + 1);
}

// Printer type 3 stretches the gaps with microspace codes (the command
// prefix and a count of 1 to 9) and prints the line in fixed pitch, as a
// printer of that type expects.
void ProportionalOutput::send_microspaced(const std::string& text, std::size_t first_gap, int gaps, const LineFacts& facts,
                                          Cell cell) {
    // The text is translated around the codes, never the codes themselves:
    // a count of 1 or 2 is also a printer control character.
    std::string out;
    std::size_t from = 0;
    int gap = 1;
    for (std::size_t p = first_gap; p < text.size(); ++p) {
        if (text[p] != ' ' || gap > gaps) continue;
        out += translate(std::string_view(text).substr(from, p - from), b_);
        from = p;
        for (int extra = gaps_[static_cast<std::size_t>(gap)].value; extra > 0; extra -= 9) {
            out += b_.command_prefix;
            out += static_cast<char>(std::min(extra, 9));
        }
        ++gap;
    }
    out += translate(std::string_view(text).substr(from), b_);
    if (cell == Cell::Yes) out += "  ";
    flush();
    fixed_.send_translated(out, cell == Cell::Yes ? 0 : facts.start_column);
}

void ProportionalOutput::move_to_column(long long column) {
    motion(base_pitch);
    glyph(' ');
    // Far columns (a start column and many cells from the document's
    // numbers) are reckoned without overflow and sent piece by piece, so the
    // printer limit ends them.
    const long long target = 12 * (column - 1);
    while (head_.value < target && head_.value < head_limit) {
        glyph(' ');
        if (used_ >= 64 * 1024) flush();
    }
}

void ProportionalOutput::table_line(std::string text, int length, int start_column, JustifyModes modes) {
    trim_trailing(text, std::string_view(&paragraph_mark, 1));
    if (text.empty() || text.back() != cell_separator) text += b_.blank_string + cell_separator;
    const int cells = static_cast<int>(std::count(text.begin(), text.end(), cell_separator));
    // Cells share the line with three columns between neighbours; a length
    // that does not divide evenly drops the fraction, so the row stays
    // within its line.
    const int cell_length = (length - 3 * cells + 3) / cells;

    std::size_t start = 0;
    for (int n = 1; n <= cells; ++n) {
        const auto end = text.find(cell_separator, std::min(start, text.size()));
        std::string cell = start < text.size() ? text.substr(start, end - start) : std::string();
        const bool blank_only = cell.find_first_not_of(' ') == std::string::npos;
        if (!modes.justify_all && cell.find(paragraph_mark) != std::string::npos) {
            // The last line of a cell's paragraph: left-aligned, filled with
            // blanks after a fixed blank so that the next cell keeps its place.
            cell[cell.find(paragraph_mark)] = fixed_blank;
            trim_trailing(cell, " ");
            const int fill = (column_width(cell_length) - text_width(cell)).value / 5;
            if (fill > 0) cell.append(static_cast<std::size_t>(fill), ' ');
            decide(std::move(cell), cell_length, LineFacts{}, modes, Cell::Yes);
        } else if (modes.justify_all && blank_only) {
            // An empty cell is passed over: the carriage moves to the next
            // cell's column, counted from the line's start column.
            move_to_column(start_column + (cell_length + 3LL) * n);
            flush();
        } else {
            trim_trailing(cell, std::string_view("\x14 ", 2));
            decide(std::move(cell), cell_length, LineFacts{}, modes, Cell::Yes);
        }
        if (end == std::string::npos) break;
        start = end + 2;
    }
}

}  // namespace tv
