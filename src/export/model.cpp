/*
 * Turns a document block into the structured model that the Markdown writer walks, and into plain
 * text. build_export_model collects title, page measures, header and footer texts and footnotes,
 * then a ModelBuilder goes through the document lines in order. It keeps the current layout
 * settings and at most one open paragraph, adds lines to that until something closes it, and
 * appends finished blocks to the document. line_inlines decodes the bytes of document lines, table
 * cells, footnotes and page texts alike; its caller owns the style, so a style can run on from one
 * piece to the next.
 */
#include "export/model.hpp"

#include <algorithm>

#include "print/command_number.hpp"
#include "print/footnotes.hpp"
#include "print/page_layout.hpp"
#include "print/page_markers.hpp"
#include "print/page_texts.hpp"
#include "shared/base/chars.hpp"
#include "shared/base/cp437.hpp"

namespace tv {
namespace {

using chars::code;
// Held as unsigned char because line bytes are cast to unsigned before they are compared with
// these: where char is signed, a byte of 128 or more would be negative and match nothing. Searches
// in a Text need the cast back to char.
constexpr unsigned char paragraph_end = code(chars::paragraph_mark), reference = code(chars::footnote_reference),
                        soft_hyphen = code(chars::soft_hyphen), fixed_blank = code(chars::fixed_blank),
                        cell = code(chars::cell_separator), page_break = code(chars::page_break),
                        raise_mark = code(chars::raise_mark), underline_on = code(chars::underline_on),
                        underline_off = code(chars::underline_off), lower_mark = code(chars::lower_mark),
                        bold_on = code(chars::bold_on), bold_off = code(chars::bold_off), shadow_on = code(chars::shadow_on),
                        shadow_off = code(chars::shadow_off);

// Matches anywhere in the line, not just at its start, so one command line can carry several
// commands and callers test for each in turn.
bool has(const Text& line, std::string_view what) { return line.find(what) != Text::npos; }

// What a printer code stands for, by the editor key that types it.
std::string code_name(unsigned char c) {
    switch (c) {
        case 226: return "printer code 226";
        case 230: return "alternate face on";
        case 245: return "alternate face off";
        case 233: return "condensed on";
        case 235: return "condensed off";
        case 237: return "print-wheel exchange";
        case 238: return "half line down";
        case 239: return "half line up";
        case 244: return "form feed";
        default: return "printer code " + std::to_string(c);
    }
}

bool is_control_code(const SharedBlock& b, unsigned char c) {
    return std::find(b.control_codes.begin(), b.control_codes.end(), static_cast<int16_t>(c)) != b.control_codes.end();
}

// Appends text to the inlines, merging with a text inline of the same style.
void add_text(Inlines& out, std::string_view utf8, const CharStyle& style) {
    // Leaves no empty text inline behind, so a list that got no text stays empty and callers can
    // test for that.
    if (utf8.empty()) return;
    if (!out.empty() && out.back().kind == Inline::Kind::Words && out.back().style == style) {
        out.back().text += utf8;
        return;
    }
    Inline i;
    i.text = std::string(utf8);
    i.style = style;
    out.push_back(std::move(i));
}

// The inlines of a piece of a text line; `style` carries over from piece to
// piece (a style may run over several lines of a paragraph).
struct LineInlines {
    Inlines content;
    // The line broke inside a word: the next one is to be joined without a blank.
    bool ends_with_soft_hyphen = false;
};

// Blanks at the end of a document line are no part of its paragraph; in a
// piece of a header or footer text they are.
enum class EndBlanks { Drop, Keep };

// Cuts the tail that is not text, then walks the bytes, gathering plain characters in `pending`
// and flushing them when the style changes or something other than text comes up. `style` is read
// and changed in place: pass the same variable for pieces that belong together, a fresh one to
// start plain.
LineInlines line_inlines(const SharedBlock& b, std::string_view line, CharStyle& style, EndBlanks blanks = EndBlanks::Drop) {
    LineInlines r;
    // The order of the cuts matters. A line of "exam", a soft hyphen, two blanks and a paragraph
    // mark loses the mark, then the blanks, and only then is the hyphen last and noticed: the
    // content is "exam" and the flag is set.
    std::size_t end = line.size();
    while (end > 0 && static_cast<unsigned char>(line[end - 1]) == paragraph_end) --end;
    while (blanks == EndBlanks::Drop && end > 0 && line[end - 1] == ' ') --end;
    if (end > 0 && static_cast<unsigned char>(line[end - 1]) == soft_hyphen) {
        r.ends_with_soft_hyphen = true;
        --end;
    }
    std::string pending;
    // Gives the gathered text the style as it stands now, so each mark below must flush before it
    // changes the style; otherwise the text before a mark would take the style meant for the text
    // after it.
    const auto flush = [&] {
        add_text(r.content, pending, style);
        pending.clear();
    };
    for (std::size_t k = 0; k < end; ++k) {
        const auto c = static_cast<unsigned char>(line[k]);
        switch (c) {
            case paragraph_end:
            case soft_hyphen: continue;  // a soft hyphen inside a line is not printed as a break
            case fixed_blank: pending += "\u00A0"; continue;
            // Raising and lowering have one mark each, which switches both on and off; underline
            // and bold have separate marks, and repeating one of those changes nothing.
            case raise_mark: flush(); style.raised = !style.raised; continue;
            case lower_mark: flush(); style.lowered = !style.lowered; continue;
            case underline_on: flush(); style.underline = true; continue;
            case underline_off: flush(); style.underline = false; continue;
            // Shadow is carried as bold, so a shadow-off mark also ends a bold that bold_on began.
            case bold_on:
            case shadow_on: flush(); style.bold = true; continue;
            case bold_off:
            case shadow_off: flush(); style.bold = false; continue;
            default: break;
        }
        if (c == reference) {
            std::size_t j = k + 1;
            while (j < end && line[j] >= '0' && line[j] <= '9') ++j;
            // Only a mark with digits after it is a reference; without them the byte goes on to
            // the tests below.
            if (j > k + 1) {
                flush();
                Inline ref;
                ref.kind = Inline::Kind::FootnoteRef;
                // At most six digits are converted, which keeps std::stoi within range, while k
                // still moves past all of them. For the mark followed by "12." the number is 12
                // and the loop goes on at the full stop.
                ref.number = std::stoi(std::string(line.substr(k + 1, std::min<std::size_t>(j - k - 1, 6))));
                ref.style = style;
                r.content.push_back(ref);
                k = j - 1;
                continue;
            }
        }
        // A byte below 32 is a printer code only when the document lists it in control_codes. 0 is
        // kept out of the lookup because it becomes a blank further down.
        const bool control = c < 32 && (c != 0 && is_control_code(b, c));
        if (c >= 225 || control) {
            flush();
            Inline code;
            code.kind = Inline::Kind::PrinterCode;
            code.number = c;
            // The glyph is kept beside the number because inline_text shows it in place of the
            // code, as does the Markdown writer for codes from 32 up.
            append_cp437_glyph(code.text, c);
            code.name = c < 32 ? "printer control " + std::to_string(c) : code_name(c);
            code.style = style;
            r.content.push_back(code);
            continue;
        }
        if (c < 32 && c != 0) continue;  // other control characters are markers
        if (c == 0) {
            pending += ' ';
            continue;
        }
        append_cp437_glyph(pending, c);
    }
    flush();
    return r;
}

// Keeps the line's own margin and length beside its text, since the lines of one paragraph may
// differ in margin; the Markdown writer compares them with the document's to decide whether a
// margins comment is needed.
SourceLine source_line(const SharedBlock& b, int i) {
    SourceLine s;
    s.margin = b.attr(i, 0);
    s.length = b.attr(i, 1);
    // The plain-text form of the line, as document_as_text writes it.
    const Text& line = b.doc_lines[static_cast<std::size_t>(i)];
    for (std::size_t k = 0; k < line.size(); ++k) {
        const auto c = static_cast<unsigned char>(line[k]);
        // True for the final byte, or for the one before it when a paragraph mark closes the line.
        // A soft hyphen there shows as "-" because the word is broken at that point; anywhere else
        // it is dropped.
        const bool last = k + 1 == line.size() || (k + 2 == line.size() && static_cast<unsigned char>(line[k + 1]) == paragraph_end);
        if (c == soft_hyphen) {
            if (last) s.text += '-';
        } else if (c == fixed_blank || c == 0) {
            s.text += ' ';
        } else if (c >= 32) {
            append_cp437_glyph(s.text, c);
        }
    }
    return s;
}

// A header or footer text: the left and right parts around the first "\",
// the first "#" as the page number.
PageLine page_line(const SharedBlock& b, const Text& text) {
    PageLine p;
    Text t = text;
    while (!t.empty() && static_cast<unsigned char>(t.back()) == paragraph_end) t.pop_back();
    // Both positions count in the whole text, so `parts` needs the offset of its piece to tell
    // whether the number falls inside it. In "Draft\Page #" the backslash is at 5 and "#" at 11;
    // the right piece starts at 6, so "#" is at 5 within it. Any later "#" stays plain text.
    const auto split = t.find('\\');
    const auto hash = t.find('#');
    const auto parts = [&](std::string_view piece, std::size_t offset, Inlines& out) {
        CharStyle style;
        if (hash != Text::npos && hash >= offset && hash < offset + piece.size()) {
            const std::size_t at = hash - offset;
            // Keeping end blanks saves the one between "Page" and the number. The style runs on
            // through the number into the rest of the piece, but the left and right parts each
            // start plain.
            for (Inline& i : line_inlines(b, piece.substr(0, at), style, EndBlanks::Keep).content) out.push_back(std::move(i));
            Inline number;
            number.kind = Inline::Kind::PageNumber;
            number.style = style;
            out.push_back(number);
            for (Inline& i : line_inlines(b, piece.substr(at + 1), style, EndBlanks::Keep).content) out.push_back(std::move(i));
        } else {
            out = line_inlines(b, piece, style, EndBlanks::Keep).content;
        }
    };
    const std::string_view all(t);
    if (split == Text::npos) {
        parts(all, 0, p.left);
    } else {
        p.split = true;
        parts(all.substr(0, split), 0, p.left);
        parts(all.substr(split + 1), split + 1, p.right);
    }
    return p;
}

// Footnote n's paragraphs from the footnote file: its first line holds
// character 24 and the number, continuation lines follow; a paragraph mark
// ends a paragraph of the footnote.
std::map<int, std::vector<Inlines>> footnotes_of(const SharedBlock& b, const FootnoteFile& file) {
    // Paragraphs are filed under the footnote number last seen; a number that comes twice adds its
    // paragraphs to the same entry.
    std::map<int, std::vector<Inlines>> notes;
    if (file.count == 0) return notes;
    int current = 0;
    bool open = false;
    CharStyle style;
    const std::size_t last = std::min<std::size_t>(file.lines.size(), static_cast<std::size_t>(file.count));
    for (std::size_t k = 1; k < last; ++k) {
        Text text = file.lines[k].text;
        const auto start = text.find(footnote_start);
        if (start != Text::npos) {
            current = footnote_number(text, start);
            // Takes the start character, the digits and the blanks after them out of the text;
            // whatever stands before the start character stays.
            std::size_t after = start + 1;
            while (after < text.size() && text[after] >= '0' && text[after] <= '9') ++after;
            while (after < text.size() && text[after] == ' ') ++after;
            text = text.substr(0, start) + text.substr(after);
            open = false;
            style = CharStyle{};
        }
        // Lines ahead of the first footnote belong to no note. The test must come before
        // notes[current], which would create an entry for 0.
        if (current == 0) continue;
        auto& paragraphs = notes[current];
        const LineInlines li = line_inlines(b, text, style);
        // A footnote start or a paragraph mark on the line above begins a new paragraph. Otherwise
        // the line continues the last one after a plain blank: "See page 4" and "and 5" become
        // "See page 4 and 5".
        if (!open || paragraphs.empty()) {
            paragraphs.push_back({});
        } else if (!paragraphs.back().empty() && !li.content.empty()) {
            add_text(paragraphs.back(), " ", CharStyle{});
        }
        for (const Inline& i : li.content) paragraphs.back().push_back(i);
        open = text.empty() || static_cast<unsigned char>(text.back()) != paragraph_end;
    }
    return notes;
}

// Builds the blocks in one pass. s_ and keep_ hold the settings in force, paragraph_ the paragraph
// being gathered, with the settings it had when it opened. The block and the document are held by
// reference and must outlive the builder.
class ModelBuilder {
public:
    ModelBuilder(const SharedBlock& b, ExportDocument& d, CommentLines comments) : b_(b), d_(d), comments_(comments) {
        s_.spacing = std::max<int>(b.line_spacing, 1);
        // Table rows are recognised only while this is 2, and 0 means fixed pitch, so a document
        // starts out able to hold tables.
        s_.proportional = 2;
    }

    void run() {
        for (int i = 1; i <= b_.last_line && i < doc_line_count; ++i) take(i);
        // The last paragraph may lack a paragraph mark; without this it would never reach the
        // blocks.
        close_paragraph();
        flush_comments();
    }

private:
    void take(int i) {
        const Text& line = b_.doc_lines[static_cast<std::size_t>(i)];
        switch (classify(line)) {
            case LineClass::PageMarker: return;
            case LineClass::Comment: {
                if (comments_ == CommentLines::Drop) return;
                std::string text = cp437_to_utf8(std::string_view(line).substr(2));
                while (!text.empty() && text.back() == ' ') text.pop_back();
                text.erase(0, std::min(text.find_first_not_of(' '), text.size()));
                Block c;
                c.kind = Block::Kind::Comment;
                c.comment = text;
                pending_comments_.push_back(std::move(c));
                // While a paragraph is open the comment waits, so that it does not cut the
                // paragraph in two; close_paragraph then puts it after the paragraph.
                if (!open_) flush_comments();
                return;
            }
            case LineClass::Command: command(line); return;
            case LineClass::PageBreak:
                close_paragraph();
                flush_comments();
                d_.blocks.push_back(Block{Block::Kind::PageBreak, {}, {}, {}});
                return;
            case LineClass::TextLine: break;
        }
        // With any other setting the separator divides nothing and the line is handled as
        // paragraph text.
        if (s_.proportional == 2 && line.find(static_cast<char>(cell)) != Text::npos) {
            table_row(i);
            return;
        }
        // An empty line ends the open paragraph even without a paragraph mark, and becomes a block
        // of its own with one source line and no content. The Markdown writer counts such blocks
        // as blank lines.
        const bool empty = line.empty() || (line.size() == 1 && static_cast<unsigned char>(line[0]) == paragraph_end);
        if (empty) {
            close_paragraph();
            flush_comments();
            Block blank;
            blank.paragraph = properties(i);
            blank.paragraph.lines.push_back(source_line(b_, i));
            d_.blocks.push_back(std::move(blank));
            return;
        }
        // The first line fixes the settings of the whole paragraph and starts it in plain style;
        // later lines add only their own margin and length. Index marks waiting for a paragraph go
        // in ahead of its text.
        if (!open_) {
            flush_comments();
            open_ = true;
            paragraph_ = properties(i);
            style_ = CharStyle{};
            joins_word_ = true;
            for (Inline& mark : pending_marks_) paragraph_.content.push_back(std::move(mark));
            pending_marks_.clear();
        }
        const LineInlines li = line_inlines(b_, line, style_);
        // Nothing is joined before the first line. Fixed pitch keeps its line ends as hard breaks;
        // elsewhere the soft break carries the blank between two words, or no text after a soft
        // hyphen, so that "exam" and "ple" read "example" in inline_text.
        if (!paragraph_.lines.empty() && !li.content.empty()) {
            if (paragraph_.fixed_pitch) {
                Inline br;
                br.kind = Inline::Kind::LineBreak;
                paragraph_.content.push_back(br);
            } else {
                Inline join;
                join.kind = Inline::Kind::SoftBreak;
                join.text = joins_word_ ? "" : " ";
                paragraph_.content.push_back(join);
            }
        }
        for (const Inline& x : li.content) paragraph_.content.push_back(x);
        joins_word_ = li.ends_with_soft_hyphen;
        paragraph_.lines.push_back(source_line(b_, i));
        // Empty lines have returned above, so back() has a character to read.
        if (static_cast<unsigned char>(line.back()) == paragraph_end) close_paragraph();
    }

    void command(const Text& line) {
        if (has(line, "/HD") || has(line, "/FT")) return;  // read with the page tables
        // An index entry is anchored where it stands: at the current point of an open paragraph,
        // or else at the start of the next one. Such a line returns here without touching the
        // layout settings, and an entry of blanks is ignored.
        if (const auto star = line.find("/*"); star != Text::npos) {
            std::string entry = cp437_to_utf8(line.substr(star + 2));
            while (!entry.empty() && (entry.back() == ' ' || static_cast<unsigned char>(entry.back()) == paragraph_end))
                entry.pop_back();
            while (!entry.empty() && entry.front() == ' ') entry.erase(0, 1);
            if (!entry.empty()) {
                Inline mark;
                mark.kind = Inline::Kind::IndexMark;
                mark.text = entry;
                if (open_)
                    paragraph_.content.push_back(mark);
                else
                    pending_marks_.push_back(mark);
            }
            return;
        }
        // Copies for the comparison below, since the commands on this line write straight into s_
        // and keep_.
        const LayoutState before = s_;
        const bool keep_before = keep_;
        mode_commands(line, s_, true);
        if (has(line, "/LS")) s_.spacing = std::max<int>(command_argument(line, "/LS"), 1);
        if (has(line, "/PS")) s_.proportional = 2;
        if (has(line, "/CL")) {
            s_.column_count = command_argument(line, "/CL");
            // The gap comes from a "/TB" on the same line; without one it goes back to 0 rather
            // than keeping that of an earlier "/CL".
            s_.column_gap = has(line, "/TB") ? command_argument(line, "/TB") : 0;
        } else if (has(line, "/LC")) {
            s_.column_count = 0;
        }
        if (has(line, "/HC")) keep_ = true;
        if (has(line, "/CH")) keep_ = false;
        // Only a real change ends the paragraph: a line that sets spacing 2 where it is 2 already
        // leaves the text around it in one piece. Closing after the change is fine, because
        // properties() filled the open paragraph from the earlier settings.
        const bool changed = before.centre_mode != s_.centre_mode || before.right_mode != s_.right_mode ||
                             before.proportional != s_.proportional || before.spacing != s_.spacing ||
                             before.column_count != s_.column_count || before.column_gap != s_.column_gap ||
                             keep_before != keep_ || before.justify_all != s_.justify_all;
        if (changed) close_paragraph();
    }

    void table_row(int i) {
        close_paragraph();
        flush_comments();
        // Successive rows share one table, which takes its settings from the first of them. A
        // block in between, such as an empty line or a kept comment, makes the next row start a
        // new table; a command line adds no block and does not.
        if (d_.blocks.empty() || d_.blocks.back().kind != Block::Kind::Table) {
            Block t;
            t.kind = Block::Kind::Table;
            t.paragraph = properties(i);
            d_.blocks.push_back(std::move(t));
        }
        TableRow row;
        row.line = source_line(b_, i);
        const Text& line = b_.doc_lines[static_cast<std::size_t>(i)];
        std::size_t from = 0;
        // Declared outside the loop, so a style switched on in one cell holds in the cells after
        // it until switched off, but not beyond the row.
        CharStyle style;
        for (;;) {
            const auto bar = line.find(static_cast<char>(cell), from);
            const std::string_view piece = std::string_view(line).substr(from, bar == Text::npos ? Text::npos : bar - from);
            Inlines content = line_inlines(b_, piece, style).content;
            // Blanks that pad a cell are not part of its text.
            if (!content.empty() && content.front().kind == Inline::Kind::Words) {
                auto& t = content.front().text;
                t.erase(0, t.find_first_not_of(' ') == std::string::npos ? t.size() : t.find_first_not_of(' '));
            }
            // line_inlines has cut the blanks at the very end, but blanks before a closing style
            // mark, or a byte 0 turned into a blank, still come through.
            if (!content.empty() && content.back().kind == Inline::Kind::Words) {
                auto& t = content.back().text;
                while (!t.empty() && t.back() == ' ') t.pop_back();
            }
            // Trimming can leave a text inline with nothing in it. It has to go, as the tests
            // below take an empty cell to be one without inlines.
            std::erase_if(content, [](const Inline& x) { return x.kind == Inline::Kind::Words && x.text.empty(); });
            row.cells.push_back(std::move(content));
            if (bar == Text::npos) break;
            from = bar + 1;
        }
        // A row that opens or closes with a separator has no cell before or after it.
        if (row.cells.size() > 1 && row.cells.front().empty() && line.find_first_not_of(' ') == line.find(static_cast<char>(cell)))
            row.cells.erase(row.cells.begin());
        // Writing the separator as "|", the row "|a|b|" splits into "", "a", "b", "" and ends as
        // two cells, while "a||" keeps an empty second cell, since at most one is taken from the
        // end. The size tests leave a row at least one cell.
        if (row.cells.size() > 1 && row.cells.back().empty()) row.cells.pop_back();
        d_.blocks.back().rows.push_back(std::move(row));
    }

    Paragraph properties(int i) const {
        Paragraph p;
        p.fixed_pitch = s_.proportional == 0;
        // Centring wins over right alignment, and both win over the pitch; with neither, fixed
        // pitch is set left and other text justified.
        p.align = s_.centre_mode ? Align::Centre : s_.right_mode ? Align::Right : p.fixed_pitch ? Align::Left : Align::Justify;
        p.spacing = s_.spacing;
        p.keep_together = keep_;
        p.left_margin = b_.attr(i, 0);
        p.line_length = b_.attr(i, 1);
        // A count of 1 is passed on as 0, so a nonzero value means text in several columns.
        p.columns = s_.column_count > 1 ? s_.column_count : 0;
        p.column_gap = s_.column_gap;
        return p;
    }

    void close_paragraph() {
        // With nothing open the call does nothing, so callers need not check first.
        if (!open_) return;
        open_ = false;
        Block block;
        block.paragraph = std::move(paragraph_);
        // The move leaves paragraph_ in no state to rely on, so it is set afresh for the next
        // paragraph.
        paragraph_ = Paragraph{};
        d_.blocks.push_back(std::move(block));
        flush_comments();
    }

    void flush_comments() {
        for (Block& c : pending_comments_) d_.blocks.push_back(std::move(c));
        pending_comments_.clear();
    }

    const SharedBlock& b_;
    ExportDocument& d_;
    CommentLines comments_;
    LayoutState s_;
    // Switched on by "/HC" and off by "/CH".
    bool keep_ = false;
    bool open_ = false;
    // Whether the line above ended in a soft hyphen.
    bool joins_word_ = false;
    // Runs on over the lines of the open paragraph and is reset when a new one opens.
    CharStyle style_;
    Paragraph paragraph_;
    // Comments met inside the open paragraph, in order, to be placed after it.
    std::vector<Block> pending_comments_;
    // Index entries met outside a paragraph, waiting for the next one to open.
    Inlines pending_marks_;
};

PageSetup page_setup(const SharedBlock& b) {
    PageSetup p;
    // Six lines and ten columns to the inch: a page length of 66 lines gives 11 inches. A length
    // of 0 or less leaves the default height.
    const double lines = 6.0, columns = 10.0;
    if (b.page_length > 0) p.height = b.page_length / lines;
    p.top = std::max(0, static_cast<int>(b.top_margin)) / lines;
    p.bottom = std::max(0, bottom_margin(b)) / lines;
    if (p.top + p.bottom > p.height - 1) {  // settings that leave no room for text: the usual inch
        p.top = p.bottom = 1;
        // Two margins of an inch on at least 3 inches leave one inch for text.
        p.height = std::max(p.height, 3.0);
    }
    // Capped at 8 lines, as many as the model's header and footer tables hold.
    p.header = std::min(std::max(0, header_area(b)), 8) / lines;
    p.footer = std::min(std::max(0, bottom_margin(b)), 8) / lines;
    const int left = std::clamp<int>(b.left_margin, 1, 255);
    const int length = std::clamp<int>(b.line_length, 1, 255);
    // Columns count from 1, so margin 10 is nine columns, 0.9 inch. With length 60 the text takes
    // 6 inches; with half an inch to spare that is 7.4, so the width stays 8.5 and 1.6 is left on
    // the right. Length 120 needs 13.4: the page widens and the right margin is 0.5.
    p.left = (left - 1) / columns;
    const double text = length / columns;
    p.width = std::max(8.5, p.left + text + 0.5);
    p.right = std::max(p.width - p.left - text, 0.25);
    if (p.left < 0.25) p.left = 0.25;
    return p;
}

}  // namespace

// The two entries of a line are its two parities; text in either is enough.
bool ExportDocument::has_headers() const {
    return std::any_of(headers.begin(), headers.end(), [](const auto& h) { return !h[0].empty() || !h[1].empty(); });
}
bool ExportDocument::has_footers() const {
    return std::any_of(footers.begin(), footers.end(), [](const auto& f) { return !f[0].empty() || !f[1].empty(); });
}
bool ExportDocument::odd_even_differ() const {
    const auto differ = [](const std::array<std::array<PageLine, 2>, 8>& t) {
        return std::any_of(t.begin(), t.end(), [](const auto& l) {
            // Only the text is compared, so a difference in style alone does not count.
            return inline_text(l[0].left) != inline_text(l[1].left) || inline_text(l[0].right) != inline_text(l[1].right);
        });
    };
    return differ(headers) || differ(footers);
}

std::string inline_text(const Inlines& content) {
    std::string out;
    for (const Inline& i : content) {
        switch (i.kind) {
            case Inline::Kind::Words:
            case Inline::Kind::PrinterCode:
            // A soft break's text is a blank, or nothing inside a hyphenated word, so divided
            // words come out whole.
            case Inline::Kind::SoftBreak: out += i.text; break;
            case Inline::Kind::FootnoteRef: out += std::to_string(i.number); break;
            case Inline::Kind::PageNumber: out += "#"; break;
            case Inline::Kind::LineBreak: out += "\n"; break;
            case Inline::Kind::IndexMark: break;
        }
    }
    return out;
}

ExportDocument build_export_model(const SharedBlock& b, const FootnoteReader& read_footnotes, CommentLines comments) {
    ExportDocument d;
    std::string name = b.doc_name;
    while (!name.empty() && name.back() == ' ') name.pop_back();
    // Leaves what follows the last separator or drive colon: "C:\TEXT\REPORT.DOC" becomes
    // "REPORT.DOC".
    if (const auto slash = name.find_last_of("/\\:"); slash != std::string::npos) name.erase(0, slash + 1);
    d.title = cp437_to_utf8(name);
    d.author = cp437_to_utf8(b.author);
    while (!d.author.empty() && d.author.back() == ' ') d.author.pop_back();
    d.page = page_setup(b);
    d.first_page_number = b.first_page_number;
    d.main_left_margin = b.left_margin;
    d.main_line_length = b.line_length;

    // Header and footer texts as the print run finds them: the settings,
    // then every "/HD" and "/FT" line of the document.
    PageTables tables;
    load_page_texts(b, tables);
    // A pass of its own, as ModelBuilder skips these commands. The tables are turned into inlines
    // only after it, once all the lines have had their effect.
    for (int i = 1; i <= b.last_line && i < doc_line_count; ++i) {
        const Text& line = b.doc_lines[static_cast<std::size_t>(i)];
        if (classify(line) != LineClass::Command) continue;
        if (has(line, "/HD"))
            header_command(b, line, tables);
        else if (has(line, "/FT"))
            footer_command(b, line, tables);
    }
    for (int k = 1; k <= page_text_lines; ++k)
        for (int parity = 0; parity < 2; ++parity) {
            // The tables count text lines from 1, the model from 0; the parity index is the same
            // in both.
            d.headers[static_cast<std::size_t>(k - 1)][static_cast<std::size_t>(parity)] =
                page_line(b, tables.headers[static_cast<std::size_t>(k)][static_cast<std::size_t>(parity)]);
            d.footers[static_cast<std::size_t>(k - 1)][static_cast<std::size_t>(parity)] =
                page_line(b, tables.footers[static_cast<std::size_t>(k)][static_cast<std::size_t>(parity)]);
        }

    // With no declaration, no reader, or a reader that returns nothing, d.footnotes stays empty
    // and the export goes on.
    if (const auto declaration = find_footnote_declaration(b); declaration && read_footnotes)
        if (const auto raw = read_footnotes(declaration->file_name)) d.footnotes = footnotes_of(b, parse_footnote_file(*raw));

    ModelBuilder(b, d, comments).run();
    d.plain_text = document_as_text(b, KeepCommands::No);
    return d;
}

std::string document_as_text(const SharedBlock& b, KeepCommands keep) {
    std::string out;
    for (int i = 1; i <= b.last_line && i < doc_line_count; ++i) {
        const Text& line = b.doc_lines[static_cast<std::size_t>(i)];
        // Looks at the first byte alone, so with KeepCommands::No every line that begins with "/"
        // is left out, comments included, and so are page breaks.
        const bool marker = !line.empty() && (line[0] == '/' || static_cast<unsigned char>(line[0]) == page_break);
        if (marker && keep == KeepCommands::No) continue;
        // Columns count from 1, so a margin of 10 puts nine blanks before the text.
        const SourceLine s = source_line(b, i);
        // The left margin as blanks; an empty line stays empty.
        if (s.margin > 1 && !s.text.empty()) out.append(static_cast<std::size_t>(s.margin - 1), ' ');
        out += s.text;
        out += '\n';
    }
    return out;
}

}  // namespace tv
