#include "print/page_layout.hpp"

#include <algorithm>
#include <string>
#include <string_view>

#include "print/command_number.hpp"
#include "print/fill_rule.hpp"
#include "print/page_texts.hpp"
#include "shared/base/decimal.hpp"
#include "shared/base/errors.hpp"
#include "shared/block/text_limit.hpp"
#include "shared/base/width_table.hpp"
#include "shared/base/chars.hpp"
#include "shared/base/text.hpp"
#include "shared/block/job_codes.hpp"

namespace tv {
namespace {

using chars::paragraph_mark;
constexpr std::string_view wheel_command("/\xED", 2);

bool has(std::string_view line, std::string_view what) { return line.find(what) != std::string_view::npos; }

// n copies of t; a printed line never passes the longest text (error 14).
Text repeat_checked(const Text& t, int n) {
    if (n > 0) check_text_length(t.size() * static_cast<std::size_t>(n), "a printed line");
    return tv::repeat(t, n);
}

}  // namespace

void LayoutVariant::right_align(Text& copy, const SharedBlock& b, int i) const {
    const int free = (column_width(b.attr(i, 1)) - text_width(copy)).value;
    if (free >= 5) copy = repeat_checked(b.blank_string, free / 5) + copy;
}

bool PageLayout::line_ends_paragraph(int i) const {
    const Text& t = doc(i);
    return !t.empty() && t.back() == paragraph_mark;
}

void PageLayout::set_spacing(int n) {
    s_.spacing = n;
    s_.bottom_adjust = n % 2 == 0 ? b_.lines_per_page % 2 : 0;
}

void PageLayout::blank_lines(int n) {
    if (b_.job_kind != 0) return;
    for (int k = 0; k < n; ++k) line_end();
}

void PageLayout::run_document() {
    s_.line = 1;
    s_.end_of_document = false;
    s_.stop = false;
    parts_.footnote_setup(s_);
    Step step = Step::PageStart;
    if (b_.link_mode == 2 && b_.link_index != 0) {
        // A merge-linked file goes on on the page the previous file left
        // open; after a file that ended its page, it begins the next one.
        step = s_.page_closed ? Step::PageStart : Step::LineLoop;
    } else {
        s_.pages_begun = 0;
        s_.lines_used = 0;
        s_.lines_before_columns = 0;
        s_.proportional = 2;
        set_spacing(b_.line_spacing);
    }
    while (step != Step::Return) {
        switch (step) {
        case Step::PageStart: step = page_start(); break;
        case Step::LineLoop: step = line_loop(); break;
        case Step::TakeLine: step = take(Taking::TextLine); break;
        case Step::TakeCommand: step = take(Taking::Command); break;
        case Step::PageBreak: step = page_break(); break;
        case Step::EndOfDocument: step = end_of_document(); break;
        case Step::FootnotePage: step = footnote_page(); break;
        case Step::Return: break;
        }
    }
}

PageLayout::Step PageLayout::page_start() {
    if (host_.pause_between_pages(s_.line) == LayoutHost::Pause::Stopped) return Step::Return;
    s_.page_closed = false;

    // Header commands at the top of the page apply to this page's header.
    if (b_.job_kind != 2) {
        int i = s_.line;
        if (i <= b_.last_line && classify(doc(i)) == LineClass::PageMarker) ++i;
        for (; i <= b_.last_line && has(doc(i), "/HD"); ++i) parts_.header_command(doc(i), tables_);
    }

    if (b_.job_kind == 1) b_.job_kind = 0;
    if (++s_.pages_begun > max_job_pages)
        throw RunError(err::overflow, "the job runs past " + std::to_string(max_job_pages) + " pages");
    b_.page_counter = wrap16(b_.page_counter + 1);
    host_.status_line();
    host_.page_selection();

    if (b_.job_kind == 0) {
        if (b_.top_margin == 1)
            line_end();
        else
            page_lines(PageLineKind::Header, header_area(b_));
        if (b_.top_margin > 8) blank_lines(b_.top_margin - 8);
    }

    // After the last line only footnotes left over fill the page.
    if (s_.end_of_document) return Step::FootnotePage;

    const bool first_page = b_.page_counter < 2;
    if (!first_page) {
        // Later pages do not begin with empty lines or bare paragraph marks.
        while (s_.line <= b_.last_line && (doc(s_.line).empty() || doc(s_.line) == "\x14")) ++s_.line;
        if (s_.line > b_.last_line) return Step::EndOfDocument;
    }
    if (b_.job_kind == 2 && b_.last_line < 1080) {
        // The marker goes before the page's first line and is stepped over,
        // so that the pass paginates exactly as printing does.
        insert_page_marker(b_, s_.line, b_.page_counter);
        ++s_.line;
    }
    // The first page starts with whatever line is first, taken at once; a
    // page break there ends the sheet counted from this page's top.
    if (first_page) s_.lines_at_line_start = s_.lines_used;
    return first_page ? Step::TakeLine : Step::LineLoop;
}

PageLayout::Step PageLayout::line_loop() {
    s_.lines_at_line_start = s_.lines_used;
    const Text& line = doc(s_.line);
    const LineClass cls = classify(line);

    // Command lines take no line, so no page-full test applies to them;
    // only a spacing change inside columns is tested like a text line.
    if (is_command_class(cls) && !(s_.columns_active() && line.starts_with("/LS"))) return Step::TakeCommand;

    if (cls == LineClass::PageBreak) return page_break_line();

    // Is the page (or the column) full? The first test that holds decides.
    const int lpp = b_.lines_per_page;
    const int reserve = s_.footnote_reserve;
    // With no text lines a page (a setting of 0) an empty page still takes
    // its first line, or the print would never end.
    const bool page_empty = s_.lines_before_columns + s_.lines_used == 0;
    if (s_.columns_active() && s_.lines_before_columns + s_.lines_used >= lpp && !page_empty) {
        if (auto step = next_column()) return *step;
    } else if (s_.fixed_column_length && s_.column_lines >= s_.column_length) {
        if (auto step = next_column()) return *step;
    } else if (s_.simple_breaks && reserve + s_.lines_used >= lpp && !page_empty) {
        return Step::PageBreak;
    } else if (reserve > 0 && reserve + s_.lines_used >= lpp) {
        return Step::PageBreak;
    } else if (s_.simple_breaks || s_.columns_active() || reserve > 0) {
        // No widow and orphan rule with these.
    } else if (reserve + s_.lines_used >= s_.bottom_adjust + lpp - 2 * s_.spacing) {
        if (widow_rule_breaks()) return Step::PageBreak;
    }

    if (s_.line > b_.last_line) return Step::EndOfDocument;
    return Step::TakeLine;
}

PageLayout::Step PageLayout::take(Taking what) {
    if (what == Taking::TextLine) {
        // The keyboard is looked at once before every line; only End counts.
        if (host_.end_key_pressed()) return stop_run();
        if (s_.numbering) advance_number(s_.line);
    }
    const int i = s_.line;
    const Text& line = doc(i);  // looked up once: taking a line moves no line
    const LineClass cls = classify(line);
    if (cls == LineClass::Comment) {
        host_.examine_line(line);
        ++s_.line;
        return Step::LineLoop;
    }
    // The first line of a first page is taken without the line loop's
    // tests; a page break there still ends the page instead of printing.
    if (cls == LineClass::PageBreak) return page_break_line();
    if (is_command_class(cls)) {
        if (command_line(line) == Taken::PageBroken) return Step::PageBreak;
        ++s_.line;
        return Step::LineLoop;
    }
    text_line(i, line);
    host_.examine_line(line);
    ++s_.line;
    s_.lines_used += s_.spacing;
    return Step::LineLoop;
}

// A page-break line is stepped over and ends the page, or the column block.
PageLayout::Step PageLayout::page_break_line() {
    ++s_.line;
    return s_.columns_active() ? end_column_block() : Step::PageBreak;
}

PageLayout::Step PageLayout::stop_run() {
    host_.take_end_key();
    // The pagination pass sends nothing to the printer, not even this.
    if (b_.job_kind != 2) out_.stop_mark();
    s_.widow_state = 0;
    s_.stop = true;
    return Step::PageBreak;
}

void PageLayout::reset_page_counters() {
    s_.column_index = 0;
    s_.column_lines = 0;
    s_.lines_before_columns = 0;
    s_.widow_state = 0;
    s_.lines_used = 0;
    s_.column_offset = 0;
}

PageLayout::Step PageLayout::page_break() {
    reset_page_counters();
    if (s_.line > b_.last_line) s_.end_of_document = true;
    return after_page_end(page_end(PageEndBy::PageBreak));
}

// After the page end: the run ends (End key, merge link, end of the
// document), or the next page begins.
PageLayout::Step PageLayout::after_page_end(PageEnd end) {
    if (end != PageEnd::Ended) return Step::Return;
    s_.page_closed = true;
    if (s_.stop) {
        s_.stop = false;
        return Step::Return;
    }
    return Step::PageStart;
}

// The last line has been passed: the page ends with the lines as they lie
// (a column block still open counts with the lines above it).
PageLayout::Step PageLayout::end_of_document() {
    s_.end_of_document = true;
    const PageEnd end = page_end(PageEndBy::Bottom);
    // A page left open for the next file keeps its count of lines.
    if (end != PageEnd::LeftOpen) reset_page_counters();
    return after_page_end(end);
}

PageLayout::PageEnd PageLayout::page_end(PageEndBy by) {
    // A merge-linked file that is not the last leaves a page that is not
    // full to the next file.
    if (b_.link_mode == 2 && by != PageEndBy::PageBreak && s_.end_of_document && b_.link_index < b_.link_last &&
        s_.lines_before_columns + s_.lines_at_line_start + s_.footnote_reserve < b_.lines_per_page)
        return PageEnd::LeftOpen;

    int n = b_.page_length - s_.lines_at_line_start - s_.lines_before_columns - b_.top_margin;
    s_.lines_used = 0;
    n -= parts_.print_footnotes(n, s_);
    parts_.footnote_wheel_again();
    return bottom_of_sheet(n);
}

// A page that carries only footnotes left over at the end of the document.
PageLayout::Step PageLayout::footnote_page() {
    int n = b_.page_length - b_.top_margin;
    n -= parts_.print_footnote_page(s_);
    parts_.footnote_wheel_again();
    return after_page_end(bottom_of_sheet(n));
}

// The rest of the sheet below the text and the footnotes: empty lines, then
// the footers in the bottom margin.
PageLayout::PageEnd PageLayout::bottom_of_sheet(int lines_left) {
    const int n = lines_left;
    if (b_.job_kind == 0) {
        const int bottom = std::min(bottom_margin(b_), n);
        if (bottom < 2) {
            blank_lines(n);
        } else {
            blank_lines(n - bottom);
            page_lines(PageLineKind::Footer, std::min(bottom, page_text_lines));
            if (bottom > 8) blank_lines(bottom - 8);
        }
    }
    if (host_.end_key_taken()) return PageEnd::LeaveRun;
    // A document that ends with footnotes left over goes on with pages of footnotes.
    if (s_.end_of_document && !parts_.footnotes_left_over(s_)) s_.stop = true;
    return PageEnd::Ended;
}

// Header or footer lines 1 to n of this page's parity, each ended; an empty one is a bare line end.
void PageLayout::page_lines(PageLineKind kind, int n) {
    const auto& table = kind == PageLineKind::Header ? tables_.headers : tables_.footers;
    const auto parity = static_cast<std::size_t>(b_.page_counter % 2 != 0 ? 1 : 0);
    variant_->page_block_start(kind);
    for (int k = 1; k <= n; ++k) {
        const Text& t = table[static_cast<std::size_t>(k)][parity];
        if (!t.empty()) parts_.print_page_line(kind, t, s_.mode());
        line_end();
    }
    variant_->page_block_end(kind);
}

std::optional<PageLayout::Step> PageLayout::next_column() {
    s_.column_start_shift = s_.shift;
    ++s_.column_index;
    s_.column_offset += attr(s_.line - 1, 1) + s_.column_gap;
    if (s_.column_index == s_.column_count) {
        s_.column_index = 0;
        s_.column_offset = 0;
        return end_column_block();
    }
    s_.column_lines = 0;
    if (b_.job_kind == 0) {
        // Back up the paper to the top of the block for the next column.
        const int feeds = 2 * (s_.spacing + s_.lines_used) - (s_.spacing > 1 ? 2 * s_.spacing - 2 : 0);
        out_.column_top(s_.mode(), s_.shift + attr(s_.line, 0) + s_.column_offset, feeds);
    }
    s_.lines_used = 0;
    return std::nullopt;
}

PageLayout::Step PageLayout::end_column_block() {
    s_.lines_used = s_.spacing * s_.column_length + s_.lines_before_columns;
    s_.lines_at_line_start = s_.lines_used;
    if (!s_.fixed_column_length) return Step::PageBreak;
    // A block of fixed length ends and the page goes on below it; the lines
    // above the block are now part of `lines_used`.
    s_.fixed_column_length = false;
    s_.column_count = 0;
    s_.column_lines = 0;
    s_.column_length = 0;
    s_.column_index = 0;
    s_.lines_before_columns = 0;
    // A page-break line that ended the block is taken again, and now ends the page.
    if (classify(doc(s_.line - 1)) == LineClass::PageBreak) --s_.line;
    return Step::LineLoop;
}

bool PageLayout::widow_rule_breaks() {
    const int i = s_.line;
    const auto ends = [&](int k) { return line_ends_paragraph(k); };
    bool breaks = true;
    switch (s_.widow_state) {
    case 0:
        s_.widow_state = 1;
        // A paragraph of three lines starts here: it goes to the next page whole.
        breaks = ends(i - 1) && !ends(i) && !ends(i + 1) && ends(i + 2);
        break;
    case 1:
        if (ends(i - 1) && !ends(i))
            breaks = true;  // a first line alone at the bottom
        else if (!ends(i - 1) && !ends(i) && ends(i + 1))
            breaks = true;  // a last line alone on the next page
        else {
            s_.widow_state = 2;
            breaks = false;
        }
        break;
    default:
        breaks = true;
    }
    // With very few lines a page (or a very wide spacing) the rule already
    // applies at the top of a page; a page that ended before its first line
    // would end again and again, so the first line is always taken.
    return breaks && s_.lines_used > 0;
}

void mode_commands(const Text& line, LayoutState& s, bool proportional_commands) {
    // Where an on and an off command share a line, the on command wins.
    if (proportional_commands && has(line, "/CS"))
        s.justify_all = true;
    else if (proportional_commands && has(line, "/SC"))
        s.justify_all = false;
    if (proportional_commands && has(line, "CT"))
        s.centre_mode = true;
    else if (proportional_commands && has(line, "/TC"))
        s.centre_mode = false;
    if (proportional_commands && has(line, "/WL"))
        s.fill_rule_mode = true;
    else if (proportional_commands && has(line, "/LW"))
        s.fill_rule_mode = false;
    if (has(line, "/FJ") || has(line, "/SP") || has(line, "/SM")) s.proportional = 0;
    if (has(line, "/FR"))
        s.right_mode = true;
    else if (has(line, "/RF"))
        s.right_mode = false;
}

PageLayout::Taken PageLayout::command_line(const Text& line) {
    if (has(line, "/HD")) {
        if (b_.job_kind != 2) parts_.header_command(line, tables_);
        return Taken::Next;
    }
    if (has(line, "/FT")) {
        if (b_.job_kind != 2) parts_.footer_command(line, tables_);
        return Taken::Next;
    }
    if (has(line, wheel_command) && b_.job_kind == 0) host_.wheel_exchange();
    variant_->command_line(line, s_.line, s_);
    if (has(line, "/LS")) set_spacing(command_argument(line, "/LS"));
    const bool proportional_commands = variant_->proportional_commands();
    mode_commands(line, s_, proportional_commands);

    if (has(line, "/CL")) {
        // "/CLL" alone is also a "/CL" line: its number is read after "/CL".
        s_.column_gap = has(line, "/TB") ? command_argument(line, "/TB") : 0;
        const int m = has(line, "/CLL") ? command_argument(line, "/CLL") : 0;
        s_.fixed_column_length = m != 0;
        s_.column_length = m != 0 ? m : b_.lines_per_page;
        s_.lines_before_columns = s_.lines_used;
        s_.lines_used = 0;
        s_.column_count = command_argument(line, "/CL");
    } else if (has(line, "/LC")) {
        s_.column_count = 0;
        s_.column_offset = 0;
        s_.fixed_column_length = false;
        s_.column_lines = 0;
        if (s_.column_index == 0) {
            // Still in the first column: the page goes on below it, and the
            // lines above the block count again with those of the column.
            s_.lines_used += s_.lines_before_columns;
            s_.lines_before_columns = 0;
        } else {
            s_.column_index = 0;
            ++s_.line;
            s_.lines_at_line_start += s_.lines_before_columns;
            s_.lines_before_columns = 0;
            return Taken::PageBroken;
        }
    }

    if (has(line, "/TS")) s_.shift = command_argument(line, "/TS");

    if (has(line, "/HC")) {
        // Keep together: the lines up to the next "/CH" must fit on this page.
        const int from = s_.line;
        int end = from + 1;
        while (end <= b_.last_line && !has(doc(end), "/CH")) ++end;
        const int count = std::min<int>(end, b_.last_line + 1) - from - 1;
        if (count + s_.lines_used + s_.footnote_reserve >= b_.lines_per_page) {
            ++s_.line;
            return Taken::PageBroken;
        }
    }

    if (proportional_commands && has(line, "/PS")) s_.proportional = 2;
    if (has(line, "/AD")) {
        s_.numbering = true;
        b_.request_code = to_editor::done;
    } else if (has(line, "/DA")) {
        s_.numbering = false;
    }
    if (has(line, "/OFF")) {
        s_.simple_breaks = true;
        return Taken::Next;  // the rest of the line is not read
    }
    if (has(line, "/ON")) s_.simple_breaks = false;
    return Taken::Next;
}

void PageLayout::text_line(int i, const Text& line) {
    if (b_.job_kind == 0) return print_text_line(i);
    // A scan only counts the line's footnote references (on a copy, as
    // the marks it leaves are for printing); a line without one is not
    // copied, and without footnotes nothing is looked for.
    if (parts_.counts_references() && line.find(chars::footnote_reference) != std::string::npos) {
        Text copy = line;
        parts_.count_references(copy, s_);
    }
    if (s_.fixed_column_length) ++s_.column_lines;
    s_.column_start_shift = 0;
}

void PageLayout::print_text_line(int i) {
    Text copy = doc(i);
    const int length = attr(i, 1);
    HalfUnits centre_extra{};
    // Soft hyphens print as "-" (looked for first: most lines have none).
    if (copy.find(chars::soft_hyphen) != std::string::npos) std::replace(copy.begin(), copy.end(), chars::soft_hyphen, '-');
    if (s_.right_mode) variant_->right_align(copy, b_, i);
    if (s_.centre_mode && copy.find(chars::cell_separator) == std::string::npos) {
        // Whole blanks before the text, and the rest of the margin as
        // half units on the first blank, put the text exactly in the middle.
        const int f = (column_width(length) - text_width(copy)).value;
        if (f > 0) {
            copy = repeat_checked(b_.blank_string, (f / 5) / 2) + copy;
            centre_extra = HalfUnits(f % 5 + 5 * ((f / 5) % 2));
        }
    }
    if (s_.fill_rule_mode) copy = fill_rule(copy, length, length);
    parts_.count_references(copy, s_);
    // Counted on every page, printed or not, so that page selection and the
    // pagination pass break columns where printing does.
    if (s_.fixed_column_length) ++s_.column_lines;

    PrintLine pl;
    pl.paragraph_end = doc(i).find(paragraph_mark) != std::string::npos;
    pl.length = length;
    pl.width_free = attr(i, 2);
    pl.centre_extra = centre_extra;
    pl.modes = JustifyModes{s_.justify_all, s_.right_mode};
    if (s_.mode() == OutputMode::Proportional)
        pl.start_column = s_.shift + attr(i, 0) + s_.column_offset;
    else
        pl.start_column = attr(i, 0) + s_.column_offset + s_.column_start_shift;
    pl.text = std::move(copy);
    out_.take_line(s_.mode(), std::move(pl));
    s_.column_start_shift = 0;
    out_.text_line_ends(s_.mode(), s_.spacing, doc(i + 1));
}

void PageLayout::advance_number(int i) {
    if (i < 1 || i >= doc_line_count) return;
    Text& line = b_.doc_lines[static_cast<std::size_t>(i)];
    const auto at = line.find("No.");
    if (at == std::string::npos) return;
    // The number four characters after the "N" ("No." and one character).
    const NumberScan s = scan_number(line, at + 4);
    if (!s.found || s.end - s.begin > 18) return;  // no number to advance: the line stays as it is
    const long long next = static_cast<long long>(round_half_away(s.value)) + 1;
    // The new number replaces the old one; a number that gains a digit makes
    // the line longer, but never past the longest text: the line stays as it
    // was and error 14 goes to the trap.
    const std::string digits = std::to_string(next);
    check_text_length(line.size() - (s.end - s.begin) + digits.size(), "line " + std::to_string(i) + " with its advanced number");
    line.replace(s.begin, s.end - s.begin, digits);
}

}  // namespace tv
