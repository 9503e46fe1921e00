/*
 * Edits the document's lines in place for typing, splitting, joining and deleting, and wraps text
 * that no longer fits. The editing calls clamp their position with held, change the text, and hand
 * a line that may overflow to wrap_from, which passes the overflow down and moves the cursor along
 * with it. Line numbers start at 1, and a position counts characters from 0 up to the end of the
 * text, before any paragraph mark. Typing and splitting put the old text back when the wrap finds
 * the block full.
 */
#include "editor/edit_text.hpp"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "format/format_common.hpp"
#include "shared/block/width_free.hpp"
#include "shared/base/chars.hpp"

namespace tv::editor {
namespace {

// The longest text a line may hold (its mark aside): the ruler's 255 columns.
constexpr int max_line_text = 255;

Text& text_of(SharedBlock& b, int i) { return b.doc_lines.at(static_cast<std::size_t>(i)); }
bool ends_with_mark(std::string_view t) { return !t.empty() && t.back() == paragraph_mark; }
bool is_command_line(std::string_view t) { return !t.empty() && t.front() == '/'; }
bool is_page_break(std::string_view t) { return !t.empty() && t.front() == chars::page_break; }

// The room of a line: its length; a length that is not positive means no wrap
// within the ruler.
int room_of(const SharedBlock& b, int i) {
    const int length = b.attr(i, 1);
    return length > 0 ? length : max_line_text;
}

// Where an overflowing line breaks: the head keeps text[0, head_end), the
// tail starts at tail_start (the blanks between them go).
struct Break {
    std::size_t head_end = 0, tail_start = 0;
};

// Counts only characters that are not width-free; the paragraph mark is left out through
// text_length. With room 5 and no width-free characters, "ABC DEF" overflows at index 5, the blank
// at 3 is found going back, and the result is head_end 3 and tail_start 4: "ABC" and "DEF". A
// blank that is itself the first character over the room also serves as the break.
std::optional<Break> find_break(const SharedBlock& b, std::string_view t, int room) {
    const WidthFreeSet listed(b);
    const auto n = static_cast<std::size_t>(text_length(t));
    int count = 0;
    std::size_t over = n;
    for (std::size_t j = 0; j < n; ++j) {
        if (listed(t[j])) continue;
        if (++count > room) {
            over = j;
            break;
        }
    }
    if (over == n) return std::nullopt;
    // Break at the last blank up to the first character that does not fit;
    // a word longer than the line is cut there.
    for (std::size_t k = over; k > 0; --k) {
        if (t[k] != ' ') continue;
        std::size_t head_end = k, tail_start = k + 1;
        while (head_end > 0 && t[head_end - 1] == ' ') --head_end;
        while (tail_start < n && t[tail_start] == ' ') ++tail_start;
        // Only blanks come before this one, so a break here would leave an empty head; the cut at
        // `over` keeps at least one character in it.
        if (head_end == 0) break;
        return Break{head_end, tail_start};
    }
    return Break{over, over};
}

// The next line takes the overflow of line i when it goes on with the same
// paragraph: line i has no paragraph mark, the margins are the same, and the
// next line is ordinary text.
bool continues(const SharedBlock& b, int i, std::string_view text_i, int next) {
    if (next > b.last_line || next >= doc_line_count || ends_with_mark(text_i)) return false;
    const Text& t = b.doc_lines.at(static_cast<std::size_t>(next));
    if (t.empty() || is_command_line(t) || is_page_break(t) || (t.size() == 1 && t[0] == paragraph_mark)) return false;
    // wrap_from gives all the lines it writes the first line's margin and length, so a line may
    // take in overflow only if it already has both.
    return b.attr(next, 0) == b.attr(i, 0) && b.attr(next, 1) == b.attr(i, 1);
}

}  // namespace

int text_length(std::string_view text) {
    return static_cast<int>(text.size()) - (ends_with_mark(text) ? 1 : 0);
}

// The end of the text is a valid place, so that typing there adds before the mark.
Position held(const SharedBlock& b, Position at) {
    const int last = std::clamp<int>(b.last_line, 1, max_text_lines);
    at.line = std::clamp(at.line, 1, last);
    at.pos = std::clamp(at.pos, 0, text_length(b.doc_lines.at(static_cast<std::size_t>(at.line))));
    return at;
}

void open_lines(SharedBlock& b, int at, int n) {
    if (n <= 0) return;
    const int last = std::max<int>(b.last_line, at - 1);
    for (int i = last; i >= at; --i) {
        text_of(b, i + n) = std::move(text_of(b, i));
        for (int j = 0; j < 3; ++j) b.attr(i + n, j) = b.attr(i, j);
    }
    for (int i = at; i < at + n; ++i) format::clear_line(b, i);
    b.last_line = wrap16(last + n);
}

void remove_lines(SharedBlock& b, int at, int n) { format::delete_lines(b, at, n); }

EditResult wrap_from(SharedBlock& b, int first, Position cursor) {
    if (first < 1 || first > b.last_line || is_command_line(text_of(b, first))) return {EditStatus::Done, cursor};
    // The cascade is worked out on copies first, so that a wrap that would
    // need a line past the block's last changes nothing.
    std::vector<Text> texts{text_of(b, first)};
    // Counts the new lines needed. Once it is above 0, further overflow also goes to new lines, so
    // the reused lines all come before the inserted ones.
    int inserted = 0;
    const int room = room_of(b, first);
    for (std::size_t k = 0;; ++k) {
        const int here = first + static_cast<int>(k);
        const auto brk = find_break(b, texts[k], room);
        if (!brk) break;
        const Text whole = texts[k];
        Text head = whole.substr(0, brk->head_end);
        Text tail = whole.substr(brk->tail_start);
        const int next_existing = here + 1 - inserted;
        if (inserted == 0 && continues(b, here, whole, next_existing)) {
            const Text prefix = tail.empty() ? Text() : tail + " ";
            if (cursor.line == here + 1) cursor.pos += static_cast<int>(prefix.size());
            texts.push_back(prefix + text_of(b, next_existing));
        } else {
            if (cursor.line > here) ++cursor.line;
            texts.push_back(tail);
            ++inserted;
        }
        // Comes after the shifts above, which are for a cursor that was already below this line;
        // one moved down here must not be shifted again. A cursor among the dropped blanks goes to
        // the start of the tail.
        if (cursor.line == here) {
            if (cursor.pos >= static_cast<int>(brk->tail_start))
                cursor = {here + 1, cursor.pos - static_cast<int>(brk->tail_start)};
            else if (cursor.pos > static_cast<int>(brk->head_end))
                cursor = {here + 1, 0};
        }
        texts[k] = std::move(head);
    }
    if (b.last_line + inserted > max_text_lines) return {EditStatus::Full, cursor};

    const int existing = static_cast<int>(texts.size()) - inserted;
    const int16_t margin = b.attr(first, 0), length = b.attr(first, 1);
    // With first 10, three texts and one inserted, two lines are reused and the new one opens at
    // 12. The room check has to come before this, the first change to the block.
    open_lines(b, first + existing, inserted);
    for (std::size_t k = 0; k < texts.size(); ++k) {
        const int i = first + static_cast<int>(k);
        text_of(b, i) = std::move(texts[k]);
        b.attr(i, 0) = margin;
        b.attr(i, 1) = length;
        format::refresh_width_free(b, i);
    }
    return {EditStatus::Done, cursor};
}

// Overwriting at the end of the text inserts, so the mark is not replaced. Typing E after "ABC D"
// with room 5 and no width-free characters passes cursor 6 to the wrap, which leaves "ABC" and
// puts "DE" below with the cursor at 2.
EditResult type_char(SharedBlock& b, Position at, char c, TypeMode mode) {
    at = held(b, at);
    const auto byte = static_cast<unsigned char>(c);
    if (byte == 0 || byte == 10 || byte == 13 || byte == 254) return {EditStatus::Refused, at};
    Text& t = text_of(b, at.line);
    const Text before = t;
    const int16_t free_before = b.attr(at.line, 2);
    const int n = text_length(t);
    const auto pos = static_cast<std::size_t>(at.pos);
    if (mode == TypeMode::Overwrite && at.pos < n) {
        t[pos] = c;
    } else {
        if (n >= max_line_text) return {EditStatus::Refused, at};
        t.insert(pos, 1, c);
    }
    format::refresh_width_free(b, at.line);
    const EditResult r = wrap_from(b, at.line, {at.line, at.pos + 1});
    // A full block leaves wrap_from without changes, so only this line's text and count need
    // restoring.
    if (r.status != EditStatus::Done) {
        text_of(b, at.line) = before;
        b.attr(at.line, 2) = free_before;
        return {r.status, at};
    }
    return r;
}

// The upper part ends with a mark from now on, and the rest keeps the mark the line had, if any.
// The new line takes the active margin and length where they are positive, otherwise those of the
// split line, so the rest may need wrapping to a different length.
EditResult split_line(SharedBlock& b, Position at) {
    at = held(b, at);
    if (b.last_line >= max_text_lines) return {EditStatus::Full, at};
    const Text before = text_of(b, at.line);
    const int n = text_length(before);
    const auto pos = static_cast<std::size_t>(at.pos);
    Text rest = before.substr(pos, static_cast<std::size_t>(n) - pos);
    if (ends_with_mark(before)) rest += paragraph_mark;
    open_lines(b, at.line + 1, 1);
    text_of(b, at.line) = before.substr(0, pos) + paragraph_mark;
    format::refresh_width_free(b, at.line);
    const int next = at.line + 1;
    b.attr(next, 0) = b.active_left_margin > 0 ? b.active_left_margin : b.attr(at.line, 0);
    b.attr(next, 1) = b.active_line_length > 0 ? b.active_line_length : b.attr(at.line, 1);
    text_of(b, next) = std::move(rest);
    format::refresh_width_free(b, next);
    const EditResult r = wrap_from(b, next, {next, 0});
    if (r.status != EditStatus::Done) {
        // The opened line goes first, then the upper line gets back its whole text, including the
        // part that had moved down.
        remove_lines(b, next, 1);
        text_of(b, at.line) = before;
        format::refresh_width_free(b, at.line);
        return {r.status, at};
    }
    return r;
}

EditResult delete_before(SharedBlock& b, Position at) {
    at = held(b, at);
    Text& t = text_of(b, at.line);
    if (at.pos > 0) {
        t.erase(static_cast<std::size_t>(at.pos - 1), 1);
        format::refresh_width_free(b, at.line);
        return {EditStatus::Done, {at.line, at.pos - 1}};
    }
    if (at.line <= 1) return {EditStatus::Refused, at};
    const int prev = at.line - 1;
    // The end of the previous line is the place where delete_at joins, so the cursor ends up at
    // the seam unless the wrap moves it.
    return delete_at(b, {prev, text_length(text_of(b, prev))});
}

EditResult delete_at(SharedBlock& b, Position at) {
    at = held(b, at);
    Text& t = text_of(b, at.line);
    const int n = text_length(t);
    if (at.pos < n) {
        t.erase(static_cast<std::size_t>(at.pos), 1);
        format::refresh_width_free(b, at.line);
        return {EditStatus::Done, at};
    }
    // At the end of the line: the next line joins this one.
    if (at.line >= b.last_line) {
        if (!ends_with_mark(t)) return {EditStatus::Refused, at};
        t.pop_back();
        return {EditStatus::Done, at};
    }
    // This line's mark is dropped and the next line's comes along with its text, so the joined
    // paragraph ends as the lower one did.
    const Text joined = t.substr(0, static_cast<std::size_t>(n)) + text_of(b, at.line + 1);
    // wrap_from passes over command lines, so one that grew past 255 would stay too long; other
    // text is wrapped below.
    if (text_length(joined) > max_line_text && is_command_line(joined)) return {EditStatus::Refused, at};
    text_of(b, at.line) = joined;
    format::refresh_width_free(b, at.line);
    // The lower line must go before the wrap, or its text would be there twice and could be taken
    // in again as a continuation.
    remove_lines(b, at.line + 1, 1);
    return wrap_from(b, at.line, at);
}

}  // namespace tv::editor
