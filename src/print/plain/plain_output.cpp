#include "print/plain/plain_output.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "print/gap_spread.hpp"
#include "print/translate.hpp"
#include "shared/base/chars.hpp"
#include "shared/block/width_free.hpp"

namespace tv::plain {
namespace {

using chars::cell_separator;
using chars::footnote_mark_2;
using chars::lower_mark;
using chars::paragraph_mark;
using chars::raise_mark;
using chars::underline_off;
using chars::underline_on;
constexpr char footnote_mark = chars::footnote_start;
constexpr char motion_command = 31;
constexpr double condensed_factor = 1.7;

uint8_t byte(char c) { return static_cast<uint8_t>(c); }
bool has(std::string_view t, char c) { return t.find(c) != std::string_view::npos; }
bool is_pass_mark(char c) { return c == raise_mark || c == underline_on || c == underline_off || c == lower_mark; }

void trim_trailing(std::string& t, char c) {
    while (!t.empty() && t.back() == c) t.pop_back();
}

// Paragraph marks and cell separators are layout characters: they print as blanks.
void blank_layout_marks(std::string& text, const Text& blank) {
    trim_trailing(text, paragraph_mark);
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        if (c == paragraph_mark || c == cell_separator)
            out += blank;
        else
            out += c;
    }
    text = std::move(out);
}

// The character of a driver word, when it names one.
bool contains_code(std::string_view text, int16_t code) { return code >= 1 && code <= 255 && has(text, static_cast<char>(code)); }

// Printer commands go behind the installed driver's prefix; a block without
// one (no driver installed) uses escape, which the dot-matrix printers take.
constexpr std::string_view default_command_prefix = "\x1b";

std::string command(const SharedBlock& b, std::string_view bytes) {
    return (b.command_prefix.empty() ? std::string(default_command_prefix) : b.command_prefix) + std::string(bytes);
}

}  // namespace

std::string normal_spacing(const SharedBlock& b) { return command(b, "A\x8C") + command(b, "2"); }

std::string half_spacing(const SharedBlock& b) { return command(b, "A\x86") + command(b, "2") + std::string(crlf); }

std::string pitch_command(const SharedBlock& b, int pitch) {
    const auto code = [&](int k) { return command(b, std::string(1, static_cast<char>(b.printer_bytes[static_cast<std::size_t>(k)]))); };
    // Both styles off first, then the ones the pitch needs.
    std::string out = code(1) + code(3);
    if (pitch > 3) pitch = 1;
    if (pitch == 1) out += code(2);
    if (pitch == 2) out += code(0);
    if (pitch == 3) out += code(2) + code(0);
    return out;
}

std::string insert_blanks(std::string text, int room, const Text& blank) {
    std::size_t start = 0;
    if (const auto fb = text.find(chars::fixed_blank); fb != std::string::npos) start = fb + 1;
    while (start < text.size() && text[start] == ' ') ++start;

    // The gaps of the stretchable part: runs of blanks.
    struct Run {
        std::size_t at, length;
    };
    std::vector<Run> runs;
    for (std::size_t p = text.find(' ', start); p != std::string::npos; p = text.find(' ', p)) {
        const std::size_t end = std::min(text.find_first_not_of(' ', p), text.size());
        runs.push_back({p, end - p});
        p = end;
    }
    if (!runs.empty() && !blank.empty()) {
        // Gaps at or left of the middle are walked leftwards from it, the
        // others rightwards; each side starts again at the middle when it
        // has passed its last gap.
        const std::size_t middle = start + (text.size() - start) / 2;
        std::vector<std::size_t> left, right;
        for (std::size_t k = 0; k < runs.size(); ++k) (runs[k].at <= middle ? left : right).push_back(k);
        std::reverse(left.begin(), left.end());
        std::size_t li = 0, ri = 0;
        bool to_left = true;
        while (static_cast<int>(text.size()) < room) {
            if (right.empty()) to_left = true;
            if (left.empty()) to_left = false;
            std::size_t& cursor = to_left ? li : ri;
            const std::vector<std::size_t>& side = to_left ? left : right;
            const std::size_t k = side[cursor % side.size()];
            ++cursor;
            text.insert(runs[k].at + runs[k].length, blank);
            runs[k].length += blank.size();
            for (std::size_t j = k + 1; j < runs.size(); ++j) runs[j].at += blank.size();
            to_left = !to_left;
        }
    }
    replace_fixed_blanks(text, blank);
    return text;
}

std::string microspaced(std::string text, int room, const SharedBlock& b) {
    const int extra = (room - static_cast<int>(text.size())) * b.pitch_units;
    std::size_t start = stretch_start(text);
    replace_fixed_blanks(text, b.blank_string, &start);
    const auto first_gap = text.find(' ', start);
    if (first_gap == std::string::npos || extra <= 0) return text;
    const int gaps = static_cast<int>(std::count(text.begin() + static_cast<std::ptrdiff_t>(first_gap), text.end(), ' '));
    const std::vector<int> shares = spread_over_gaps(extra, gaps);

    std::string out = text.substr(0, first_gap);
    std::size_t g = 0;
    for (std::size_t p = first_gap; p < text.size(); ++p) {
        if (text[p] != ' ' || g >= shares.size()) {
            out += text[p];
            continue;
        }
        const int share = shares[g++];
        if (b.printer_type == 3) {
            // Microspace codes before the blank, at most 9 units each.
            for (int e = share; e > 0; e -= 9) out += command(b, std::string(1, static_cast<char>(std::min(e, 9))));
            out += ' ';
            continue;
        }
        out += command(b, {&motion_command, 1});
        out += static_cast<char>(std::clamp(b.pitch_units + share + 1, 0, 255));
        out += ' ';
        out += command(b, {&motion_command, 1});
        out += static_cast<char>(std::clamp(b.pitch_units + 1, 0, 255));
    }
    return out;
}

std::string cell_line(std::string text, int room, const SharedBlock& b) {
    trim_trailing(text, paragraph_mark);
    if (text.empty() || text.back() != cell_separator) {
        text.resize(std::max<std::size_t>(static_cast<std::size_t>(std::max(room, 0)) + 1, text.size() + 1), ' ');
        text += cell_separator;
    }
    std::string out;
    std::size_t pos = 0;
    for (auto next = text.find(cell_separator, pos); next != std::string::npos && pos <= next;
         next = text.find(cell_separator, pos)) {
        // The character just before the separator is the cell's margin, not its text.
        std::string cell = text.substr(pos, next > pos ? next - 1 - pos : 0);
        if (has(cell, paragraph_mark)) {
            blank_layout_marks(cell, b.blank_string);
            out += cell + "    ";
        } else {
            const int own = static_cast<int>(cell.size()) - width_free_count(b, cell);
            trim_trailing(cell, ' ');
            if (!has(cell, ' ') && static_cast<int>(cell.size()) < own) cell += ' ';
            out += microspaced(cell, own, b) + "   ";
        }
        pos = next + 2;
    }
    trim_trailing(out, ' ');
    return out;
}

Passes split_passes(std::string_view text, const Text& blank) {
    Passes p;
    const bool raised = has(text, raise_mark);
    bool in_raise = false, in_lower = false, in_under = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == raise_mark) in_raise = !in_raise;
        if (c == lower_mark) in_lower = !in_lower;
        if (c == underline_on) in_under = true;
        if (c == underline_off) in_under = false;
        if (is_pass_mark(c)) continue;
        // A printer command of the text (escape and the byte after it, two
        // when that one is below 32) takes no room on paper: every pass
        // carries it whole, so the passes stay in line and no command loses
        // its letter to a blank.
        if (c == '\x1B') {
            const std::size_t n = std::min(text.size() - i, (i + 1 < text.size() && byte(text[i + 1]) < 32) ? std::size_t(3) : std::size_t(2));
            const std::string_view command = text.substr(i, n);
            if (raised) p.raised += command;
            p.main += command;
            p.lower += command;
            i += n - 1;
            continue;
        }
        const bool printable = byte(c) >= 32 && byte(c) != 127;
        if (raised) p.raised += in_raise || !printable ? std::string(1, c) : blank;
        p.main += in_raise || in_lower ? blank : std::string(1, c);
        p.lower += in_lower ? c : in_under ? '-' : ' ';
    }
    if (raised && !has(text, underline_on) && !has(text, lower_mark)) p.lower.clear();
    return p;
}

void PlainLineOutput::move_head(int column) {
    if (column > st_.head_column) port_.send(std::string(static_cast<std::size_t>(column - st_.head_column), ' '));
    st_.head_column = std::max(column, st_.head_column);
}

void PlainLineOutput::restore_normal_spacing() {
    if (!st_.half_line) return;
    port_.send(normal_spacing(b_));
    st_.half_line = false;
}

void PlainLineOutput::send_at(const std::string& text, int column) {
    // Placed by blanks from where the head stands.
    fixed_.send_translated(text, column - st_.head_column + 1);
}

std::string PlainLineOutput::converted(std::string text) const {
    if (st_.convert_chars)
        for (char& c : text)
            if (byte(c) >= 131 && byte(c) <= 191) c = static_cast<char>(byte(c) + 32);
    return translate(text, b_);
}

void PlainLineOutput::page_line(const Text& text, int column) {
    if (b_.printer_type == 0) restore_normal_spacing();
    send_at(converted(text), column);
}

void PlainLineOutput::text_line(OutputMode, const PrintLine& line) {
    std::string text = line.text;
    const int room = line.length + line.width_free;
    const int justify_mode = line.justify ? st_.justify_mode : 0;
    if (justify_mode == 1 && !line.paragraph_end && !text.empty()) text = insert_blanks(std::move(text), room, b_.blank_string);
    text = converted(std::move(text));

    // Condensed characters are narrower: the same place on paper lies 1.7
    // times as many columns out.
    int column = line.start_column;
    if (b_.printer_type == 0) {
        if (contains_code(text, b_.print_words[1])) st_.condensed = true;
        if (contains_code(text, b_.print_words[2]))
            st_.condensed = false;
        else if (st_.condensed)
            column = static_cast<int>(std::lround(column * condensed_factor));
    }

    if (justify_mode == 2 && has(text, cell_separator)) {
        text = cell_line(std::move(text), room, b_);
    } else {
        blank_layout_marks(text, b_.blank_string);
        const bool stretch = !(static_cast<double>(text.size()) < line.length * 0.33 ||
                               static_cast<int>(text.size()) >= room || line.paragraph_end || text.empty());
        if (justify_mode == 2 && stretch) text = microspaced(std::move(text), room, b_);
    }

    // Text lines go in passes for their raised, lowered or underlined parts;
    // footnote lines for an underline or a footnote mark.
    const bool footnote = !line.justify;
    const bool in_passes = footnote ? has(line.text, underline_on) || has(line.text, footnote_mark) || has(line.text, footnote_mark_2)
                                    : has(text, lower_mark) || has(text, raise_mark) || has(text, underline_on);
    if (b_.printer_type == 0 && in_passes) {
        print_in_passes(text, column);
        return;
    }
    if (b_.printer_type == 0) restore_normal_spacing();
    send_at(text, column);
}

void PlainLineOutput::print_in_passes(const std::string& text, int column) {
    const Passes p = split_passes(text, b_.blank_string);
    if (!p.raised.empty()) {
        // Half a line up first: the raised parts alone.
        port_.send(half_spacing(b_));
        st_.half_line = true;
        st_.head_column = 1;
        send_at(p.raised, column);
        port_.send(crlf);
        st_.head_column = 1;
        if (p.lower.empty()) {
            send_at(p.main, column);
            restore_normal_spacing();
            return;
        }
    }
    send_at(p.main, column);
    // Half a line down: the lowered parts and the underlines.
    port_.send(half_spacing(b_));
    st_.half_line = true;
    st_.head_column = 1;
    send_at(p.lower, column);
    st_.last_in_passes = true;
    st_.half_line_end = true;
}

void PlainLineOutput::line_end(OutputMode) {
    // Only the line end that closes the passes is a half line; every later
    // one (empty lines, the bottom of the page) is a whole line again.
    if (!st_.half_line_end) restore_normal_spacing();
    st_.half_line_end = false;
    port_.send(crlf);
    st_.head_column = 1;
}

void PlainLineOutput::text_line_ends(OutputMode mode, int n, const Text& next) {
    // A raised pass on the next line (a footnote mark) takes the room of one line end.
    const bool next_raised = b_.printer_type == 0 && has(next, footnote_mark);
    const bool after_passes = st_.last_in_passes;
    st_.last_in_passes = false;
    if (after_passes && n > 1 && next_raised) {
        // The printer stays in half-line mode for the raised pass to come.
        st_.half_line = false;
        st_.half_line_end = false;
        for (int k = 0; k < n; ++k) line_end(mode);
        return;
    }
    for (int k = next_raised ? 1 : 0; k < n; ++k) line_end(mode);
}

}  // namespace tv::plain
