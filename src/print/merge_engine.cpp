#include "print/merge_engine.hpp"

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>

#include "print/command_number.hpp"
#include "print/translate.hpp"
#include "shared/block/text_limit.hpp"
#include "shared/base/width_table.hpp"
#include "shared/base/chars.hpp"
#include "shared/block/width_free.hpp"
#include "shared/base/text.hpp"

namespace tv {
namespace {

using chars::paragraph_mark;
using chars::record_mark;
constexpr char line_mark = chars::end_of_line_mark;
const Text copy_start = "/.PMLS\x14";
const Text copy_end = "/.PMLE\x14";

std::size_t at(int i) { return static_cast<std::size_t>(i); }
bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
char capital(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

Text all_capitals(Text t) {
    for (char& c : t) c = capital(c);
    return t;
}

// The first character of a value, or of a token after its "[", "[*" or "[@", as a capital.
enum class Capitalized { Value, Token };
Text first_capital(Text t, Capitalized what) {
    std::size_t k = 0;
    if (what == Capitalized::Token)
        while (k < t.size() && (t[k] == '[' || t[k] == '*' || t[k] == '@')) ++k;
    if (k < t.size()) t[k] = capital(t[k]);
    return t;
}

// A text's room and a line's capacity: print widths, or characters.
int width_of(std::string_view t, MergeRules r) {
    return r.by_characters ? static_cast<int>(t.size()) : text_width(t, SoftHyphen::CountsAsHyphen).value;
}
int capacity_of(const SharedBlock& b, int i, MergeRules r) {
    return r.by_characters ? b.attr(i, 1) + b.attr(i, 2) : column_width(b.attr(i, 1)).value;
}
int joint_of(MergeRules r) { return r.by_characters ? 1 : 5; }
Text& line_of(SharedBlock& b, int i) { return b.doc_lines[at(i)]; }
bool in_document(const SharedBlock& b, int i) { return i >= 1 && i <= b.last_line && i < doc_line_count; }
bool blanks_only(const Text& t) { return t.find_first_not_of(' ') == Text::npos; }
bool ends_paragraph(const Text& t) { return !t.empty() && t.back() == paragraph_mark; }
// Lines a paragraph does not run into: command lines and page breaks.
bool outside_paragraphs(const Text& t) { return !t.empty() && (t[0] == '/' || t[0] == chars::page_break); }

// A line that ends with a soft hyphen (a word broken there) takes the rest
// of the word from the start of line k when it fits in the line's room; the
// hyphen goes. Line k, emptied, is removed by the reflow that comes to it.
void join_hyphenated_word(SharedBlock& b, int i, int k) {
    Text& line = line_of(b, i);
    Text& next = line_of(b, k);
    if (line.empty() || line.back() != chars::soft_hyphen || next.empty()) return;
    const auto h = line.find(chars::soft_hyphen);
    const int room_left = b.attr(i, 1) - static_cast<int>(h + 1) + b.attr(i, 2) + 1;
    const auto blank = next.find(' ');
    const std::size_t word_end = next[0] == ' ' || blank == Text::npos ? next.size() : blank;
    if (static_cast<int>(word_end) > room_left) return;
    const Text word = next.substr(0, word_end);
    const int codes = width_free_count(b, word);
    line = line.substr(0, h) + word;
    next.erase(0, std::min(word_end + 1, next.size()));
    b.attr(i, 2) = static_cast<int16_t>(b.attr(i, 2) + codes);
    b.attr(k, 2) = static_cast<int16_t>(b.attr(k, 2) - codes);
}

}  // namespace

int last_line_in_use(const SharedBlock& b) {
    const int16_t* const a = b.line_attr.data();
    const Text* const lines = b.doc_lines.data();
    constexpr std::size_t n = doc_line_count;
    // Most of a block is empty lines after its text: they are looked at
    // eight at a time, in one test.
    std::size_t k = n - 1;
    const auto used = [&](std::size_t d) __attribute__((always_inline)) {
        return lines[d].size() | static_cast<uint16_t>(a[d] | a[n + d] | a[2 * n + d]);
    };
    for (; k >= 8; k -= 8)
        if ((used(k) | used(k - 1) | used(k - 2) | used(k - 3) | used(k - 4) | used(k - 5) | used(k - 6) | used(k - 7)) != 0) break;
    while (k > 0 && used(k) == 0) --k;
    return static_cast<int>(k);
}

namespace {

// Lines `from` to `to` (not included) moved, with their attributes, to the
// lines from `dest` on, up or down; the lines they leave hold what is left
// of a moved text, for the caller to clear.
void move_lines(SharedBlock& b, int from, int to, int dest) {
    if (from >= to || from == dest) return;
    auto* lines = b.doc_lines.data();
    if (dest > from)
        std::move_backward(lines + from, lines + to, lines + dest + (to - from));
    else
        std::move(lines + from, lines + to, lines + dest);
    for (int j = 0; j < 3; ++j) {
        int16_t* column = b.attr_column(j);
        if (dest > from)
            std::copy_backward(column + from, column + to, column + dest + (to - from));
        else
            std::copy(column + from, column + to, column + dest);
    }
}

}  // namespace

void insert_document_line(SharedBlock& b, int where) {
    int in_use = last_line_in_use(b);
    insert_document_line(b, where, in_use);
}

void insert_document_line(SharedBlock& b, int where, int& in_use) {
    if (where < 1 || where >= doc_line_count) return;
    // Lines after `in_use` are empty: moving them down changes nothing.
    const int last = std::min(std::max({in_use, where, static_cast<int>(b.last_line)}) + 1, doc_line_count - 1);  // the last line that changes
    in_use = last;
    move_lines(b, where, last, where + 1);
    b.doc_lines[at(where)].clear();
    if (b.last_line >= where - 1) b.last_line = static_cast<int16_t>(std::min<int>(b.last_line + 1, max_text_lines));
}

void delete_document_line(SharedBlock& b, int i) { delete_document_lines(b, {i}); }

void delete_document_lines(SharedBlock& b, const std::vector<int>& lines) {
    int in_use = last_line_in_use(b);
    delete_document_lines(b, lines, in_use);
}

void delete_document_lines(SharedBlock& b, const std::vector<int>& lines, int& in_use) {
    // Each line deleted in turn from the last one, in a single move of the
    // lines between and after them.
    std::vector<int> gone;
    for (const int i : lines)
        if (i >= 1 && i < doc_line_count) gone.push_back(i);
    if (gone.empty()) return;
    std::sort(gone.begin(), gone.end());
    gone.erase(std::unique(gone.begin(), gone.end()), gone.end());
    // Lines after `in_use` are empty, and so are the ones moved up into
    // their places: the moves end there.
    const int end = std::min(std::max({in_use, gone.back(), static_cast<int>(b.last_line)}) + 1, doc_line_count);
    int to = gone.front();
    for (std::size_t g = 0; g < gone.size(); ++g) {
        // The lines between this deleted line and the next one (or the end) move up.
        const int from = gone[g] + 1;
        const int until = g + 1 < gone.size() ? gone[g + 1] : end;
        if (from >= until) continue;
        move_lines(b, from, until, to);
        to += until - from;
    }
    for (int k = to; k < end; ++k) b.doc_lines[at(k)].clear();
    for (int j = 0; j < 3; ++j) b.fill_attr(j, to, end - 1, 0);
    for (auto it = gone.rbegin(); it != gone.rend(); ++it)
        if (b.last_line >= *it) b.last_line = static_cast<int16_t>(std::max(b.last_line - 1, 1));
    in_use = std::max(to - 1, static_cast<int>(b.last_line));
}

namespace {

// The width of each character as the merge measures it: print widths with
// the soft hyphen counted, or one each by characters.
struct CharWidths {
    std::array<int16_t, 256> of{};
    explicit CharWidths(MergeRules r) {
        for (int c = 0; c < 256; ++c) {
            const char ch = static_cast<char>(c);
            of[static_cast<std::size_t>(c)] = static_cast<int16_t>(width_of(std::string_view(&ch, 1), r));
        }
    }
};
const CharWidths& char_widths(MergeRules r) {
    static const CharWidths by_width(MergeRules{}), by_characters(MergeRules{true, false, false, false});
    return r.by_characters ? by_characters : by_width;
}

// The width of a text as far as `bound`: exact when it is at most `bound`,
// otherwise some width past it. Measured in pieces up to the first piece
// that goes past the bound, so a line many times wider than its room is not
// measured whole.
// A long text measured whole is kept in `measured` (when given), and found
// there the next time.
int width_within(std::string_view t, int bound, MergeRules r, MeasuredTexts* measured = nullptr) {
    if (r.by_characters) return static_cast<int>(t.size());
    const bool kept = measured && t.size() >= MeasuredTexts::shortest;
    if (kept) {
        if (const int w = measured->width(t); w >= 0) return w;
        // Known to pass the bound: any width past it will do.
        std::size_t past = 0;
        int fit_width = 0;
        if (bound >= 0 && measured->fit(t, bound, past, fit_width)) return bound + 1;
    }
    constexpr std::size_t piece = 256;
    int sum = 0;
    std::size_t from = 0;
    for (; from < t.size() && sum <= bound; from += piece) sum += width_of(t.substr(from, piece), r);
    if (kept && from >= t.size() && sum <= bound) measured->keep(t, sum);
    return sum;
}
bool wider_than(std::string_view t, int room, MergeRules r, MeasuredTexts* measured = nullptr) {
    return width_within(t, room, r, measured) > room;
}

// The first character of `t` that no longer fits in `capacity` (the size
// of `t` when all of it fits), and the width of the text before it.
struct Fit {
    std::size_t past = 0;
    int width = 0;
};
Fit fit_in(std::string_view t, int capacity, MergeRules r) {
    const auto& widths = char_widths(r).of;
    Fit f;
    // Whole pieces that still fit, smaller and smaller, then character by
    // character.
    for (const std::size_t piece : {std::size_t{256}, std::size_t{32}}) {
        for (; t.size() - f.past > piece; f.past += piece) {
            const int w = width_of(t.substr(f.past, piece), r);
            if (f.width + w > capacity) break;
            f.width += w;
        }
    }
    for (; f.past < t.size(); ++f.past) {
        const int w = widths[static_cast<unsigned char>(t[f.past])];
        if (f.width + w > capacity) break;
        f.width += w;
    }
    return f;
}

// Where line i, wider than its room (its first character past the room at
// `past`), breaks: at the last blank where the text before it still fits.
// npos when it has no such blank after its first character (the line stays).
std::size_t wide_line_break(const SharedBlock& b, int i, std::size_t past) {
    const Text& t = b.doc_lines[at(i)];
    const Text& blank = b.blank_string.empty() ? Text(" ") : b.blank_string;
    if (past == 0) return Text::npos;
    const std::size_t last = past - 1 < t.size() ? past - 1 : t.size();
    std::size_t blank_at = Text::npos;
    if (blank.size() == 1) {
        // The last blank up to `last`, looked for a machine word at a time.
        const std::size_t span = std::min(last + 1, t.size());
        if (const void* hit = ::memrchr(t.data(), blank[0], span)) blank_at = static_cast<std::size_t>(static_cast<const char*>(hit) - t.data());
    } else {
        blank_at = t.rfind(blank, last);
    }
    return blank_at == 0 ? Text::npos : blank_at;
}
std::size_t wide_line_break(const SharedBlock& b, int i, MergeRules r) {
    return wide_line_break(b, i, fit_in(b.doc_lines[at(i)], capacity_of(b, i, r), r).past);
}

// Line i broken at `blank_at`: the rest goes to the new (empty) line after
// it, with the same start column and length. `codes` is the number of
// width-free codes in line i's text when known (-1 when not), and becomes
// the number in the new line's: a line broken again and again, as a long
// value is, is counted once, not once for every piece.
void break_wide_line(SharedBlock& b, int i, std::size_t blank_at, const WidthFreeSet& free_codes, int& codes) {
    const Text& blank = b.blank_string.empty() ? Text(" ") : b.blank_string;
    Text& t = line_of(b, i);
    const std::size_t rest = blank_at + blank.size();
    const int moved = codes >= 0 ? codes - free_codes.count(std::string_view(t).substr(0, rest))
                                 : free_codes.count(std::string_view(t).substr(rest));
    line_of(b, i + 1) = t.substr(rest);
    t.erase(blank_at);
    b.attr(i + 1, 0) = b.attr(i, 0);
    b.attr(i + 1, 1) = b.attr(i, 1);
    b.attr(i + 1, 2) = static_cast<int16_t>(moved);
    b.attr(i, 2) = static_cast<int16_t>(b.attr(i, 2) - moved);
    codes = moved;
}

}  // namespace

bool split_wide_line(SharedBlock& b, int i, MergeRules r) {
    if (!in_document(b, i) || b.last_line >= max_text_lines) return false;
    const std::size_t blank_at = wide_line_break(b, i, r);
    if (blank_at == Text::npos) return false;
    insert_document_line(b, i + 1);
    int codes = -1;
    break_wide_line(b, i, blank_at, WidthFreeSet(b), codes);
    return true;
}

namespace {

// What one pass of the reflow did: the last step it took (before the emptied
// lines went), the emptied lines it removed, and whether it stopped early.
struct ReflowPass {
    int last_step = 0;
    int removed = 0;
    bool stopped_early = false;
};

// Step k of the reflow, with line k - 1 as the line words move up into, ends
// the paragraph here: the line above ends one or is a command line, the line
// lengths differ, or line k is a command line or a page break.
bool step_ends_paragraph(const SharedBlock& b, int k) {
    const Text& above = b.doc_lines[at(k - 1)];
    return ends_paragraph(above) || outside_paragraphs(above) || b.attr(k, 1) != b.attr(k - 1, 1) ||
           outside_paragraphs(b.doc_lines[at(k)]);
}

// Step k of the reflow, with line k - 1 as the line words move up into,
// would change nothing: the paragraph ends there, or line k has no leading
// blank, does not fit whole and its first word does not move up.
bool step_is_quiet(const SharedBlock& b, int k, MergeRules r, MeasuredTexts* measured) {
    if (step_ends_paragraph(b, k)) return true;
    const Text& line = b.doc_lines[at(k)];
    if (line.empty() || line[0] == ' ') return false;
    const Text& blank = b.blank_string.empty() ? Text(" ") : b.blank_string;
    const Text& up = b.doc_lines[at(k - 1)];
    const bool empty_room = blanks_only(up);
    // Both measured only as far as they matter: a line above wider than its
    // room leaves none.
    const int capacity = capacity_of(b, k - 1, r);
    const int room = capacity - (empty_room ? 0 : width_within(up, capacity, r, measured));
    const int joint = empty_room ? 0 : joint_of(r);
    // A line that does not fit whole moves its first word when that fits;
    // a first word that does not fit leaves the whole line too wide.
    const auto end = line.find(blank);
    return width_within(std::string_view(line).substr(0, end), room - joint, r) + joint > room;
}

// What one step of the reflow did to the line it read.
struct Step {
    bool emptied = false;    // all of it went (or it held only blanks)
    bool trimmed = false;    // its leading blanks went
    bool moved_any = false;  // some of its words went and the rest stays
};

// All of line k (of width `line_width`) fits on line `target`: it is joined
// to it with a blank, or takes its place when it holds only blanks; `width`
// becomes the target's.
Step join_whole_line(Step step, SharedBlock& b, int target, int k, const Text& blank, int blank_width, int line_width, bool empty_room,
                     int& width) {
    Text& line = line_of(b, k);
    Text& up = line_of(b, target);
    if (empty_room) {
        up = line;
        width = line_width;
    } else {
        up.append(blank).append(line);
        width += blank_width + line_width;
    }
    b.attr(target, 2) = static_cast<int16_t>(b.attr(target, 2) + b.attr(k, 2));
    b.attr(k, 2) = 0;
    line.clear();
    step.emptied = true;
    return step;
}

// move_words_up when the blank is one character " ", with the room on line
// `target`: the words that would move up are found, measured and counted,
// and the line measured; then the line goes whole, or the words move in one
// piece (words up to each blank, joined by one blank, are the line's own
// text up to the blank after the last of them).
//
// The rest of a line is measured only as far as it matters: whether it fits
// whole, and its width as the next step's target up to one past that line's
// room. Any width past the room leaves that step the same (no word, however
// narrow, fits in no room, and the line's own words measure themselves), so
// a line many times wider than its room costs what its room does.
Step move_words_one_blank(Step step, SharedBlock& b, int target, int k, MergeRules r, const WidthFreeSet& free_codes, int& width,
                          int room, bool empty_room, MeasuredTexts* measured) {
    Text& line = line_of(b, k);
    Text& up = line_of(b, target);
    const std::string_view text(line);
    const int blank_width = width_of(" ", r);
    const int whole_room = room;
    bool up_empty = empty_room;  // an empty room takes its first word without a joining blank
    std::size_t given = 0;  // the start of the line that stays
    int given_width = 0;
    int sum = 0;  // the width of the line up to the word looked at
    std::size_t n = 0;  // the start of that word
    // Word by word, each measured in one piece as far as the room it needs.
    for (;;) {
        const auto end = text.find(' ', n);
        if (end == std::string_view::npos) break;
        const int joint = up_empty ? 0 : joint_of(r);
        const int word_room = room - (sum - given_width) - joint;
        const int word_width = width_within(text.substr(n, end - n), word_room, r);
        if (word_width > word_room) break;  // the word stays, with the rest
        room -= sum - given_width + word_width + joint;
        up_empty = false;
        given = end + 1;
        given_width = sum + word_width + blank_width;
        sum = given_width;
        n = given;
    }
    // The width-free codes of the words that move (blanks not counted).
    int given_codes = 0;
    if (!free_codes(' '))
        given_codes = free_codes.count(text.substr(0, given));
    else
        for (std::size_t m = 0; m < given; ++m) given_codes += line[m] != ' ' && free_codes(line[m]) ? 1 : 0;
    // The rest from word n on: exact up to the larger of the width that
    // fits whole and one past the room of what stays.
    const int stays_room = r.by_characters ? b.attr(k, 1) + b.attr(k, 2) - given_codes : capacity_of(b, k, r);
    const int bound = std::max(whole_room - (empty_room ? 0 : joint_of(r)), given_width + stays_room);
    sum += width_within(text.substr(n), bound - sum, r, measured);
    if (sum + (empty_room ? 0 : joint_of(r)) <= whole_room)
        return join_whole_line(step, b, target, k, " ", blank_width, sum, empty_room, width);
    if (given > 0) {
        if (empty_room)
            up.assign(line, 0, given - 1);
        else
            up.append(1, ' ').append(line, 0, given - 1);
        b.attr(target, 2) = static_cast<int16_t>(b.attr(target, 2) + given_codes);
        b.attr(k, 2) = static_cast<int16_t>(b.attr(k, 2) - given_codes);
        line.erase(0, given);
        step.moved_any = true;
    }
    width = sum - given_width;
    return step;
}

// One step of the reflow: line k, its leading blanks gone, gives its words
// to line `target` (the line above it in the paragraph) while they fit; all
// of it when it fits whole. The last word of a line that does not fit whole
// stays. `width` is the print width of line `target` when known (-1 when
// not); afterwards it is the width of the line the next step fills: the
// target when line k went whole, otherwise what is left of line k. Widths
// add up character by character, so each line is measured once.
Step move_words_up(SharedBlock& b, int target, int k, MergeRules r, const Text& blank, const WidthFreeSet& free_codes, int& width,
                   MeasuredTexts* measured) {
    Step step;
    Text& line = line_of(b, k);
    const std::size_t lead = std::min(line.find_first_not_of(' '), line.size());
    step.trimmed = lead > 0;
    line.erase(0, lead);
    if (line.empty()) {
        step.emptied = true;
        return step;
    }
    Text& up = line_of(b, target);
    const bool empty_room = blanks_only(up);
    // A line wider than its room takes no word, however much wider it is:
    // it is measured only as far as that.
    if (!empty_room && width < 0) width = width_within(up, capacity_of(b, target, r), r, measured);
    int room = capacity_of(b, target, r) - (empty_room ? 0 : width);
    if (blank == " ") return move_words_one_blank(step, b, target, k, r, free_codes, width, room, empty_room, measured);
    const int joint = empty_room ? 0 : joint_of(r);
    const int blank_width = width_of(blank, r);
    const int line_width = width_of(line, r);
    if (line_width + joint <= room) return join_whole_line(step, b, target, k, blank, blank_width, line_width, empty_room, width);
    // Word by word while they fit.
    std::size_t given = 0;  // the start of the line that moved up
    int given_width = 0;    // its width
    int codes = 0;          // its width-free codes
    for (;;) {
        const auto end = blank.size() == 1 ? line.find(blank[0], given) : line.find(blank, given);
        if (end == Text::npos) break;
        const std::string_view word(line.data() + given, end - given);
        const int word_width = width_of(word, r);
        const bool up_empty = blanks_only(up);
        const int need = word_width + (up_empty ? 0 : joint_of(r));
        if (need > room) break;
        if (up_empty)
            up.assign(word);
        else
            up.append(blank).append(word);
        room -= need;
        codes += free_codes.count(word);
        given_width += word_width + blank_width;
        given = end + blank.size();
        step.moved_any = true;
    }
    b.attr(target, 2) = static_cast<int16_t>(b.attr(target, 2) + codes);
    b.attr(k, 2) = static_cast<int16_t>(b.attr(k, 2) - codes);
    line.erase(0, given);
    width = line_width - given_width;
    return step;
}

// The reflow from line i on, to the end of the paragraph. With `stop_from`
// > 0 it stops after a step that changed nothing when the steps from the
// next line on are known to be quiet (`stop_from` <= k + 1 <= `stop_to`):
// the rest would change nothing either.
ReflowPass reflow_from(SharedBlock& b, int i, MergeRules r, const WidthFreeSet& free_codes, int& in_use, MeasuredTexts* measured = nullptr,
                       int stop_from = 0, int stop_to = 0) {
    const Text& blank = b.blank_string.empty() ? Text(" ") : b.blank_string;
    int width = -1;  // the width of the line words move up into, when known
    std::vector<int> emptied;
    ReflowPass pass;
    int target = std::max(i, 2) - 1;  // the line words move up into
    bool previous_ends = ends_paragraph(line_of(b, target)) || outside_paragraphs(line_of(b, target));
    int joined_into = 0;  // the line the last soft-hyphen join took a word from
    for (int k = std::max(i, 2); in_document(b, k); ++k) {
        pass.last_step = k;
        const Text& line = line_of(b, k);
        if (previous_ends || b.attr(k, 1) != b.attr(k - 1, 1) || outside_paragraphs(line)) break;
        previous_ends = ends_paragraph(line);
        const Step step = move_words_up(b, target, k, r, blank, free_codes, width, measured);
        if (step.emptied) {
            emptied.push_back(k);
            continue;
        }
        const bool changed = step.trimmed || joined_into == k;
        // A word broken by a soft hyphen at the end of the line that gave
        // words comes together with its other half from the next line.
        if (r.join_soft_hyphens && step.moved_any && in_document(b, k + 1)) {
            join_hyphenated_word(b, k, k + 1);
            joined_into = k + 1;
            width = -1;
        }
        target = k;
        // Line k is as it was, and so are the lines after it: when their
        // steps are known to be quiet, the rest of the pass changes nothing.
        if (!changed && !step.moved_any && stop_from > 0 && stop_from <= k + 1 && k + 1 <= stop_to) {
            pass.stopped_early = true;
            break;
        }
    }
    delete_document_lines(b, emptied, in_use);
    pass.removed = static_cast<int>(emptied.size());
    return pass;
}

}  // namespace

const MeasuredTexts::Entry* MeasuredTexts::entry(std::string_view t) const {
    for (const Entry& e : entries_)
        if ((e.width >= 0 || e.room >= 0) && e.text.size() == t.size() && std::string_view(e.text) == t) return &e;
    return nullptr;
}
MeasuredTexts::Entry* MeasuredTexts::entry(std::string_view t) { return const_cast<Entry*>(std::as_const(*this).entry(t)); }

MeasuredTexts::Entry& MeasuredTexts::fresh_entry(std::string_view t) {
    Entry& e = entries_[next_];
    next_ = (next_ + 1) % entries_.size();
    e = {};
    e.text.assign(t);
    return e;
}

int MeasuredTexts::width(std::string_view t) const {
    const Entry* e = entry(t);
    return e ? e->width : -1;
}

void MeasuredTexts::keep(std::string_view t, int width) {
    Entry* e = entry(t);
    (e ? *e : fresh_entry(t)).width = width;
}

bool MeasuredTexts::fit(std::string_view t, int room, std::size_t& past, int& fit_width) const {
    const Entry* e = entry(t);
    if (!e || e->room < 0 || e->room != room) return false;
    past = e->past;
    fit_width = e->fit_width;
    return true;
}

void MeasuredTexts::keep_fit(std::string_view t, int room, std::size_t past, int fit_width) {
    Entry* e = entry(t);
    Entry& k = e ? *e : fresh_entry(t);
    k.room = room;
    k.past = past;
    k.fit_width = fit_width;
}

long SearchedLines::cost(const Text& line) const {
    if (line.size() < shortest) return -1;
    for (const Entry& e : entries_)
        if (e.cost >= 0 && e.text == line) return e.cost;
    return -1;
}

void SearchedLines::keep(const Text& line, long cost) {
    if (line.size() < shortest) return;
    Entry& e = entries_[next_];
    next_ = (next_ + 1) % entries_.size();
    e.text = line;
    e.cost = cost;
}

void reflow_paragraph_by_width(SharedBlock& b, int i, MergeRules r) {
    int in_use = last_line_in_use(b);
    reflow_from(b, i, r, WidthFreeSet(b), in_use);
}

void Substitution::add_pair(const Text& find_and_replacement, PairMode mode) {
    if (pairs_.size() >= static_cast<std::size_t>(max_pairs)) return;
    const auto sep = find_and_replacement.find(pair_separator);
    Pair p;
    p.find[0] = find_and_replacement.substr(0, sep);
    p.replace[0] = sep == Text::npos ? Text() : find_and_replacement.substr(sep + 1);
    if (b_.reload_flag != 1 && !p.find[0].empty() && static_cast<uint8_t>(p.find[0][0]) >= 91) {
        p.forms = 3;
        p.find[1] = first_capital(p.find[0], Capitalized::Token);
        p.replace[1] = first_capital(p.replace[0], Capitalized::Value);
        p.find[2] = all_capitals(p.find[0]);
        p.replace[2] = all_capitals(p.replace[0]);
    }
    p.code_difference = width_free_count(b_, p.replace[0]) - width_free_count(b_, p.find[0]);
    pairs_.push_back(std::move(p));
    if (mode == PairMode::ReplaceAtOnce) run({&pairs_.back()}, 1);
}

void Substitution::replace_pairs(int first_line) {
    std::vector<const Pair*> all;
    for (const Pair& p : pairs_) all.push_back(&p);
    run(all, first_line);
}

// Line by line, every pair and each of its forms in turn, whole words only.
// After a replacement that changed the shape of the paragraph (a split, a
// reflow, a deleted line) the search starts again on the line before, where
// words may have moved.
void Substitution::run(const std::vector<const Pair*>& pairs, int first_line) {
    long budget = 200000;  // a value that holds its own token cannot make this endless
    grown_ = 0;
    settled_ = {};
    free_codes_ = WidthFreeSet(b_);
    pass_ = {};
    clean_run_ = {};
    stepwise_from_ = 0;
    in_use_ = -1;
    searched_ = {};
    try {
        int i = std::max(first_line, 1);
        while (budget > 0) {
            advance_pass(i);  // line i takes no more words
            if (i > b_.last_line || i >= doc_line_count) break;
            // A line searched whole before without a replacement (the line
            // above a replacement, searched again after every one) finds
            // nothing again, at the same cost of the budget.
            if (const long cost = full_reflow_ ? -1 : searched_.cost(line_of(b_, i)); cost >= 0 && budget > cost) {
                budget -= cost;
                ++i;
                continue;
            }
            const long budget_before = budget;
            bool replaced = false;
            bool reshaped = false;
            for (const Pair* p : pairs) {
                for (int f = 0; f < p->forms && !reshaped; ++f) {
                    const Text& find = p->find[static_cast<std::size_t>(f)];
                    if (find.empty()) continue;
                    std::size_t pos = 0;
                    while (--budget > 0) {
                        const Text& line = line_of(b_, i);
                        const auto hit = line.find(find, pos);
                        if (hit == Text::npos) break;
                        const bool letter_before = hit > 0 && is_letter(line[hit - 1]);
                        const bool letter_after = hit + find.size() < line.size() && is_letter(line[hit + find.size()]);
                        if (letter_before || letter_after) {
                            pos = hit + 1;
                            continue;
                        }
                        replaced = true;
                        const Text* replacement = &p->replace[static_cast<std::size_t>(f)];
                        int difference = p->code_difference;
                        Text typed;
                        if (find.rfind("[*", 0) == 0 && prompted_) {
                            finish_pass();  // the document is shown whole while the value is asked for
                            typed = prompted_(i, hit, find);
                            replacement = &typed;
                            in_use_ = -1;
                            settled_ = {};  // asked for at the keyboard: the document is looked at anew
                            difference = width_free_count(b_, typed) - width_free_count(b_, find);
                        }
                        pos = hit;
                        if (replace_at(i, pos, find, *replacement, difference)) {
                            reshaped = true;
                            break;
                        }
                    }
                }
                if (reshaped) break;
            }
            if (!replaced && budget > 0 && !full_reflow_) searched_.keep(line_of(b_, i), budget_before - budget);
            i = reshaped ? std::max(std::max(first_line, 1), i - 1) : i + 1;
        }
    } catch (...) {
        finish_pass();  // a run that ends in an error leaves every paragraph filled
        throw;
    }
    finish_pass();
}

bool Substitution::replace_at(int& i, std::size_t& where, const Text& find, const Text& replacement, int code_difference) {
    Text& line = line_of(b_, i);
    pass_.target_width = -1;  // the line may be the pass's target
    // A value that holds its own variable grows the line on every pass; it
    // ends at the longest text, as error 14 with the line unchanged.
    if (const std::size_t size = line.size() - find.size() + replacement.size(); size > max_text_length)
        check_text_length(size, "line " + std::to_string(i) + " with a merged value");
    // Spread over lines by the reflow, it ends at the room a merge keeps.
    grown_ += static_cast<long>(replacement.size()) - static_cast<long>(find.size());
    if (grown_ > max_merge_growth)
        throw RunError(err::out_of_string_space, "the merged values would add more than " + std::to_string(max_merge_growth) +
                                                     " bytes to the document");
    b_.attr(i, 2) = static_cast<int16_t>(b_.attr(i, 2) + code_difference);
    const int find_width = width_of(find, rules_);
    const int replacement_width = width_of(replacement, rules_);
    if (replacement.size() == find.size() && replacement_width == find_width) {
        line.replace(where, find.size(), replacement);
        where += replacement.size();
        lines_replaced(i, i, 0);
        return false;
    }
    const ReflowPass pass = [&] {
        int parts = 0;  // lines the replaced one was broken into after it
        if (replacement.size() < find.size() && replacement_width <= find_width) {
            line.replace(where, find.size(), replacement);
            if (replacement.empty() && !line.empty()) {
                // The blank that went with the emptied variable goes too.
                if (where == 0)
                    line.erase(0, 1);
                else
                    line.erase(where - 1, 1);
            }
            if (line.empty()) {
                delete_line(i);
                lines_replaced(i, i, -1);
                return ReflowPass{};
            }
            lines_replaced(i, i, 0);
        } else {
            // A long line measured before keeps its width: the value's adds to it.
            MeasuredTexts* const kept = measured();
            const bool long_line = kept && !rules_.by_characters && line.size() >= MeasuredTexts::shortest;
            const int known = long_line ? kept->width(line) : -1;
            // A line past its room keeps where it passes it when the value
            // goes in after that place.
            const int room = capacity_of(b_, i, rules_);
            Fit known_fit;
            const bool fit_stays = long_line && room >= 0 && kept->fit(line, room, known_fit.past, known_fit.width) && where > known_fit.past;
            line.replace(where, find.size(), replacement);
            if (fit_stays) kept->keep_fit(line, room, known_fit.past, known_fit.width);
            // (Only while it fits: a line past its room is measured only as far as its room.)
            if (const int grown = known - find_width + replacement_width; known >= 0 && line.size() >= MeasuredTexts::shortest &&
                                                                          grown <= capacity_of(b_, i, rules_))
                kept->keep(line, grown);
            int codes = -1;  // of the line broken next, once known
            for (int k = i; in_document(b_, k); ++k, ++parts) {
                // The line wider than its room is broken, and the rest after it.
                const Text& t = line_of(b_, k);
                const int capacity = capacity_of(b_, k, rules_);
                const bool keeps = kept && !rules_.by_characters && t.size() >= MeasuredTexts::shortest;
                if (const int w = keeps ? kept->width(t) : -1; w >= 0 && w <= capacity) break;
                Fit fit;
                if (!keeps || !kept->fit(t, capacity, fit.past, fit.width)) {
                    fit = fit_in(t, capacity, rules_);
                    if (keeps && fit.past >= t.size()) kept->keep(t, fit.width);
                    // Kept where finding the place again costs more than comparing the line.
                    if (keeps && fit.past < t.size() && capacity >= 0 && fit.past >= MeasuredTexts::shortest && fit.past * 16 >= t.size())
                        kept->keep_fit(t, capacity, fit.past, fit.width);
                }
                if (fit.past >= t.size()) break;
                const std::size_t blank_at = wide_line_break(b_, k, fit.past);
                if (blank_at == Text::npos) break;
                // The emptied lines a pass in steps still holds are room
                // only when they are known to leave the document short enough.
                if (pass_.active && b_.last_line - gap_lines() >= max_text_lines) finish_pass();
                if (b_.last_line - (pass_.active ? gap_lines() : 0) >= max_text_lines) break;
                insert_line(k + 1);
                break_wide_line(b_, k, blank_at, free_codes_, codes);
            }
            lines_replaced(i, i, parts);
        }
        if (full_reflow_) return reflow_from(b_, i, rules_, free_codes_, in_use());
        // The reflow in steps, taking over the one under way when the
        // lines it has still to fill read alike however it breaks them.
        if (pass_.active) {
            if (pass_may_continue_from(i)) {
                auto gaps = std::move(pass_.gaps);
                if (pass_.next > pass_.target + 1) gaps.insert(gaps.begin(), {pass_.target + 1, pass_.next - 1});
                start_pass(i);
                pass_.gaps = std::move(gaps);
                return ReflowPass{};
            }
            finish_pass();
        }
        if (i >= stepwise_from_) {
            const int rest = i + parts + 1;
            if (clean_to_paragraph_end(rest, b_.attr(i, 1), b_.attr(std::min(rest, doc_line_count - 1), 0))) {
                start_pass(i);
                return ReflowPass{};
            }
            // Up to that line, which does not read alike, each reflow is
            // done at once (stopping where the lines after it are settled).
            stepwise_from_ = clean_run_.to + 1;
        }
        clean_run_ = {};
        return reflow_from(b_, i, rules_, free_codes_, in_use(), measured(), settled_.from, settled_.to);
    }();
    if (pass.last_step > 0) settle_after_reflow(i, pass.last_step, pass.removed, pass.stopped_early);
    return true;
}

int& Substitution::in_use() {
    if (in_use_ < 0) in_use_ = last_line_in_use(b_);
    return in_use_;
}

// The pass in steps from line i on: line i - 1 (line 1 for the first line)
// is the line words move up into first.
void Substitution::start_pass(int i) {
    const int k = std::max(i, 2);
    pass_ = {};
    pass_.active = true;
    pass_.target = k - 1;
    pass_.next = k;
    pass_.previous_length = b_.attr(k - 1, 1);
    pass_.previous_ends = ends_paragraph(line_of(b_, k - 1)) || outside_paragraphs(line_of(b_, k - 1));
    settled_ = {};
}

// The next line read, past the gaps it has come to.
int Substitution::next_line_read() {
    Pass& p = pass_;
    while (!p.gaps.empty() && p.next >= p.gaps.front().first) {
        p.next = std::max(p.next, p.gaps.front().second + 1);
        p.gaps.erase(p.gaps.begin());
    }
    return p.next;
}

// One step of the pass; false when it has come to the end of its paragraph.
bool Substitution::step_pass() {
    Pass& p = pass_;
    const int k = next_line_read();
    if (!in_document(b_, k)) return false;
    if (p.previous_ends || b_.attr(k, 1) != p.previous_length || outside_paragraphs(line_of(b_, k))) return false;
    p.previous_ends = ends_paragraph(line_of(b_, k));
    p.previous_length = b_.attr(k, 1);
    ++p.next;
    settled_ = {};
    const Text& blank = b_.blank_string.empty() ? Text(" ") : b_.blank_string;
    // The target's width carries over from the step before, as the reflow
    // at once carries it: a wide line is measured once, not on every step.
    int width = p.target_width;
    const Step step = move_words_up(b_, p.target, k, rules_, blank, free_codes_, width, measured());
    p.target_width = width;
    if (step.emptied) return true;
    if (rules_.join_soft_hyphens && step.moved_any && in_document(b_, next_line_read())) {
        join_hyphenated_word(b_, k, p.next);
        clean_run_ = {};
        p.target_width = -1;
    }
    // The line stays: it moves up to just after the line above it.
    ++p.target;
    if (p.target != k) {
        b_.doc_lines[at(p.target)] = std::move(line_of(b_, k));
        line_of(b_, k).clear();
        for (int j = 0; j < 3; ++j) b_.attr(p.target, j) = b_.attr(k, j);
    }
    return true;
}

// The pass is over: its emptied lines go, in one move.
void Substitution::close_pass() {
    std::vector<int> emptied;
    for (int k = pass_.target + 1; k < pass_.next; ++k) emptied.push_back(k);
    for (const auto& [first, last] : pass_.gaps)
        for (int k = first; k <= last; ++k) emptied.push_back(k);
    pass_ = {};
    clean_run_ = {};
    delete_document_lines(b_, emptied, in_use());
}

void Substitution::advance_pass(int line) {
    while (pass_.active && pass_.target <= line)
        if (!step_pass()) close_pass();
}

void Substitution::finish_pass() { advance_pass(std::numeric_limits<int>::max()); }

int Substitution::gap_lines() const {
    int n = pass_.next - pass_.target - 1;
    for (const auto& [first, last] : pass_.gaps) n += last - first + 1;
    return n;
}

// A line the pass may break anywhere with the same outcome: words of one
// blank each between them, no leading or trailing blank, none starting as
// a command line or page break does, no paragraph mark but at its end, no
// wider than its room, its width-free count its own (none by characters,
// where the count widens the room) and no soft hyphen to join. The blank
// must measure what the reflow counts between two words.
//
// An empty word (a blank next to another, or at either end) is what makes
// the breaking matter: a pass that breaks just before it leaves a line
// beginning with a blank when the empty word is inside its line, but drops
// it when it ends its line (the line, emptied, takes the next words without
// a joining blank). The line a pass under way fills is read whole by the
// pass that takes over, as it would be once filled, so empty words inside
// it or at its start read alike; only its last word must not be empty.
bool Substitution::clean_line(int k, Blanks blanks) {
    const Text& t = b_.doc_lines[at(k)];
    const Text& blank_string = b_.blank_string.empty() ? Text(" ") : b_.blank_string;
    if (t.empty() || blank_string.size() != 1 || width_of(blank_string, rules_) != joint_of(rules_) || free_codes_(blank_string[0]))
        return false;
    // Measured only as far as its room: a line far wider fails at once.
    if (wider_than(t, capacity_of(b_, k, rules_), rules_, measured())) return false;
    const int codes = free_codes_.count(t);
    if (b_.attr(k, 2) != codes || (rules_.by_characters && codes != 0)) return false;
    const char blank = blank_string[0];
    if (t.back() == blank) return false;
    bool word_start = true;
    for (std::size_t n = 0; n < t.size(); ++n) {
        const char c = t[n];
        if (c == blank) {
            if (word_start && blanks == Blanks::Single) return false;
            word_start = true;
            continue;
        }
        if (word_start && (c == ' ' || c == '/' || c == chars::page_break)) return false;
        if ((c == paragraph_mark && n + 1 != t.size()) || (c == chars::soft_hyphen && rules_.join_soft_hyphens)) return false;
        word_start = false;
    }
    return true;
}

// Whether the lines from `from` to the end of their paragraph (lines of
// line length `length`) are all clean and begin at `column` (a line the
// pass leaves keeps its own start column). What is found is kept for the
// next question while the lines stay as they are.
bool Substitution::clean_to_paragraph_end(int from, int16_t length, int16_t column) {
    CleanRun& c = clean_run_;
    if (c.known && c.length == length && c.column == column && c.from <= from && from <= c.to) return c.clean;
    int k = from;
    bool clean = true;
    for (;; ++k) {
        if (c.known && c.length == length && c.column == column && k == c.from) {
            clean = c.clean;
            k = c.to;
            break;
        }
        if (!in_document(b_, k) || b_.attr(k, 1) != length || outside_paragraphs(line_of(b_, k))) break;
        if (!clean_line(k) || b_.attr(k, 0) != column) {
            clean = false;
            break;
        }
        if (ends_paragraph(line_of(b_, k))) {
            ++k;
            break;
        }
    }
    c = {true, clean, from, k, length, column};
    return clean;
}

// Whether a new pass from line s may take over the pass under way: it goes
// through the lines up to that pass's target without coming to the end of
// its paragraph, and the target and the lines the old pass has still to read
// are clean (a fill of clean lines reads the same words whichever way they
// were broken, so filling them again gives what filling them twice would).
bool Substitution::pass_may_continue_from(int s) {
    const Pass& p = pass_;
    const int from = std::max(s, 2);
    if (from > p.target) return false;
    if (ends_paragraph(line_of(b_, from - 1)) || outside_paragraphs(line_of(b_, from - 1))) return false;
    for (int k = from; k <= p.target; ++k)
        if (b_.attr(k, 1) != b_.attr(k - 1, 1) || outside_paragraphs(line_of(b_, k)) || (k < p.target && ends_paragraph(line_of(b_, k))))
            return false;
    if (rules_.join_soft_hyphens)
        for (int k = from - 1; k <= p.target; ++k)
            if (!line_of(b_, k).empty() && line_of(b_, k).back() == chars::soft_hyphen) return false;
    if (!clean_line(p.target, Blanks::DoubledOrLeading)) return false;
    if (p.previous_ends) return true;
    const int16_t column = b_.attr(p.target, 0);
    int k = p.next;
    for (const auto& [first, last] : p.gaps) {
        for (; k < first; ++k)
            if (!in_document(b_, k) || b_.attr(k, 1) != p.previous_length || !clean_line(k) || b_.attr(k, 0) != column ||
                ends_paragraph(line_of(b_, k)))
                return false;
        k = last + 1;
    }
    return clean_to_paragraph_end(k, p.previous_length, column);
}

// A line put in before line `at` (at most the pass's target): with a pass
// under way, the lines from `at` move down into the first of its emptied
// lines, as they would once those had gone.
void Substitution::insert_line(int where) {
    Pass& p = pass_;
    const bool last_in_use = last_line_in_use(b_) == doc_line_count - 1;
    if (p.active && p.next == p.target + 1 && p.gaps.empty() && last_in_use)
        finish_pass();  // the block's last line would go before the lines the pass empties have
    if (!p.active) {
        insert_document_line(b_, where, in_use());
        clean_run_ = {};
        return;
    }
    const bool in_gap_ahead = p.next == p.target + 1 && !p.gaps.empty();
    const int slot = p.next > p.target + 1 ? p.target + 1 : in_gap_ahead ? p.gaps.front().first : 0;
    if (slot == 0) {
        insert_document_line(b_, where, in_use());
        ++p.target;
        ++p.next;
        keep_clean_run_from(where, 1);
        return;
    }
    move_lines(b_, where, slot, where + 1);
    b_.doc_lines[at(where)].clear();
    if (in_gap_ahead) {
        // The lines before the gap, and the one the pass reads next, moved down.
        ++p.next;
        if (++p.gaps.front().first > p.gaps.front().second) p.gaps.erase(p.gaps.begin());
        keep_clean_run_from(slot + 1, 0);
    }
    ++p.target;
}

// Line i (before the pass's target) deleted: with a pass under way, the
// lines after it up to the target move up and the target's old place is
// one more emptied line.
void Substitution::delete_line(int i) {
    Pass& p = pass_;
    if (!p.active) {
        delete_document_lines(b_, {i}, in_use());
        clean_run_ = {};
        return;
    }
    move_lines(b_, i + 1, p.target + 1, i);
    b_.doc_lines[at(p.target)].clear();
    keep_clean_run_from(p.target + 1, 0);
    --p.target;
}

// What is known of the lines from `line` on still holds, `shift` lines
// further down; what was known of the lines before it no longer does.
void Substitution::keep_clean_run_from(int line, int shift) {
    CleanRun& c = clean_run_;
    if (!c.known) return;
    c.from = std::max(c.from, line) + shift;
    c.to += shift;
    if (c.from > c.to) c = {};
}

// Line `first` was edited; `inserted` lines were put after it (or, at -1,
// the line was deleted). The steps whose two lines were touched are no
// longer known to be quiet; the rest move with their lines.
void Substitution::lines_replaced(int first, int /*last*/, int inserted) {
    Settled& s = settled_;
    if (s.from > s.to) return;
    if (s.from >= first + 2) {
        s.from += inserted;
        s.to += inserted;
    } else if (s.to >= first + 2) {
        s.from = first + 2 + inserted;
        s.to += inserted;
    } else if (s.to >= first) {
        s = {};
    }
    s.from = std::max(s.from, 2);
    s.to = std::min<int>(s.to, b_.last_line);
}

// After a reflow that began at line `start`: the steps from the line above
// it to where the pass ended are looked at on the lines as they now are, and
// the quiet ones joined to the known quiet lines after them.
void Substitution::settle_after_reflow(int start, int last_step, int removed, bool stopped_early) {
    Settled& s = settled_;
    int top = 0;  // the last step of the known quiet run
    int m = 0;    // the step looked at next, going back
    if (stopped_early) {
        // Steps from last_step + 1 on were quiet and their lines untouched.
        top = s.to - removed;
        m = last_step - removed;
    } else {
        top = std::min<int>(last_step - removed, b_.last_line);
        if (top < 2 || (top != b_.last_line && !step_ends_paragraph(b_, top))) {
            s = {};
            return;
        }
        m = top;
    }
    const int lowest = std::max(start - 1, 2);
    while (m >= lowest && step_is_quiet(b_, m, rules_, measured())) --m;
    s.from = m + 1;
    s.to = std::min<int>(top, b_.last_line);
    if (s.from > s.to) s = {};
}

// Works on the text after the first record mark, if there is one. A field counts only with a comma
// on both sides: ",red,,blue," gives "red", "" and "blue", while ",red,blue" gives just "red".
std::vector<Text> record_field_values(const Text& record) {
    Text r = record;
    if (const auto p = r.find(record_mark); p != Text::npos) r = r.substr(p + 1);
    std::vector<Text> fields;
    auto comma = r.find(',');
    while (comma != Text::npos && fields.size() < static_cast<std::size_t>(record_fields)) {
        const auto next = r.find(',', comma + 1);
        if (next == Text::npos) break;
        fields.push_back(r.substr(comma + 1, next - comma - 1));
        comma = next;
    }
    return fields;
}

// Adds a comma at either end when missing, so that each condition lies between two: "a=1,b=2"
// becomes ",a=1,b=2," and gives "a=1" and "b=2". A lone comma gives one empty condition.
std::vector<Text> split_conditions(const Text& typed) {
    if (typed.empty()) return {};
    Text t = typed;
    if (t.front() != ',') t.insert(t.begin(), ',');
    if (t.size() < 2 || t.back() != ',') t.push_back(',');
    std::vector<Text> out;
    for (std::size_t from = 0; out.size() < static_cast<std::size_t>(max_pairs);) {
        const auto next = t.find(',', from + 1);
        if (next == Text::npos) break;
        out.push_back(t.substr(from + 1, next - from - 1));
        from = next;
    }
    return out;
}

ConditionOutcome evaluate_condition(const Text& condition, const SharedBlock& b, const std::vector<Text>& fields,
                                    MergeRules rules) {
    ConditionOutcome out;
    int field = -1;
    for (int f = 0; f < record_fields; ++f) {
        Text name = b.merge_names[at(f)];
        if (!name.empty() && name.front() == '[') name.erase(0, 1);
        if (!name.empty() && name.back() == ']') name.pop_back();
        if (!name.empty() && condition.find(name) != Text::npos) field = f;
    }
    const auto insert = condition.find("[@");
    if (field >= 0) {
        for (const char op : {'=', '>', '<'}) {
            const auto o = condition.find(op);
            if (o == Text::npos) continue;
            // The value ends at the insert ("[@"), or with the plain rules at the first "@".
            const auto value_end = rules.value_ends_at_at ? condition.find('@', o + 1) : insert;
            const Text value = condition.substr(o + 1, value_end == Text::npos || value_end < o ? Text::npos : value_end - o - 1);
            if (static_cast<std::size_t>(field) >= fields.size()) {
                out.passed = false;
                break;
            }
            const Text& have = fields[at(field)];
            const double a = scan_number(have, 0).value, v = scan_number(value, 0).value;
            const bool ok = op == '=' ? have == value : op == '>' ? a > v : a < v;
            if (!ok) out.passed = false;
            break;
        }
    }
    if (insert != Text::npos) {
        Text token = condition.substr(insert, 4);
        if (token.size() == 4 && token[3] != ']') token[3] = ']';
        if (token.size() >= 2 && token.compare(token.size() - 2, 2, "]]") == 0) token.pop_back();
        out.insert_token = token;
        // The file is named after the first "]"; a token typed without one
        // names it after the token's four characters.
        const auto close = condition.find(']');
        out.insert_file = trim(close != Text::npos ? condition.substr(close + 1) : condition.substr(std::min(insert + 4, condition.size())));
    }
    return out;
}

// Makes one value of a whole file, with the blank string after each line, the last one too. The
// cut at character 254 comes first, so that a paragraph mark just before it is seen and removed.
Text insert_text(const std::vector<std::string>& lines, const Text& blank_string) {
    Text out;
    for (std::string line : lines) {
        if (const auto cut = line.find(line_mark); cut != std::string::npos) line.erase(cut);
        if (!line.empty() && line.back() == paragraph_mark) line.pop_back();
        out += line + blank_string;
    }
    return out;
}

std::vector<Text> own_variable_tokens(const SharedBlock& b) {
    std::vector<Text> found;
    for (int i = 1; i <= b.last_line && i < doc_line_count && found.size() < static_cast<std::size_t>(own_variables); ++i) {
        const Text& line = b.doc_lines[at(i)];
        if (!line.empty() && line[0] == '/') continue;
        for (auto open = line.find('['); open != Text::npos && found.size() < static_cast<std::size_t>(own_variables);
             open = line.find('[', open + 1)) {
            const auto close = line.find(']', open);
            if (close == Text::npos) break;
            const Text token = line.substr(open, close - open + 1);
            if (token.rfind("[@", 0) == 0) continue;  // a file insert, filled in by a condition
            // A field name in any of its case forms ("[name]", "[Name]", "[NAME]") is the field.
            bool field = false;
            for (int f = 0; f < record_fields && !field; ++f) {
                const Text& name = b.merge_names[at(f)];
                field = !name.empty() && (token == name || token == first_capital(name, Capitalized::Token) || token == all_capitals(name));
            }
            if (field || std::find(found.begin(), found.end(), token) != found.end()) continue;
            found.push_back(token);
        }
    }
    return found;
}

namespace {

// Lines `from` to `to` (not included) emptied, their attributes 0: those
// that hold anything.
void clear_lines(SharedBlock& b, int from, int to) {
    to = std::min(to, last_line_in_use(b) + 1);
    if (from >= to) return;
    for (int k = from; k < to; ++k) b.doc_lines[at(k)].clear();
    for (int j = 0; j < 3; ++j) b.fill_attr(j, from, to - 1, 0);
}

// `count` lines from line `from` copied, with their attributes, to the
// lines from `to` on (before them, or after them all).
void copy_lines(SharedBlock& b, int from, int count, int to) {
    const auto lines = b.doc_lines.begin();
    std::copy(lines + from, lines + from + count, lines + to);
    for (int j = 0; j < 3; ++j) {
        const int16_t* column = b.attr_column(j);
        std::copy(column + from, column + from + count, b.attr_column(j) + to);
    }
}

}  // namespace

namespace {

// The master copy made, the lines after the document emptied first unless
// they are known to be empty.
bool make_master_copy(SharedBlock& b, bool after_empty) {
    const int n = b.last_line;
    if (n < 1 || 2 * n + 79 > max_text_lines) return false;
    if (!after_empty) clear_lines(b, n + 1, doc_line_count);
    b.doc_lines[at(n + 78)] = copy_start;
    copy_lines(b, 1, n, n + 79);
    b.doc_lines[at(2 * n + 79)] = copy_end;
    return true;
}

}  // namespace

bool make_master_copy(SharedBlock& b) { return make_master_copy(b, false); }

bool restore_master_copy(SharedBlock& b) {
    int start = 0;
    for (int k = 1; k <= 1080; ++k)
        if (b.doc_lines[at(k)] == copy_start) {
            start = k;
            break;
        }
    if (start == 0) return false;
    int end = start + 1;
    while (end < doc_line_count && b.doc_lines[at(end)] != copy_end) ++end;
    const int n = end - start - 1;
    copy_lines(b, start + 1, n, 1);
    clear_lines(b, n + 1, doc_line_count);
    b.last_line = static_cast<int16_t>(std::max(n, 1));
    return true;
}

bool renew_master_copy(SharedBlock& b) {
    // Putting the copy back empties every line after the document.
    return restore_master_copy(b) && make_master_copy(b, true);
}

}  // namespace tv
