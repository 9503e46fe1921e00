#include "format/margins.hpp"
#include "shared/block/width_free.hpp"

#include <algorithm>
#include <array>
#include <vector>

namespace tv::format {
namespace {

struct OutLine {
    Text text;
    int16_t left = 0, length = 0, free = 0;
};

// A word of a paragraph and the blanks that stood before it on its line
// (one blank when it began a line).
struct Word {
    Text text;
    Text sep;
    bool continued = false;  // ends with a soft hyphen; the next word is its other half
};

// Measures and fills the lines of one paragraph.
class Filler {
public:
    Filler(const SharedBlock& b, Measure how, int line_length) : how_(how), free_(b) {
        limit_ = how == Measure::Columns ? line_length : capacity(line_length).value;
    }

    int limit() const { return limit_; }
    bool free_char(char c) const { return free_(c); }

    int size(std::string_view t) const {
        if (how_ == Measure::Widths) return measured_width(t).value;
        int n = 0;
        for (char c : t) n += free_char(c) ? 0 : 1;
        return n;
    }
    int sep_size(std::string_view sep) const { return static_cast<int>(sep.size()) * (how_ == Measure::Widths ? 5 : 1); }

    std::vector<Text> fill(std::vector<Word>& words) {
        lines_.clear();
        cur_.clear();
        cur_size_ = 0;
        has_ = false;
        for (std::size_t i = 0; i < words.size(); ++i) {
            Word& w = words[i];
            if (w.continued && i + 1 < words.size()) {
                Text joined = w.text.substr(0, w.text.size() - 1) + words[i + 1].text;
                if (has_ && fits(w.sep, joined)) {
                    put(w.sep, joined);
                    ++i;
                } else if (has_ && fits(w.sep, w.text)) {
                    put(w.sep, w.text);
                    flush();
                } else if (size(joined) <= limit_) {
                    start(joined);
                    ++i;
                } else {
                    start(w.text);
                    flush();
                }
                continue;
            }
            if (has_ && fits(w.sep, w.text))
                put(w.sep, w.text);
            else
                start(w.text);
        }
        if (has_ || lines_.empty()) flush();
        return std::move(lines_);
    }

private:
    bool fits(const Text& sep, const Text& w) const { return cur_size_ + sep_size(sep) + size(w) <= limit_; }
    void put(const Text& sep, const Text& w) {
        if (has_) {
            cur_ += sep;
            cur_size_ += sep_size(sep);
        }
        cur_ += w;
        cur_size_ += size(w);
        has_ = true;
    }
    void flush() {
        lines_.push_back(std::move(cur_));
        cur_.clear();
        cur_size_ = 0;
        has_ = false;
    }
    // A word on a line of its own; a word longer than a whole line is cut
    // after line length - 1 characters (measured by characters only).
    void start(Text w) {
        if (has_) flush();
        if (how_ == Measure::Columns) {
            const int cut_at = std::max(limit_ - 1, 1);
            while (size(w) > limit_) {
                std::size_t n = 0;
                int seen = 0;
                while (n < w.size() && seen + (free_char(w[n]) ? 0 : 1) <= cut_at) seen += free_char(w[n++]) ? 0 : 1;
                if (n == 0) n = 1;
                lines_.push_back(w.substr(0, n));
                w.erase(0, n);
            }
        }
        put({}, w);
    }

    Measure how_;
    WidthFreeSet free_;
    int limit_ = 0;
    std::vector<Text> lines_;
    Text cur_;
    int cur_size_ = 0;
    bool has_ = false;
};

int clamp_last(const SharedBlock& b) { return std::clamp<int>(b.last_line, 0, max_text_lines); }

// The last line of the paragraph that continues from line s.
int paragraph_end(const SharedBlock& b, int s, int last) {
    int e = s;
    while (e < last && !ends_with_mark(line(b, e)) && b.attr(e + 1, 1) == b.attr(e, 1) && !is_mark_alone(line(b, e + 1)))
        ++e;
    return e;
}

// The words of lines s..e. The first line keeps its leading blanks (an
// indent); later lines lose theirs. A soft hyphen left inside a line before
// a blank (halves already brought together) is dropped with that blank.
std::vector<Word> paragraph_words(const SharedBlock& b, int s, int e, bool& marked) {
    std::vector<Word> words;
    Text indent;
    marked = ends_with_mark(line(b, e));
    for (int t = s; t <= e; ++t) {
        std::string_view text = line(b, t);
        if (t == e && marked) text.remove_suffix(1);
        std::size_t pos = text.find_first_not_of(' ');
        if (t == s) indent = Text(text.substr(0, std::min(pos, text.size())));
        bool first_on_line = true;
        Text pending_sep;
        while (pos != std::string_view::npos && pos < text.size()) {
            const std::size_t end = std::min(text.find(' ', pos), text.size());
            const std::size_t next = text.find_first_not_of(' ', end);
            Word w{Text(text.substr(pos, end - pos)), first_on_line ? Text(" ") : pending_sep, false};
            const bool last_on_line = next == std::string_view::npos;
            if (!first_on_line && words.back().text.back() == soft_hyphen && pending_sep == " ") {
                words.back().text.pop_back();
                words.back().text += w.text;
            } else {
                words.push_back(std::move(w));
            }
            if (last_on_line) {
                // A line that ends inside a word: the next line begins with its other half.
                if (t < e && end == text.size() && words.back().text.back() == soft_hyphen) words.back().continued = true;
                break;
            }
            pending_sep = Text(text.substr(end, next - end));
            first_on_line = false;
            pos = next;
        }
    }
    if (!words.empty())
        words.front().text.insert(0, indent);
    else if (!indent.empty())
        words.push_back(Word{indent, {}, false});
    if (!words.empty() && words.back().continued) words.back().continued = false;
    return words;
}

// The paragraph s..e filled again, each new line with the left margin of
// the line whose place it takes (the last one's for extra lines).
std::vector<OutLine> refill(const SharedBlock& b, int s, int e, Measure how) {
    bool marked = false;
    std::vector<Word> words = paragraph_words(b, s, e, marked);
    Filler filler(b, how, b.attr(s, 1));
    std::vector<Text> texts = filler.fill(words);
    if (marked) texts.back().push_back(paragraph_mark);
    std::vector<OutLine> out;
    out.reserve(texts.size());
    for (std::size_t j = 0; j < texts.size(); ++j) {
        const int slot = std::min(s + static_cast<int>(j), e);
        OutLine o{std::move(texts[j]), b.attr(slot, 0), b.attr(s, 1), 0};
        o.free = word(width_free_count(b, o.text));
        out.push_back(std::move(o));
    }
    return out;
}

void copy_lines(const SharedBlock& b, int s, int e, std::vector<OutLine>& out) {
    for (int t = s; t <= e; ++t) out.push_back(OutLine{line(b, t), b.attr(t, 0), b.attr(t, 1), b.attr(t, 2)});
}

void store(SharedBlock& b, int i, OutLine&& o) {
    line(b, i) = std::move(o.text);
    b.attr(i, 0) = o.left;
    b.attr(i, 1) = o.length;
    b.attr(i, 2) = o.free;
}

// A paragraph can be filled only when its lines hold at least one character.
bool refillable(const SharedBlock& b, int s, Measure how) { return Filler(b, how, b.attr(s, 1)).limit() >= 1; }

}  // namespace

RewrapResult rewrap_document(SharedBlock& b, int left_margin, int line_length, Measure how, int limit) {
    RewrapResult r;
    const int last = clamp_last(b);
    r.lines_before = last;
    std::vector<OutLine> out;
    out.reserve(static_cast<std::size_t>(last) + 16);
    for (int s = 1; s <= last;) {
        const int e = paragraph_end(b, s, last);
        bool active = false;
        for (int t = s; t <= e && !active; ++t) active = b.attr(t, 0) == left_margin && b.attr(t, 1) == line_length;
        if (active && refillable(b, s, how)) {
            std::vector<OutLine> lines = refill(b, s, e, how);
            const auto grows = static_cast<int>(lines.size()) > e - s + 1;
            if (grows && static_cast<int>(out.size() + lines.size()) + (last - e) > limit) {
                if (r.first_not_rewrapped == 0) r.first_not_rewrapped = static_cast<int>(out.size()) + 1;
                copy_lines(b, s, e, out);
            } else {
                for (auto& o : lines) out.push_back(std::move(o));
            }
        } else {
            copy_lines(b, s, e, out);
        }
        s = e + 1;
    }
    // Written back once; the lines freed at the end are emptied.
    const int new_last = static_cast<int>(out.size());
    for (int i = 1; i <= new_last; ++i) store(b, i, std::move(out[static_cast<std::size_t>(i - 1)]));
    for (int i = new_last + 1; i <= last; ++i) clear_line(b, i);
    b.last_line = word(std::max(new_last, 1));
    r.lines_after = b.last_line;
    return r;
}

bool reflow_paragraph(SharedBlock& b, int first, Measure how, int limit) {
    const int last = clamp_last(b);
    if (first < 1 || first > last || !refillable(b, first, how)) return false;
    const int e = paragraph_end(b, first, last);
    std::vector<OutLine> lines = refill(b, first, e, how);
    const int old_count = e - first + 1, new_count = static_cast<int>(lines.size());
    const int new_last = last - old_count + new_count;
    if (new_count > old_count && new_last > limit) return false;
    // The lines after the paragraph move once, by the difference.
    const int shift = new_count - old_count;
    const auto move_line = [&](int from, int to) {
        line(b, to) = std::move(line(b, from));
        for (int j = 0; j < 3; ++j) b.attr(to, j) = b.attr(from, j);
    };
    if (shift > 0)
        for (int i = last; i > e; --i) move_line(i, i + shift);
    else if (shift < 0)
        for (int i = e + 1; i <= last; ++i) move_line(i, i + shift);
    for (int i = new_last + 1; i <= last; ++i) clear_line(b, i);
    for (int j = 0; j < new_count; ++j) store(b, first + j, std::move(lines[static_cast<std::size_t>(j)]));
    b.last_line = word(std::max(new_last, 1));
    return true;
}

void run_margin_pass(Machine& m, MarginBaseline& baseline) {
    SharedBlock& b = m.block;
    Console& con = m.console;
    const bool length_changed = b.line_length != baseline.line_length;
    if (!length_changed && !baseline.left_margin_changed) return;

    // The alternate margins may move by the same amount as the main one.
    bool shift_others = false;
    const int shift = b.left_margin - baseline.left_margin;
    if (baseline.left_margin_changed) {
        shift_others = ask_yes_no(m, "ADJUST ALTERNATE MARGINS ") == 'Y';
        con.locate(25, 1);
        con.blanks(80);
        if (shift_others) b.alternate_left_margin = word(std::max(b.alternate_left_margin + shift, 1));
    }
    con.locate(25, 1);
    con.write("REFORMATTING MARGINS...");

    // Lines at the old main margins take the new ones.
    const int last = clamp_last(b);
    for (int k = 1; k <= last; ++k) {
        if (length_changed && b.attr(k, 0) == baseline.left_margin && b.attr(k, 1) == baseline.line_length)
            b.attr(k, 1) = b.line_length;
        if (baseline.left_margin_changed) {
            if (b.attr(k, 0) == baseline.left_margin)
                b.attr(k, 0) = b.left_margin;
            else if (shift_others)
                b.attr(k, 0) = word(std::clamp(b.attr(k, 0) + shift, 1, 55));
        }
    }
    b.active_line_length = b.line_length;
    b.active_left_margin = b.left_margin;

    if (length_changed) {
        const RewrapResult r = rewrap_document(b, b.active_left_margin, b.active_line_length);
        b.current_line = 0;
        b.cursor_row = 1;
        if (r.first_not_rewrapped != 0) {
            // The block is full: the rest keeps its old line breaks, and the user is told where.
            con.locate(25, 1);
            con.set_colors(4, 0);
            con.blanks(80);
            con.locate(25, 1);
            con.write("DOCUMENT FULL: NOT RE-WRAPPED FROM LINE " + std::to_string(r.first_not_rewrapped) +
                      " - PRESS A KEY");
            con.beep();
            con.wait_key();
            set_normal_colors(con);
            con.locate(25, 1);
            con.blanks(80);
        }
    }
    con.beep();
    baseline.left_margin_changed = false;
}

}  // namespace tv::format
