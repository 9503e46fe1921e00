/*
 * Turns the raw index or table lines of the shared document into finished lines with leaders and
 * page lists, or only sorts them. A dialogue on row 25 collects the choices; then the lines are
 * prepared, sorted where that applies, formatted in fixed or proportional width, and given letter
 * headings on request. The steps work in place on the shared block and depend on their order:
 * preparing puts in the separators that the sort and the formatters look for. The third attribute
 * of a line holds its width-free character count and has to move or be split with the text.
 * Control leaves by a hand-off to the editor, after a failure too.
 */
#include "calc/index_format.hpp"

#include <algorithm>
#include <string>
#include <string_view>

#include "shared/base/decimal.hpp"
#include "shared/field_entry.hpp"
#include "shared/block/width_free.hpp"
#include "shared/base/width_table.hpp"
#include "shared/base/chars.hpp"
#include "shared/base/text.hpp"
#include "shared/block/job_codes.hpp"

namespace tv {
namespace {

using namespace index_chars;

constexpr std::string_view editor = "TORVALE.EXE";
constexpr std::string_view finished_marker = "]]";
constexpr int last_usable_line = 1080;
constexpr int size_limit = 40000;

Text& line(SharedBlock& b, int i) { return b.doc_lines.at(static_cast<std::size_t>(i)); }
bool contains(std::string_view s, char c) { return s.find(c) != std::string_view::npos; }

char blank_of(const SharedBlock& b) { return b.blank_string.empty() ? ' ' : b.blank_string[0]; }

// Line k + 1 made free: the lines below move down one with their attributes.
void insert_line(SharedBlock& b, int at) {
    // Checked before anything moves, so a full document is left untouched by the failed insert.
    if (b.last_line + 1 > max_text_lines) throw RunError(9, "the formatted document has no room for another line");
    // Runs from the bottom up, so each line is moved into a place whose own content has already
    // gone down.
    for (int i = b.last_line; i >= at; --i) {
        line(b, i + 1) = std::move(line(b, i));
        for (int j = 0; j < 3; ++j) b.attr(i + 1, j) = b.attr(i, j);
    }
    // The old text was moved away, which leaves the string in an unspecified state; clearing it
    // makes the new line truly empty.
    line(b, at).clear();
    b.attr(at, 0) = b.active_left_margin;
    b.attr(at, 1) = b.active_line_length;
    b.attr(at, 2) = 0;
    b.last_line = wrap16(b.last_line + 1);
}

// The break position (1-based) at or left of `from` where the line may be
// split: a blank or the page-list separator. 0 when there is none.
int break_at(const SharedBlock& b, const Text& t, int from) {
    const char blank = blank_of(b);
    for (int p = std::min<int>(from, static_cast<int>(t.size())); p >= 1; --p) {
        const char c = t[static_cast<std::size_t>(p - 1)];
        if (c == blank || c == pages) return p;
    }
    return 0;
}

// Splits line k: the text after position `at` goes to a new line below, the
// character at `at` is dropped when it is a break character; the width-free
// count of the moved text moves with it.
enum class BreakChar { Kept, Dropped };
// With "ab cd" and `at` 3, Dropped gives "ab" and "cd", Kept gives "ab " and "cd". Dropped needs
// `at` to be at least 1, since it takes `at - 1` characters.
void split_line(SharedBlock& b, int k, std::size_t at, BreakChar break_char) {
    const Text& t = line(b, k);
    // Both parts are copied out before the insert and before line k is overwritten, because `t`
    // refers to line k itself.
    Text kept = t.substr(0, break_char == BreakChar::Dropped ? at - 1 : at);
    Text moved = t.substr(std::min(t.size(), at));
    insert_line(b, k + 1);
    const int free = width_free_count(b, moved);
    line(b, k) = std::move(kept);
    line(b, k + 1) = std::move(moved);
    b.attr(k, 2) = wrap16(b.attr(k, 2) - free);
    b.attr(k + 1, 2) = wrap16(free);
}

// Splits line k for a break search that starts at position `from`: at a
// blank or separator when there is one; a single word longer than the line
// is cut at `from` rather than lost.
void split_for_length(SharedBlock& b, int k, int from) {
    const Text& t = line(b, k);
    const int at = break_at(b, t, from);
    if (at >= 1) {
        split_line(b, k, static_cast<std::size_t>(at), BreakChar::Dropped);
    } else if (from >= 1 && static_cast<std::size_t>(from) < t.size()) {
        // Reached only without a break position. A cut at or past the end of the text would make
        // an empty line below, so it is not done.
        split_line(b, k, static_cast<std::size_t>(from), BreakChar::Kept);
    }
}

// The trailing "," or ", " of a page list: removed at the end of an entry,
// kept (the "," only) when the list goes on in the next line.
void trailing_separator(SharedBlock& b, int k, int last_to_format) {
    // With a blank as the fill character, "12, " becomes "12" when line k + 1 holds a separator
    // and so starts another entry, and "12," when the list runs on. The test for the last line
    // comes first, so line k + 1 is looked at only while it is still one to format.
    Text& t = line(b, k);
    const Text comma_blank = "," + Text(1, blank_of(b));
    const std::size_t n = t.ends_with(",") ? 1 : t.ends_with(comma_blank) ? 2 : 0;
    if (n == 0) return;
    if (k == last_to_format || contains(line(b, k + 1), pages))
        t.resize(t.size() - n);
    else if (n == 2)
        t.pop_back();
}

// The first paragraph mark inside the line becomes a blank.
void inner_mark_to_blank(SharedBlock& b, int k) {
    // A split at the separator leaves the mark that followed it at the front of the lower line.
    // Once that line has its own closing mark, the old one would end the paragraph too early. A
    // mark in last position is the closing one and stays.
    Text& t = line(b, k);
    const auto at = t.find(mark);
    if (at != std::string::npos && at + 1 != t.size()) t[at] = blank_of(b);
}

// Text before the separator at p (1-based) and the page list after the
// mark that follows it.
Text text_before(const Text& t, std::size_t p) { return t.substr(0, std::min(t.size(), p - 1)); }
// `p` is the separator's 1-based position and the mark stands right after it, so the list starts
// at 0-based index p + 1. A heading, whose mark position is gone, gives an empty list.
Text page_list(const Text& t, std::size_t p) { return p + 1 < t.size() ? t.substr(p + 1) : Text(); }

// The width the proportional break search counts: 174 and 175 as 5 units.
int search_width(char c) { return c == pages || c == chars::fixed_blank ? 5 : char_width(static_cast<uint8_t>(c)).value; }

// Walks the lines and lets `set_line` lay out each one. `last_to_format` goes in by reference: a
// callback that splits line k raises it, so the loop also reaches the continuation below. `p` is
// the 1-based separator position, 0 for a line without one, and is found before any split.
template <class SetLine> void format_lines(SharedBlock& b, const Text& leader_choice, SetLine&& set_line) {
    int last_to_format = b.last_line;
    for (int k = 1; k <= last_to_format; ++k) {
        // A copy for each line, because a heading swaps the leader for blanks and the next entry
        // needs the chosen one again.
        Text leader = leader_choice;
        {
            Text& t = line(b, k);
            if (!t.empty() && t.back() == heading) {
                // A heading: its text padded with blanks, no page.
                t.pop_back();
                leader = b.blank_string;
            }
        }
        const auto at = line(b, k).find(pages);
        const std::size_t p = at == std::string::npos ? 0 : at + 1;
        b.attr(k, 0) = b.active_left_margin;
        b.attr(k, 1) = b.active_line_length;
        set_line(k, p, leader, last_to_format);
        inner_mark_to_blank(b, k);
    }
}

void ask_and_color(Console& con, bool yes) { con.set_colors(yes ? 6 : 2, 0); }

}  // namespace

// Brings each line to the shape the later steps expect: text, separator, mark and page list, or
// text, separator and heading sign. In sort-only mode exactly two characters are added at the end,
// and sort_entries takes the same two off again.
void prepare_entries(SharedBlock& b, bool sort_only) {
    const Text heading_end{pages, heading};
    for (int i = 1; i <= b.last_line && i < doc_line_count; ++i) {
        Text& t = line(b, i);
        if (!sort_only) {
            if (t.starts_with("/.")) t.erase(0, 2);
            if (t.starts_with("/*")) t.erase(0, 2);
            if (!t.empty() && t.back() == mark) t.pop_back();
        }
        // Tested after the stripping, which can empty a line. The blank put in makes the line
        // count as a sub-entry in the sort, so it stays with the entry above it.
        if (t.empty()) t = b.blank_string;
        if (sort_only) {
            t += pages;
            t += mark;
        } else {
            if (contains(t, heading)) {
                // Already a heading.
            } else if (t.find(finished_marker) == std::string::npos) {
                // "Apple" without a page marker becomes a heading, and so does "Apple]]" with
                // nothing after the marker. "Apple]]12" matches none of these cases and gets its
                // separator and mark below.
                t += heading_end;
            } else if (t.ends_with(finished_marker)) {
                t.replace(t.size() - 2, 2, heading_end);
            } else if (t.ends_with("]]\x14")) {
                t.replace(t.size() - 3, 3, heading_end);
            }
            if (t.empty() || t.back() != heading) {
                // Reached without a marker when a heading sign stands inside the line but not at
                // its end. The marker is added so that the find in the next step succeeds;
                // replacing at npos would throw.
                if (t.find(finished_marker) == std::string::npos) t += finished_marker;
                t.replace(t.find(finished_marker), 2, Text{pages, mark});
            }
        }
        // The sort compares bytes, so a small letter would come after all capitals, and
        // alphabet_headings looks for A to Z only. Sub-entries start with a blank and keep their
        // case.
        if (!t.empty() && t[0] >= 'a' && t[0] <= 'z') t[0] = static_cast<char>(t[0] - 'a' + 'A');
        if (!sort_only)
            for (std::size_t at = t.find('|'); at != std::string::npos; at = t.find('|', at + b.blank_string.size()))
                t.replace(at, 1, b.blank_string);
    }
}

// A full format sorts only this one source name, so the question has to be put before name_result
// changes the name.
bool sorts(const SharedBlock& b, bool sort_only) { return sort_only || b.source_name == "NINDEX.QV"; }

void sort_entries(SharedBlock& b, bool sort_only) {
    const int n = std::min<int>(b.last_line, max_text_lines);
    if (n > 1) {
        // A sub-entry carries its main entry's text for the sort.
        int level = 1;
        for (int i = 1; i <= n; ++i) {
            Text& t = line(b, i);
            if (b.blank_string.empty() || !t.starts_with(b.blank_string)) {
                level = 1;
                continue;
            }
            const Text& above = line(b, i - 1);
            if (level == 1 && i != 1) {
                t = above.substr(0, above.find(pages)) + joined + t;
                ++level;
            } else if (level > 1) {
                t = above.substr(0, above.find(joined)) + joined + t;
            }
        }

        // Shell sort by byte value, the attributes moving with their line.
        const auto before = [&](int x, int y) { return line(b, x) < line(b, y); };
        const auto swap_lines = [&](int x, int y) {
            std::swap(line(b, x), line(b, y));
            for (int j = 0; j < 3; ++j) std::swap(b.attr(x, j), b.attr(y, j));
        };
        // Gaps are one less than a power of two: for n = 10, gap grows to 16, drops to 15 and is
        // halved to 7, then 3 and 1. The last pass with gap 1 is what guarantees the order.
        int gap = 4;
        while (gap <= n) gap *= 2;
        --gap;
        for (gap /= 2; gap >= 1; gap /= 2)
            for (int j = 1; j <= n - gap; ++j)
                for (int k = j; k >= 1 && before(k + gap, k); k -= gap) swap_lines(k, k + gap);
    }
    // Outside the `n > 1` test on purpose: a single line gets no prefix, but in sort-only mode it
    // still has to lose the two characters added by prepare_entries.
    for (int i = 1; i <= n; ++i) {
        Text& t = line(b, i);
        const auto at = t.rfind(joined);
        if (at != std::string::npos) t.erase(0, at + 1);
        if (sort_only) t.resize(t.size() >= 2 ? t.size() - 2 : 0);
    }
}

// At line length 65, 615 lines (39975) still pass and 616 (40040) do not; exactly 40000 passes.
// The product is formed as long, so it does not depend on 16-bit range.
bool too_large(const SharedBlock& b) { return static_cast<long>(b.active_line_length) * b.last_line > size_limit; }

void format_fixed(SharedBlock& b, const Text& leader_choice) {
    const int ll = b.active_line_length;
    format_lines(b, leader_choice, [&](int k, std::size_t p, const Text& leader, int& last_to_format) {
        {
            const Text& t = line(b, k);
            if (ll < static_cast<int>(t.size()) + b.attr(k, 2)) {
                const int before = b.last_line;
                split_for_length(b, k, ll);
                // The split adds one line or none, so the count is compared rather than assumed.
                last_to_format += b.last_line - before;
            }
        }
        trailing_separator(b, k, last_to_format);
        Text& t = line(b, k);
        const int free = b.attr(k, 2);
        const int v = static_cast<int>(t.size()) - free;
        // With length 30, no width-free characters and one-character leader and blank, "Apple"
        // with list "12" has v = 9 (5 + separator + mark + 2). That gives 22 leaders, and 5 + 1 +
        // 22 + 2 fills the 30 columns before the closing mark.
        if (p != 0) {
            // Entry text, leader, and the page list ending in column LL.
            t = text_before(t, p) + b.blank_string + repeat(leader, std::max(0, ll - v + 1)) + page_list(t, p) + mark;
        } else if (ll - v - 1 >= 0) {
            // A page list continued: right-aligned.
            t = repeat(b.blank_string, ll - v) + t + mark;
        }
        // Cuts what passes the line length, not counting the closing mark. Headings need it:
        // "Fruit" plus separator has v = 6, so at length 30 it gets 1 + 25 blanks, 31 columns in
        // all, and one is cut off.
        if (ll + free < static_cast<int>(t.size()) - 1) t = t.substr(0, static_cast<std::size_t>(ll + free)) + mark;
    });
}

void format_proportional(SharedBlock& b, const Text& leader_choice) {
    // Widths here are in units, six to a column of line length; a dot is reckoned as 3 units, an
    // underline or blank as 5.
    const int full = 6 * b.active_line_length;
    format_lines(b, leader_choice, [&](int k, std::size_t p, const Text& leader, int& last_to_format) {
        {
            const Text& t = line(b, k);
            if (text_width(t).value >= full) {
                int run = 0;
                int reach = static_cast<int>(t.size());
                for (std::size_t i = 0; i < t.size(); ++i) {
                    run += search_width(t[i]);
                    if (run >= full) {
                        // The 1-based position of the character that fills the line. The break
                        // search starts one to its left, so the part kept stays below the full
                        // width as counted here.
                        reach = static_cast<int>(i) + 1;
                        break;
                    }
                }
                const int before = b.last_line;
                split_for_length(b, k, std::max(1, reach - 1));
                last_to_format += b.last_line - before;
            }
        }
        trailing_separator(b, k, last_to_format);
        Text& t = line(b, k);
        const int w = text_width(t).value;
        if (p != 0) {
            // Leaders by measured width; an entry with no room for the
            // leader's gap gets none.
            const Text before = text_before(t, p), list = page_list(t, p);
            if (leader == "." || leader == "_") {
                // The 10 units are the two blanks around the leader. With full = 390 and w = 150
                // this gives 76 dots or 46 underlines; the division rounds down, so the list may
                // end a few units short of the margin.
                const int n = (full - w - 10) / (leader == "." ? 3 : 5);
                t = before + b.blank_string + repeat(leader, std::max(0, n)) + b.blank_string + list + mark;
            } else {
                const int n = (full - w - 5) / 5;
                t = before + b.blank_string + repeat(b.blank_string, std::max(0, n)) + list + mark;
            }
        } else if (full - w - 5 >= 0) {
            t = repeat(b.blank_string, (full - w) / 5) + t + mark;
        }
    });
}

void name_result(SharedBlock& b) {
    if (b.source_name == "NINDEX.QV")
        b.source_name = "FINDEX.QV";
    else if (b.source_name == "TABLE.QV")
        b.source_name = "FTABLE.QV";
    else
        return;
    b.doc_name = b.source_name;
}

// Puts five lines before the first entry of each run of equal first letters, with the letter in
// the middle one. Only the previous letter is remembered, so in unsorted text a letter can get
// more than one heading. It works on formatted lines, as the formatters would treat the inserted
// ones as entries.
void alphabet_headings(SharedBlock& b, bool true_proportional) {
    const int ll = b.active_line_length;
    char previous = 0;
    for (int k = 1; k <= b.last_line; ++k) {
        const Text& t = line(b, k);
        if (t.empty() || t[0] < 'A' || t[0] > 'Z' || t[0] == previous) continue;
        const char letter = t[0];
        // Set before the insert pushes the entry down: the loop meets the same entry again further
        // on, and this is what keeps it from getting another heading. `letter` is a copy because
        // `t` refers to line k, which the insert empties.
        previous = letter;
        const int base = b.last_line;
        int inserted = 0;
        // Near the end of the document fewer than five lines may fit. From 1077 lines, three are
        // added, they stay as empty paragraphs, and the letter is left out.
        while (inserted < 5 && base + inserted + 1 <= last_usable_line) {
            insert_line(b, k);
            line(b, k) = Text(1, mark);
            ++inserted;
        }
        b.block_first = static_cast<int16_t>(inserted);
        if (inserted < 5) continue;
        Text& heading_line = line(b, k + 2);
        // Overwrites three of `width` blanks with the letter between two code bytes, starting at
        // 1-based position `at`. place(34, 32) puts them at 32 to 34; as the code bytes are
        // counted width-free, the letter itself stands in column 32.
        const auto place = [&](int width, int at) {
            Text s = repeat(b.blank_string, width);
            const Text code{'\x02', letter, '\x01'};
            if (at >= 1 && static_cast<std::size_t>(at - 1) < s.size()) s.replace(static_cast<std::size_t>(at - 1), 3, code);
            s.resize(static_cast<std::size_t>(std::max(width, at + 2)));
            return s;
        };
        if (true_proportional) {
            // The number of 5-unit blanks that fit beside the letter; half of them go before it.
            // The two extra positions in `q + 2` are for the code bytes, matched by the count of 2
            // in the attribute.
            const int q = (6 * ll - char_width(static_cast<uint8_t>(letter)).value) / 5;
            heading_line = place(q + 2, q / 2) + mark;
            b.attr(k + 2, 2) = 2;
        } else if (b.printer_type != 0) {
            heading_line = place(ll / 2 + 2, ll / 2) + mark;
            b.attr(k + 2, 2) = 2;
        } else {
            Text s = repeat(b.blank_string, ll / 2);
            if (!s.empty()) s.back() = letter;
            heading_line = s + mark;
        }
    }
}

void append_proportional_line(SharedBlock& b) {
    // A document that already ends in this line does not get it twice. A full document is left
    // without it, where insert_line would throw.
    if (b.last_line >= 1 && line(b, b.last_line).starts_with("/PS")) return;
    if (b.last_line >= max_text_lines) return;
    const int k = b.last_line + 1;
    line(b, k) = Text("/PS") + mark;
    b.attr(k, 0) = b.active_left_margin;
    b.attr(k, 1) = b.active_line_length;
    b.attr(k, 2) = 0;
    b.last_line = static_cast<int16_t>(k);
}

namespace {

class IndexFormatter {
public:
    explicit IndexFormatter(Machine& m) : m_(m), b_(m.block), con_(m.console) {}

    [[noreturn]] void run() {
        // One trap for the whole run: the document goes back as far as it
        // was changed, without a message.
        try {
            dialogue();
            format();
        } catch (const std::exception& e) {
            note_job_failure(m_, e);
            hand_back();
        }
    }

private:
    // Row 25, from column c: n blanks.
    void clear(int c, int n) {
        con_.locate(25, c);
        con_.blanks(n);
    }
    // Waits until Y or N comes in either case and ignores other keys. The colours it sets for the
    // answer stay on for the caller's next text.
    bool ask() {
        con_.write(" <Y/N>");
        con_.set_colors(22, 0);
        con_.write("?");
        for (;;) {
            const std::string k = con_.wait_key();
            if (k == "Y" || k == "y" || k == "N" || k == "n") {
                const bool yes = k == "Y" || k == "y";
                ask_and_color(con_, yes);
                return yes;
            }
        }
    }
    void next_print_zone() {
        // Print zones are 14 columns wide: from column 24 the cursor goes to 29. From column 71
        // the target would be 85, off the row, so the cursor stays.
        const int target = ((con_.cursor_column() - 1) / 14 + 1) * 14 + 1;
        if (target <= 80) con_.tab_to(target);
    }

    void dialogue();
    void change_parameters();
    [[noreturn]] void format();
    [[noreturn]] void hand_back();

    Machine& m_;
    SharedBlock& b_;
    Console& con_;
    IndexChoices choices_;
};

void IndexFormatter::dialogue() {
    // "FIXIT:" answered "N" leaves everything as it was.
    clear(1, 80);
    con_.locate(25, 1);
    set_prompt_colors(con_, b_);
    con_.write("FIXIT:");
    con_.set_colors(6, 0);
    // Leaves directly and not through hand_back, so cursor row, current line and request code keep
    // their values.
    if (!ask()) hand_off(m_, editor);

    const bool table = b_.source_name.find("TABLE") != std::string::npos;
    if (!table) {
        con_.locate(25, 8);
        con_.write(" SORT ONLY");
        if (ask()) {
            choices_.sort_only = true;
            clear(8, 73);
            // Sorting needs no margins, leader or headings, so those questions are skipped.
            return;
        }
    }

    clear(8, 30);
    con_.locate(25, 8);
    con_.write(" TRUE PROPORTIONAL:");
    con_.set_colors(2, 0);
    choices_.true_proportional = ask();
    clear(8, 73);

    // The margins, changed as often as wanted.
    for (;;) {
        con_.locate(25, 9);
        con_.set_colors(6, 0);
        con_.write(" LEFT MARGIN:");
        con_.write_number(b_.active_left_margin);
        next_print_zone();
        con_.write("LINE LENGTH:");
        con_.write_number(b_.active_line_length);
        con_.write(b_.blank_string);
        con_.locate(25, 55);
        con_.write(" CHANGE PARAMETERS");
        if (!ask()) break;
        change_parameters();
    }
    clear(8, 73);

    con_.set_colors(6, 0);
    con_.locate(25, 9);
    con_.write("<1> DOTS      <2> LINES      <3> SPACES");
    for (;;) {
        const std::string k = con_.wait_key();
        if (k == "1" || k == "2" || k == "3") {
            choices_.leader = k == "1" ? Text(".") : k == "2" ? Text("_") : b_.blank_string;
            break;
        }
    }

    if (!table) {
        clear(8, 73);
        con_.set_colors(6, 0);
        con_.locate(25, 9);
        con_.write("ALPHA HEADINGS");
        choices_.alpha_headings = ask();
    }
    clear(8, 73);
    set_normal_colors(con_);
}

void IndexFormatter::change_parameters() {
    // `file_name` serves as the field's text: it holds the old value before the edit, and if only
    // blanks are in it afterwards the parameter stays unchanged.
    const auto entered = [&](int width, int value) -> std::optional<int> {
        b_.file_name = std::to_string(value);
        const double v = edit_field(m_, width, field_variants::calcindex());
        if (b_.file_name.find_first_not_of(' ') == std::string::npos) return std::nullopt;
        return whole_number(v);
    };
    clear(9, 72);
    con_.locate(25, 9);
    con_.write("LEFT MARGIN: ");
    if (const auto lm = entered(2, b_.active_left_margin)) {
        int v = *lm;
        // The lower limit is 2 in proportional mode and 1 otherwise, which is why that question
        // comes before the margins. An entry of 0 becomes 2 or 1, and 80 becomes 55.
        if (choices_.true_proportional && v < 2)
            v = 2;
        else if (v < 1)
            v = 1;
        b_.active_left_margin = static_cast<int16_t>(std::min(v, 55));
    }
    clear(9, 72);
    con_.set_colors(6, 0);
    con_.locate(25, 9);
    con_.write("LINE LENGTH: ");
    // Held to 10 to 255: 5 becomes 10, 300 becomes 255.
    if (const auto ll = entered(3, b_.active_line_length)) b_.active_line_length = static_cast<int16_t>(std::clamp(*ll, 10, 255));
}

void IndexFormatter::format() {
    // The leader is held in `file_name` while the lines are formatted.
    if (!choices_.sort_only) b_.file_name = choices_.leader;
    prepare_entries(b_, choices_.sort_only);

    if (sorts(b_, choices_.sort_only)) {
        if (choices_.sort_only) {
            con_.locate(25, 1);
            set_prompt_colors(con_, b_);
            con_.write("SORT ");
        }
        con_.locate(25, 8);
        con_.set_colors(28, 0);
        con_.write("*");
        set_normal_colors(con_);
        sort_entries(b_, choices_.sort_only);
    }
    // Sort-only ends here, with the names unchanged and nothing laid out.
    if (choices_.sort_only) hand_back();

    if (too_large(b_)) {
        set_prompt_colors(con_, b_);
        con_.clear_status_row();
        con_.write("FILE TOO LARGE TO FORMAT - See Manual");
        // The lines stay prepared, and sorted if that applied, but unformatted. Headings carry no
        // paragraph mark at this stage, so it is added where a line has none.
        for (int i = 1; i <= b_.last_line && i < doc_line_count; ++i)
            if (!contains(line(b_, i), mark)) line(b_, i) += mark;
        set_normal_colors(con_);
        hand_back();
    }

    con_.locate(25, 8);
    con_.set_colors(28, 0);
    con_.write("*");
    if (choices_.true_proportional)
        format_proportional(b_, choices_.leader);
    else
        format_fixed(b_, choices_.leader);
    // Renaming comes after the sort decision, which reads the old name. Letter headings follow the
    // layout, and the /PS line goes in last so that it is neither laid out as an entry nor
    // followed by others.
    name_result(b_);
    if (choices_.alpha_headings) alphabet_headings(b_, choices_.true_proportional);
    if (choices_.true_proportional) append_proportional_line(b_);
    hand_back();
}

// The common way out after success, a too large document and a failure alike; the editor gets the
// same request code and starts at the top of the document.
void IndexFormatter::hand_back() {
    b_.cursor_row = 1;
    b_.current_line = 0;
    b_.request_code = to_editor::done;
    hand_off(m_, editor);
}

}  // namespace

void run_index_formatter(Machine& m) { IndexFormatter(m).run(); }

}  // namespace tv
