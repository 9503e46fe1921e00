#include "propspace/width_reflow.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "shared/base/errors.hpp"
#include "shared/block/width_free.hpp"

namespace tv::propspace {
namespace {

constexpr int last_line_slot = max_text_lines;  // 1083

Text& line(SharedBlock& b, int i) { return b.doc_lines.at(static_cast<std::size_t>(i)); }
const Text& line(const SharedBlock& b, int i) { return b.doc_lines.at(static_cast<std::size_t>(i)); }
bool ends_with_mark(std::string_view t) { return !t.empty() && t.back() == paragraph_mark; }

// Moves line `from` (text and attributes) to `to`; `from` keeps a stale copy
// of the attributes and an empty text until it is overwritten or cleared.
void move_line(SharedBlock& b, int from, int to) {
    line(b, to) = std::move(line(b, from));
    line(b, from).clear();
    for (int j = 0; j < 3; ++j) b.attr(to, j) = b.attr(from, j);
}

void clear_line(SharedBlock& b, int i) {
    line(b, i).clear();
    for (int j = 0; j < 3; ++j) b.attr(i, j) = 0;
}

// Opens an empty line after line k: every later line moves down one place.
void insert_line_after(SharedBlock& b, int k) {
    if (b.last_line >= last_line_slot) throw RunError(err::out_of_memory, "the document is full");
    for (int j = b.last_line; j > k; --j) move_line(b, j, j + 1);
    clear_line(b, k + 1);
    ++b.last_line;
}

void strip_leading_blanks(Text& t) { t.erase(0, std::min(t.find_first_not_of(' '), t.size())); }

// A leftover soft hyphen inside a line (the line does not end with it) is
// removed together with the character after it: the halves of the word it
// broke have come together again.
bool join_leftover_hyphen(Text& t) {
    const auto h = t.find(soft_hyphen);
    if (h == Text::npos || t.back() == soft_hyphen) return false;
    t.erase(h, 2);
    return true;
}

// Width-free characters among words moved by the reflow: control characters
// other than the paragraph mark and the soft hyphen, and printer codes.
int moved_width_free(std::string_view words) {
    return static_cast<int>(std::count_if(words.begin(), words.end(), [](char ch) {
        const auto c = static_cast<uint8_t>(ch);
        return (c < 32 && c != paragraph_mark && c != soft_hyphen) || c > 224;
    }));
}

// The reflow of paragraphs. Lines emptied on the way are not moved out one
// at a time: the lines after the current one are read `removed` places
// further down, and the gap is closed once at the end, so a reflow costs one
// pass over the lines it touches and one over the rest, and a sweep of
// reflows over a range (one run after the other, each from the line after
// the last one's stop) closes the gap only once for all of them.
class Reflow {
public:
    Reflow(SharedBlock& b, FollowedLine follow) : b_(b), follow_(follow) {}

    // Fills the paragraph from line i up to `limit`; returns the line where
    // it stopped. Every run after the first starts at the line after the
    // previous stop.
    int run(int i, int limit) {
        i_ = i;
        limit_ = limit;
        continuing_ = false;
        removed_by_run_ = 0;
        pull_next_into(i_);
        while (present()) {
            Text& cur = line(b_, i_);
            join_leftover_hyphen(cur);
            // The next paragraph has been reached.
            if (continuing_ && i_ > 1 && ends_with_mark(line(b_, i_ - 1))) break;
            if (!begins_paragraph()) {
                // The margins change here.
                if (b_.attr(i_, 1) != b_.attr(i_ - 1, 1)) break;
                strip_leading_blanks(cur);
                if (cur.empty()) {
                    remove_current();
                    continue;
                }
                if (pull_words_up() == Again::SameLine) continue;
            }
            if (i_ >= real_last() || i_ >= limit_) break;
            continuing_ = true;
            advance();
        }
        if (removed_by_run_ > 0) {
            // The removal of a run's lines goes through these two words.
            b_.block_first = 0;
            b_.block_last = wrap16(removed_by_run_ - 1);
        }
        return i_;
    }

    // The last line of the document as it stands after the removals.
    int real_last() const { return b_.last_line - removed_; }

    // Closes the gap left by the removed lines: the rest of the document
    // moves up, the freed lines at the end are emptied.
    void close_gap() {
        if (removed_ == 0) return;
        const int last = real_last();
        for (int j = i_ + 1; j <= last; ++j) move_line(b_, j + removed_, j);
        for (int j = last + 1; j <= b_.last_line; ++j) clear_line(b_, j);
        b_.last_line = wrap16(last < 1 ? 1 : last);
        removed_ = 0;
    }

private:
    enum class Again { SameLine, NextLine };

    bool present() const { return i_ <= real_last() && i_ + removed_ <= last_line_slot; }
    bool begins_paragraph() const { return i_ == 1 || ends_with_mark(line(b_, i_ - 1)); }

    // Takes as much of line i as fits onto the end of line i - 1.
    Again pull_words_up() {
        Text& prev = line(b_, i_ - 1);
        Text& cur = line(b_, i_);
        // The joiner: one blank, none after an empty line or before a lone
        // paragraph mark; a line of blanks only counts 5 units a blank as room.
        std::string_view joiner = " ";
        int allowance = 0;
        if (prev.empty() || (cur.size() == 1 && cur[0] == paragraph_mark)) {
            joiner = "";
        } else if (prev.find_first_not_of(' ') == Text::npos) {
            joiner = "";
            allowance = blank_width.value * static_cast<int>(prev.size());
        }
        b_.file_name = Text(joiner);
        const Units room = capacity(b_.attr(i_ - 1, 1)) - measured_width(prev) + Units(allowance);

        std::size_t cut;  // characters moved up
        std::size_t keep_from;
        int free_moved;
        if (measured_width(cur) + blank_width <= room) {
            cut = keep_from = cur.size();
            free_moved = b_.attr(i_, 2);
        } else {
            // Whole words from the front, each with the blank after it.
            Units sum{0};
            std::size_t from = 0;
            std::size_t accepted = Text::npos;
            for (auto blank = cur.find(' '); blank != Text::npos; blank = cur.find(' ', blank + 1)) {
                sum += measured_width(std::string_view(cur).substr(from, blank + 1 - from));
                if (sum > room) break;
                accepted = blank;
                from = blank + 1;
            }
            if (accepted == Text::npos) return Again::NextLine;
            cut = accepted;
            keep_from = accepted + 1;
            free_moved = b_.attr(i_, 2) != 0 ? moved_width_free(std::string_view(cur).substr(0, cut)) : 0;
        }
        prev += joiner;
        prev.append(cur, 0, cut);
        cur.erase(0, keep_from);
        b_.attr(i_ - 1, 2) = wrap16(b_.attr(i_ - 1, 2) + free_moved);
        b_.attr(i_, 2) = wrap16(b_.attr(i_, 2) - free_moved);

        strip_leading_blanks(cur);
        if (cur.empty()) {
            remove_current();
            return Again::SameLine;
        }
        return join_leftover_hyphen(cur) ? Again::SameLine : Again::NextLine;
    }

    // Line i is gone: the next line takes its place.
    void remove_current() {
        continuing_ = true;
        ++removed_;
        ++removed_by_run_;
        if (follow_ && i_ <= *follow_) --*follow_;
        pull_next_into(i_);
    }

    void advance() {
        ++i_;
        pull_next_into(i_);
    }

    void pull_next_into(int at) {
        if (removed_ > 0 && at + removed_ <= last_line_slot) move_line(b_, at + removed_, at);
    }

    SharedBlock& b_;
    FollowedLine follow_;
    int i_ = 1;
    int limit_ = 0;
    bool continuing_ = false;
    int removed_ = 0;         // lines removed and not yet closed up
    int removed_by_run_ = 0;  // lines the current run removed
};

}  // namespace

Units measured_width(std::string_view text) { return text_width(text, SoftHyphen::CountsAsHyphen); }

Units capacity(int line_length) { return Units(line_length * 60 / 10); }

LineMeasure measure_line(const SharedBlock& b, int k) {
    const Text& t = line(b, k);
    const Units cap = capacity(b.attr(k, 1));
    LineMeasure m{measured_width(t), static_cast<int>(t.size())};
    if (m.width <= cap) return m;
    Units run{0};
    for (std::size_t q = 0; q < t.size(); ++q) {
        run += measured_width(std::string_view(t).substr(q, 1));
        if (run > cap) {
            m.last_fit = static_cast<int>(q);
            break;
        }
    }
    return m;
}

bool too_wide(const SharedBlock& b, int k) { return measured_width(line(b, k)) > capacity(b.attr(k, 1)); }

void split_line(SharedBlock& b, int k, FollowedLine follow) {
    const Text text = line(b, k);
    // Back from the first character that no longer fits to the nearest blank
    // (a blank there breaks the line right after the last fitting word);
    // without one, the line breaks after its first word, which is too wide alone.
    const auto first_over = static_cast<std::size_t>(measure_line(b, k).last_fit);  // 0-based
    auto blank = text.rfind(' ', first_over);
    if (blank == Text::npos || blank == 0) blank = text.find(' ', std::max<std::size_t>(first_over, 1));
    if (blank == Text::npos) return;
    const auto p = static_cast<int>(blank) + 1;  // 1-based position of the blank

    insert_line_after(b, k);
    if (follow && k <= *follow) ++*follow;
    b.active_left_margin = b.attr(k, 0);
    b.active_line_length = b.attr(k, 1);
    b.attr(k + 1, 0) = b.active_left_margin;
    b.attr(k + 1, 1) = b.active_line_length;
    b.attr(k + 1, 2) = 0;

    Text rest = text.substr(static_cast<std::size_t>(p));
    const int moved_free = width_free_count(b, rest);
    b.attr(k, 2) = wrap16(b.attr(k, 2) - moved_free);
    b.attr(k + 1, 2) = wrap16(moved_free);
    line(b, k + 1) = std::move(rest);
    line(b, k) = text.substr(0, static_cast<std::size_t>(p - 1));

    reflow(b, k, b.last_line, follow);
}

int reflow(SharedBlock& b, int i, int limit, FollowedLine follow) {
    Reflow r(b, follow);
    const int stop = r.run(i, limit);
    r.close_gap();
    return stop;
}

void reflow_range(SharedBlock& b, int first, int& last) {
    Reflow r(b, &last);
    for (int i = first; i <= r.real_last() && i <= last; ++i) i = r.run(i, last);
    r.close_gap();
}

void remove_page_markers(SharedBlock& b) {
    const auto is_marker = [](const Text& t) {
        return t.size() >= 3 && t[0] == '/' && static_cast<uint8_t>(t[1]) == 223 && static_cast<uint8_t>(t[2]) == 223;
    };
    const int last = std::min<int>(b.last_line, last_line_slot);
    int kept = 0;
    int removed = 0;
    for (int k = 1; k <= last; ++k) {
        if (is_marker(line(b, k))) {
            ++removed;
            continue;
        }
        ++kept;
        if (kept != k) move_line(b, k, kept);
    }
    for (int k = kept + 1; k <= last; ++k) clear_line(b, k);
    b.last_line = wrap16(b.last_line - removed);
}

}  // namespace tv::propspace
