/*
 * Turns plain text or Markdown into the lines, margins and lengths of a document in code page 437,
 * and writes the result to disk. Input is read line by line by Importer, which gathers paragraphs;
 * Markdown syntax first becomes private-use markers in UTF-8 text, Converter then turns that text
 * into document bytes, and wrap and DocumentLines lay the bytes out in a SharedBlock. The inline
 * step has to run before the conversion, since it works on UTF-8 and Converter is what resolves
 * the markers. Replaced characters, footnotes and lines left out are gathered in one ImportReport
 * shared by these classes.
 */
#include "export/import.hpp"

#include <fstream>
#include <iostream>

#include "shared/base/chars.hpp"
#include "shared/base/cp437.hpp"
#include "shared/base/errors.hpp"
#include "shared/base/safe_write.hpp"
#include "shared/base/utf8.hpp"
#include "shared/base/width_table.hpp"
#include "shared/block/document.hpp"
#include "shared/document_file.hpp"

namespace tv {
namespace {

constexpr char paragraph_end = chars::paragraph_mark, reference = chars::footnote_reference, soft_hyphen = chars::soft_hyphen,
               fixed_blank = chars::fixed_blank, cell = chars::cell_separator, page_break = chars::page_break,
               raise_mark = chars::raise_mark, underline_on = chars::underline_on, underline_off = chars::underline_off,
               lower_mark = chars::lower_mark, footnote_start = chars::footnote_start, bold_on = chars::bold_on,
               bold_off = chars::bold_off;
// Caps the memory one line can take when the input has no line ends: a line of 70000 bytes arrives
// as pieces of 65536 and 4464 bytes, and each piece is counted as a line of its own.
constexpr std::size_t longest_line = 64 * 1024;
// Document lines are numbered from 1, so this is also the highest index used in `doc_lines`.
constexpr int most_lines = max_text_lines;
// How many replaced characters are reported one by one; the total keeps counting beyond them.
constexpr std::size_t first_replacements = 5;
// Document bytes inside converted text travel as private-use code points.
constexpr char32_t marker_base = 0xE000;

// One line of the input, at most `longest_line` bytes (a longer line goes
// on as the next piece); false at the end.
bool next_line(std::istream& in, std::string& line) {
    line.clear();
    std::streambuf* sb = in.rdbuf();
    for (;;) {
        const int c = sb->sbumpc();
        // A last line without a line end still counts, while nothing after the last line end does
        // not: "a\nb" and "a\nb\n" both give two lines.
        if (c == std::char_traits<char>::eof()) return !line.empty();
        if (c == '\n') break;
        line += static_cast<char>(c);
        if (line.size() >= longest_line) break;
    }
    // Drops the CR of a CR LF line end. Left in, it would reach Converter as code point 13, which
    // has no byte there and would be replaced, or refused under strict.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
}

// The cast keeps bytes from 128 up positive where char is signed: byte 0x90 must become U+E090,
// while a negative char would give U+DF90, below the marker range that Converter tests.
void marker(std::string& out, char byte) { append_utf8(out, marker_base + static_cast<unsigned char>(byte)); }

// The next code point of UTF-8 text; bytes that are no character read as
// one U+FFFD.
char32_t decode(std::string_view s, std::size_t& k) {
    const Utf8Char c = decode_utf8(s, k);
    k += c.length;
    return c.kind == Utf8Char::Kind::valid ? c.code_point : 0xFFFD;
}

// The stand-in of a character the code page lacks.
std::string stand_in(char32_t cp) {
    // Typographic quotes, dashes, the ellipsis and the bullet get a plain ASCII likeness, the rest
    // a question mark. The result may be longer than one character, but it is never empty, which
    // Converter relies on when it records the first character.
    switch (cp) {
        case 0x2018: case 0x2019: case 0x201A: case 0x201B: case 0x2032: return "'";
        case 0x201C: case 0x201D: case 0x201E: case 0x2033: return "\"";
        case 0x2010: case 0x2011: case 0x2012: case 0x2013: case 0x2014: case 0x2212: return "-";
        case 0x2026: return "...";
        case 0x2022: return "*";
        default: return "?";
    }
}

class Converter {
public:
    Converter(const std::string& source, bool strict, ImportReport& report) : source_(source), strict_(strict), report_(report) {}

    // UTF-8 (with document bytes as markers) as code page 437.
    Text operator()(std::string_view utf8, long line) {
        Text out;
        // Counts characters for the tab stops. Markers leave the loop before it is raised, so a
        // style switch ahead of a tab does not shift the stop.
        std::size_t column = 0;
        for (std::size_t k = 0; k < utf8.size();) {
            const char32_t cp = decode(utf8, k);
            // A marker of a byte no document line carries (its line end,
            // the 254 that ends a line's text) is a stand-in like any other.
            if (const char32_t b = cp - marker_base; cp >= marker_base && b < 256 && b != '\n' && b != 254) {
                out += static_cast<char>(b);
                continue;
            }
            if (cp == '\t') {
                // Fills up to the next multiple of 8 with at least one blank: a tab at column 3
                // gives 5 blanks, one at column 8 gives 8.
                do out += ' ', ++column;
                while (column % 8 != 0);
                continue;
            }
            ++column;
            // These two are taken ahead of the general lookup because the format has its own bytes
            // for them. Code page 437 has the no-break space at 255, which the test further down
            // refuses.
            if (cp == 0xA0) {
                out += fixed_blank;
                continue;
            }
            if (cp == 0xAD) {
                out += soft_hyphen;
                continue;
            }
            const int byte = cp >= 32 && cp < 127 ? static_cast<int>(cp) : cp_from(cp);
            // Bytes below 32 and 127, 254, 255 are markers and separators of the format.
            if (byte >= 32 && byte != 127 && byte != 254 && byte != 255) {
                out += static_cast<char>(byte);
                continue;
            }
            const std::string s = stand_in(cp);
            if (strict_) {
                char code[16];
                std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(cp));
                throw ImportError(source_ + ": line " + std::to_string(line) + ": " + code +
                                  " is not in code page 437 (without --strict it would be replaced by " + s + ")");
            }
            ++report_.replaced;
            if (report_.first.size() < first_replacements) report_.first.push_back(Replacement{cp, s[0], line});
            out += s;
        }
        return out;
    }

private:
    static int cp_from(char32_t cp) { return cp < 32 ? -1 : cp437_from_code_point(cp); }

    const std::string& source_;
    bool strict_;
    ImportReport& report_;
};

// The width of a line as the wrap counts it: the marks of styles, the
// paragraph mark and a reference's mark take none.
int width(const Text& t) {
    int n = 0;
    for (char c : t)
        if (c != paragraph_end && c != raise_mark && c != lower_mark && c != underline_on && c != underline_off && c != bold_on &&
            c != bold_off && c != reference && c != soft_hyphen)
            ++n;
    return n;
}

// A line fits its length when its characters do, or when its print width
// does (proportional text holds more characters than columns).
bool fits(const Text& t, int length) { return width(t) <= length || text_width(t) <= column_width(length); }

// Word wrap to `length` columns; a word longer than the line is cut.
std::vector<Text> wrap(const Text& text, int length) {
    std::vector<Text> lines;
    Text line;
    std::size_t k = 0;
    while (k < text.size()) {
        while (k < text.size() && text[k] == ' ') ++k;
        std::size_t end = text.find(' ', k);
        if (end == Text::npos) end = text.size();
        Text word = text.substr(k, end - k);
        k = end;
        // Reached when just blanks were left at the end of the text.
        if (word.empty()) break;
        // The line begun so far is closed first to keep the order of the text. The word is then
        // cut into pieces one column short of the length: 25 plain letters at length 10 become 9,
        // 9 and 7, and the last piece goes on as an ordinary word that others may follow.
        while (width(word) > length) {
            if (!line.empty()) lines.push_back(line), line.clear();
            std::size_t cut = 0;
            for (int w = 0; cut < word.size() && w < length - 1; ++cut) w += width(Text(1, word[cut]));
            lines.push_back(word.substr(0, cut));
            word.erase(0, cut);
        }
        if (line.empty())
            line = word;
        else if (width(line) + 1 + width(word) <= length)
            line += ' ' + word;
        else
            lines.push_back(line), line = word;
    }
    if (!line.empty() || lines.empty()) lines.push_back(line);
    return lines;
}

// The document being written: lines with their margins, up to the 1083 the format holds.
class DocumentLines {
public:
    explicit DocumentLines(SharedBlock& b) : b_(b) {
        reset_document(b_);
        b_.last_line = 0;
    }
    bool full() const { return b_.last_line >= most_lines; }
    void add(const Text& text, int margin, int length) {
        // A line beyond the limit is counted rather than treated as an error, so callers need not
        // test for room before each call; the count ends up in the report.
        if (full()) {
            ++dropped_;
            return;
        }
        const int i = ++b_.last_line;
        b_.doc_lines[static_cast<std::size_t>(i)] = text;
        b_.attr(i, 0) = static_cast<int16_t>(margin);
        b_.attr(i, 1) = static_cast<int16_t>(length);
        b_.attr(i, 2) = 0;
    }
    // A paragraph at the margins, its last line with the paragraph mark.
    void paragraph(const std::vector<Text>& lines, const std::vector<int>& margins, int fallback_margin, int length) {
        // Line k takes margin k, and the last margin serves the lines after it: margins 15 and 10
        // put four lines at 15, 10, 10 and 10. With no margins given, the fallback is used for
        // each line. An empty `lines` adds nothing, not even the paragraph mark.
        for (std::size_t k = 0; k < lines.size(); ++k)
            add(lines[k] + (k + 1 == lines.size() ? std::string(1, paragraph_end) : ""),
                k < margins.size() ? margins[k] : margins.empty() ? fallback_margin : margins.back(), length);
    }
    // Puts a line ahead of those already written by moving them down one place. In a full document
    // the last line gives way and is counted as dropped.
    void insert_first(const Text& text, int margin, int length) {
        if (full()) ++dropped_;
        const int last = std::min<int>(b_.last_line, most_lines - 1);
        for (int i = last; i >= 1; --i) {
            b_.doc_lines[static_cast<std::size_t>(i + 1)] = b_.doc_lines[static_cast<std::size_t>(i)];
            for (int j = 0; j < 3; ++j) b_.attr(i + 1, j) = b_.attr(i, j);
        }
        b_.last_line = static_cast<int16_t>(last + 1);
        b_.doc_lines[1] = text;
        b_.attr(1, 0) = static_cast<int16_t>(margin);
        b_.attr(1, 1) = static_cast<int16_t>(length);
        b_.attr(1, 2) = 0;
    }
    long dropped() const { return dropped_; }

private:
    SharedBlock& b_;
    long dropped_ = 0;
};

// Markdown inline syntax as text with document markers.
std::string markdown_inlines(std::string_view s) {
    std::string out;
    bool bold = false, underline = false;
    const auto starts = [&](std::size_t k, std::string_view what) { return s.substr(k, what.size()) == what; };
    // A position past the end counts as no letter, so the end of the text is a word edge.
    const auto alnum = [&](std::size_t k) { return k < s.size() && std::isalnum(static_cast<unsigned char>(s[k])); };
    for (std::size_t k = 0; k < s.size();) {
        const char c = s[k];
        // Comes before the other tests so that an escaped sign is taken literally: \* gives a star
        // and switches nothing.
        if (c == '\\' && k + 1 < s.size() && std::ispunct(static_cast<unsigned char>(s[k + 1]))) {
            out += s[k + 1];
            k += 2;
            continue;
        }
        if (c == '&') {
            const auto semi = s.find(';', k);
            // The limit keeps an ordinary ampersand from being paired with a semicolon far along
            // the line. A name that is unknown or a number that cannot be read leaves `cp` at 0,
            // and the ampersand is then copied as text.
            if (semi != std::string_view::npos && semi - k <= 10) {
                const std::string_view name = s.substr(k + 1, semi - k - 1);
                char32_t cp = 0;
                if (name == "amp") cp = '&';
                else if (name == "lt") cp = '<';
                else if (name == "gt") cp = '>';
                else if (name == "quot") cp = '"';
                else if (name == "nbsp") cp = 0xA0;
                else if (name.size() > 1 && name[0] == '#') {
                    // Numeric forms are decimal, or hexadecimal after an x: &#65; and &#x41; both
                    // give A.
                    const bool hex = name[1] == 'x' || name[1] == 'X';
                    try {
                        cp = static_cast<char32_t>(std::stoul(std::string(name.substr(hex ? 2 : 1)), nullptr, hex ? 16 : 10));
                    } catch (const std::exception&) {
                        cp = 0;
                    }
                }
                if (cp != 0) {
                    append_utf8(out, cp);
                    k = semi + 1;
                    continue;
                }
            }
        }
        // Has to be tested before the single sign, or a pair would be read as underline switched
        // on and off again.
        if (starts(k, "**") || starts(k, "__")) {
            marker(out, bold ? bold_off : bold_on);
            bold = !bold;
            k += 2;
            continue;
        }
        // Emphasis becomes underlining. An underscore with a letter or digit on both sides is
        // plain text, so snake_case keeps its own, while those around _word_ switch.
        if (c == '*' || (c == '_' && (!alnum(k + 1) || k == 0 || !alnum(k - 1)))) {
            marker(out, underline ? underline_off : underline_on);
            underline = !underline;
            ++k;
            continue;
        }
        if (c == '<') {
            struct Tag {
                std::string_view tag;
                char byte;
            };
            // Raised and lowered text use one mark for both start and end, while underline and
            // bold have a pair. A byte of 0 means the tag is swallowed without output; a tag not
            // in the table is copied as text.
            static constexpr Tag tags[] = {{"<sup>", raise_mark}, {"</sup>", raise_mark}, {"<sub>", lower_mark}, {"</sub>", lower_mark},
                                           {"<u>", underline_on}, {"</u>", underline_off}, {"<b>", bold_on}, {"</b>", bold_off},
                                           {"<br>", 0}, {"<br/>", 0}, {"<br />", 0}};
            bool taken = false;
            for (const Tag& t : tags)
                if (starts(k, t.tag)) {
                    if (t.byte) marker(out, t.byte);
                    k += t.tag.size();
                    taken = true;
                    break;
                }
            if (taken) continue;
        }
        // Tested before links, which open with the same bracket. A label of one to four digits
        // becomes the reference mark followed by the number; another label falls through to the
        // tests below.
        if (starts(k, "[^")) {
            const auto close = s.find(']', k);
            if (close != std::string_view::npos && close > k + 2) {
                const std::string_view n = s.substr(k + 2, close - k - 2);
                if (n.find_first_not_of("0123456789") == std::string_view::npos && n.size() <= 4) {
                    marker(out, reference);
                    out += n;
                    k = close + 1;
                    continue;
                }
            }
        }
        // Skips the exclamation mark of an image, so that the next round handles the rest as a
        // link and keeps its text.
        if (c == '!' && k + 1 < s.size() && s[k + 1] == '[') {
            ++k;
            continue;
        }
        if (c == '[') {
            // A link: its text is kept, the address left out.
            const auto close = s.find("](", k);
            const auto end = close == std::string_view::npos ? close : s.find(')', close);
            if (end != std::string_view::npos) {
                // The link's text may hold styles of its own, so it is run through the same
                // function: [**a**](b) gives bold on, a, bold off.
                out += markdown_inlines(s.substr(k + 1, close - k - 1));
                k = end + 1;
                continue;
            }
        }
        // Code is copied without looking inside, so stars and underscores in it stay as they are.
        // A backquote without a partner is kept as a character.
        if (c == '`') {
            const auto close = s.find('`', k + 1);
            if (close != std::string_view::npos) {
                out += s.substr(k + 1, close - k - 1);
                k = close + 1;
                continue;
            }
        }
        out += c;
        ++k;
    }
    return out;
}

std::string trim(std::string_view s) {
    const auto a = s.find_first_not_of(" \t");
    if (a == std::string_view::npos) return "";
    const auto b = s.find_last_not_of(" \t");
    return std::string(s.substr(a, b - a + 1));
}

// Reads the input and decides where blocks begin and end. One object serves one import by a single
// call of `text` or `markdown`, as line counter, pending blanks, layout and notes are kept in
// members and not reset. It holds references to the stream, the options, the block and the report,
// which must outlive it.
class Importer {
public:
    Importer(std::istream& in, const std::string& source, const ImportOptions& o, SharedBlock& b, ImportReport& report)
        : in_(in), o_(o), doc_(b), convert_(source, o.strict, report), report_(report) {
        left_ = o.left.value_or(10);
        length_ = o.length.value_or(60);
    }

    // Under ParagraphRule::Line each input line is a paragraph of its own. Otherwise lines are
    // joined with a blank until an empty line, so the line breaks of the source are not kept and
    // the text is wrapped anew. Each empty line stays in the document as an empty line.
    void text() {
        std::string line;
        std::string paragraph;
        long first_line = 0;
        const auto flush = [&] {
            if (paragraph.empty()) return;
            doc_.paragraph(wrap(convert_(paragraph, first_line), length_), {}, left_, length_);
            paragraph.clear();
        };
        while (!doc_.full() && next_line(in_, line)) {
            ++line_no_;
            if (o_.paragraphs == ParagraphRule::Line) {
                one_line(line);
                continue;
            }
            if (trim(line).empty()) {
                flush();
                doc_.add("", left_, length_);
                continue;
            }
            // Remembered because the conversion runs when the paragraph ends; messages then name
            // the line the paragraph began on.
            if (paragraph.empty()) first_line = line_no_;
            paragraph += (paragraph.empty() ? "" : " ") + trim(line);
            // A paragraph longer than the document can hold is written as far as it goes.
            if (paragraph.size() > static_cast<std::size_t>(most_lines) * 256) flush();
        }
        flush();
        count_rest();
    }

    // Takes one line at a time and tests for block types in a fixed order, with the ordinary
    // paragraph as the last case. A branch that starts another block calls `flush` before it adds
    // lines, otherwise the gathered paragraph would land behind them. Footnote texts are held back
    // until the end; with a null `footnotes` they are not written.
    void markdown(SharedBlock* footnotes, const std::string& footnote_name) {
        std::string line;
        bool fence = false;
        while (!doc_.full() && next_line(in_, line)) {
            ++line_no_;
            // Inside a fence nothing but the closing line is interpreted. The lines are stored one
            // for one, without inline syntax, wrapping or a paragraph mark.
            if (fence) {
                if (trim(line).rfind("```", 0) == 0) {
                    fence = false;
                    doc_.add("/PS", left_, length_);
                } else {
                    doc_.add(convert_(line, line_no_), next_margin(0), layout_length());
                }
                continue;
            }
            const std::string t = trim(line);
            // Lines indented by three blanks or a tab go on with the current note. The flag
            // outlives blank lines, so a note can have several paragraphs, and the first
            // unindented text ends it. It is set right after a note is added, so `notes_.back()`
            // exists here.
            if (in_footnote_ && !line.empty() && (line.rfind("   ", 0) == 0 || line[0] == '\t')) {
                notes_.back().second.push_back(t);
                continue;
            }
            if (t.empty()) {
                flush();
                // An empty entry separates the paragraphs of a note; `write_footnotes` turns it
                // into a break.
                if (in_footnote_) notes_.back().second.push_back("");
                ++blanks_;
                continue;
            }
            in_footnote_ = false;
            // The opening and closing signs take 7 characters together. The size test stops
            // "<!-->", where they share dashes, from making the length below wrap around.
            if (t.rfind("<!--", 0) == 0 && t.size() >= 7 && t.ends_with("-->")) {
                flush();
                const std::string inner = trim(std::string_view(t).substr(4, t.size() - 7));
                // Sets the defaults for the whole document, so it counts just at the very top,
                // before blank lines or blocks. Margins or a length given in the options win over
                // it.
                if (inner.rfind("document margins ", 0) == 0 && !started_ && blanks_ == 0) {
                    // Skips "document " (9 characters), so that what is left begins with "margins
                    // " as `layout` expects.
                    layout(inner.substr(9));
                    if (!margins_.empty() && !o_.left) left_ = margins_.front();
                    if (layout_length_ && !o_.length) length_ = layout_length_;
                    clear_layout();
                    continue;
                }
                if (inner.rfind("margins ", 0) == 0) {
                    // Pending blanks are written before the layout is read. The layout then waits
                    // for the next block, since a `flush` with no paragraph gathered returns
                    // before it would clear it.
                    start_block();
                    layout(inner);
                    continue;
                }
                start_block();
                // A comment with no layout in it is kept as a line starting with "/.".
                doc_.add("/." + convert_(" " + inner, line_no_), left_, length_);
                continue;
            }
            if (t.rfind("<div", 0) == 0 && t.find("break-after") != std::string::npos) {
                flush();
                start_block();
                doc_.add(std::string(1, page_break), left_, length_);
                continue;
            }
            if (t.rfind("```", 0) == 0) {
                flush();
                start_block();
                doc_.add("/FJ", left_, length_);
                fence = true;
                continue;
            }
            if (t[0] == '#') {
                const auto text_at = t.find_first_not_of('#');
                // One to six signs followed by a blank make a heading, and the levels are treated
                // alike. "#tag" or seven signs go on as ordinary text.
                if (text_at != std::string::npos && text_at <= 6 && t[text_at] == ' ') {
                    flush();
                    start_block();
                    doc_.add("/CT", left_, length_);
                    std::vector<Text> lines = {convert_(markdown_inlines(trim(std::string_view(t).substr(text_at))), line_no_)};
                    if (!fits(lines[0], layout_length())) lines = wrap(lines[0], layout_length());
                    doc_.paragraph(lines, margins_, left_, layout_length());
                    doc_.add("/TC", left_, length_);
                    clear_layout();
                    continue;
                }
            }
            if (t[0] == '|') {
                flush();
                // Blanks are settled once, before the first row; further rows follow directly.
                if (!in_table_) start_block();
                in_table_ = true;
                if (t.find_first_not_of("|-: ") == std::string::npos) continue;  // the row under the header
                table_row(t);
                continue;
            }
            in_table_ = false;
            if (t.rfind("[^", 0) == 0 && t.find("]:") != std::string::npos) {
                flush();
                emit_blanks();
                const auto close = t.find("]:");
                int n = 0;
                try {
                    n = std::stoi(t.substr(2, close - 2));
                } catch (const std::exception&) {
                    n = 0;
                }
                // Text that looks like a note but has no number above 0 goes on below as an
                // ordinary paragraph.
                if (n > 0) {
                    notes_.push_back({n, {trim(std::string_view(t).substr(close + 2))}});
                    in_footnote_ = true;
                    continue;
                }
            }
            if (paragraph_.empty()) {
                start_block();
                list_item_ = is_list_item(t);
            } else if (is_list_item(t)) {
                flush();
                start_block();
                list_item_ = true;
            }
            paragraph_.push_back(line);
        }
        flush();
        emit_blanks_at_end();
        count_rest();
        if (footnotes && !notes_.empty()) write_footnotes(*footnotes, footnote_name);
    }

private:
    void one_line(const std::string& line) {
        if (trim(line).empty()) {
            doc_.add("", left_, length_);
            return;
        }
        Text t = convert_(line, line_no_);
        int margin = left_;
        // Without a margin in the options the indentation becomes the margin: 4 leading blanks
        // give margin 5 and leave the text. With one given, the blanks stay part of the text.
        if (!o_.left) {
            const auto first = t.find_first_not_of(' ');
            margin = static_cast<int>(std::min<std::size_t>(first, 200)) + 1;
            t.erase(0, std::min<std::size_t>(first, 200));
        }
        while (!t.empty() && t.back() == ' ' && o_.length) t.pop_back();
        // Without a length in the options the line is made as long as its text, at least 60, so it
        // wraps just where the right edge would pass column 255: at margin 5 the length is at most
        // 251.
        int length = o_.length ? *o_.length : std::max(60, width(t));
        length = std::min(length, 255 - margin + 1);
        std::vector<Text> lines = width(t) > length ? wrap(t, length) : std::vector<Text>{t};
        doc_.paragraph(lines, {}, margin, length);
    }

    // A bullet or a number such as "12." or "3)" must be followed by a blank, so "-5" and "3.14"
    // are not items.
    static bool is_list_item(const std::string& t) {
        if (t.size() > 1 && (t[0] == '-' || t[0] == '*' || t[0] == '+') && t[1] == ' ') return true;
        std::size_t d = 0;
        while (d < t.size() && std::isdigit(static_cast<unsigned char>(t[d]))) ++d;
        return d > 0 && d + 1 < t.size() && (t[d] == '.' || t[d] == ')') && t[d + 1] == ' ';
    }

    // Blank lines before a block: one separates blocks, each more is an empty line.
    void start_block() {
        // Before the first block no separator is taken off: three blank lines give three empty
        // lines at the top but two further down. With none pending the result is -1 and the loop
        // does not run.
        const int empty = started_ ? blanks_ - 1 : blanks_;
        for (int k = 0; k < empty; ++k) doc_.add("", left_, length_);
        blanks_ = 0;
        started_ = true;
    }
    void emit_blanks() { start_block(); }
    void emit_blanks_at_end() {
        if (!started_) return;
        for (int k = 0; k < blanks_ - 1; ++k) doc_.add("", left_, length_);
        blanks_ = 0;
    }

    // "<!-- margins 15 [15 ...] length 40 -->": the margins of the next block's lines.
    void layout(const std::string& inner) {
        clear_layout();
        std::size_t k = std::string("margins ").size();
        const auto at = inner.find(" length ");
        const std::string numbers = inner.substr(k, at == std::string::npos ? std::string::npos : at - k);
        std::size_t p = 0;
        while (p < numbers.size()) {
            try {
                std::size_t used = 0;
                const int m = std::stoi(numbers.substr(p), &used);
                if (m >= 1 && m <= 255) margins_.push_back(m);
                p += used;
            } catch (const std::exception&) {
                break;
            }
            while (p < numbers.size() && numbers[p] == ' ') ++p;
        }
        if (at != std::string::npos) {
            try {
                const int l = std::stoi(inner.substr(at + 8));
                if (l >= 1 && l <= 255) layout_length_ = l;
            } catch (const std::exception&) {
            }
        }
    }
    void clear_layout() {
        margins_.clear();
        layout_length_ = 0;
    }
    // A length of 0 stands for no layout of its own.
    int layout_length() const { return layout_length_ ? layout_length_ : length_; }
    int next_margin(std::size_t k) const { return k < margins_.size() ? margins_[k] : margins_.empty() ? left_ : margins_.back(); }

    void table_row(const std::string& t) {
        std::vector<std::string> cells;
        std::string current;
        // Starts at 1 to pass the opening bar. An escaped bar does not end the cell and keeps its
        // backslash, which `markdown_inlines` removes later: "| a\|b | c |" gives the cells a|b
        // and c.
        for (std::size_t k = 1; k < t.size(); ++k) {
            if (t[k] == '\\' && k + 1 < t.size() && t[k + 1] == '|') {
                current += "\\|";
                ++k;
            } else if (t[k] == '|') {
                cells.push_back(trim(current));
                current.clear();
            } else {
                current += t[k];
            }
        }
        // A row without a closing bar still has its last cell here; after a closing bar nothing is
        // left.
        if (!trim(current).empty()) cells.push_back(trim(current));
        Text row;
        for (std::size_t k = 0; k < cells.size(); ++k) {
            if (k) row += cell;
            row += convert_(markdown_inlines(cells[k]), line_no_);
        }
        doc_.add(row, next_margin(0), layout_length());
    }

    // The paragraph gathered so far: its lines as they stand when they all
    // fit, else re-wrapped whole.
    void flush() {
        if (paragraph_.empty()) return;
        std::vector<Text> lines;
        bool all_fit = true;
        // List items are set in by 3 columns, so they have 3 fewer; with the margin raised by the
        // same amount below, the right edge stays where it was.
        const int length = layout_length() - (list_item_ ? 3 : 0);
        for (const std::string& l : paragraph_) {
            std::string md = l;
            const auto first = md.find_first_not_of(' ');
            md.erase(0, first == std::string::npos ? md.size() : first);
            if (md.ends_with("\\")) md.pop_back();  // a hard line break
            while (md.ends_with(" ")) md.pop_back();
            Text t = convert_(markdown_inlines(md), line_no_);
            all_fit = all_fit && fits(t, length);
            lines.push_back(t);
        }
        if (!all_fit) {
            Text all;
            for (const Text& l : lines) all += (all.empty() ? "" : " ") + l;
            lines = wrap(all, length);
        }
        std::vector<int> margins = margins_;
        if (list_item_)
            for (int& m : margins.empty() ? (margins = {left_}) : margins) m += 3;
        // Margins belong to lines as the source had them. After a re-wrap the lines no longer
        // correspond, so the first margin is used for the whole paragraph: 15 and 10 become 15
        // throughout.
        doc_.paragraph(lines, all_fit ? margins : std::vector<int>(margins.empty() ? 0 : 1, margins.empty() ? 0 : margins.front()),
                       list_item_ ? left_ + 3 : left_, length);
        paragraph_.clear();
        list_item_ = false;
        // A layout applies to one paragraph; kept, it would spill over to the next.
        clear_layout();
    }

    // Fills the second block with the notes and refers to it by name from a new first line of the
    // main document. It runs last, as the notes may stand anywhere in the input. Notes are set in
    // by 2 columns on each side, hence margin + 2 and length - 4.
    void write_footnotes(SharedBlock& f, const std::string& name) {
        DocumentLines lines(f);
        lines.add("Footnotes", left_ + 2, length_ - 4);
        for (const auto& [n, texts] : notes_) {
            // Lines of a note are joined with blanks and its paragraphs with line ends: "See",
            // "page 4", "", "More" becomes "See page 4", a line end, "More". The first paragraph
            // carries the start mark and the number, later ones do not.
            std::string all;
            bool first = true;
            for (const std::string& t : texts) {
                if (t.empty()) {
                    all += '\n';
                    continue;
                }
                all += (all.empty() || all.back() == '\n' ? "" : " ") + t;
            }
            std::size_t from = 0;
            while (from <= all.size()) {
                const auto end = all.find('\n', from);
                const std::string piece = all.substr(from, end == std::string::npos ? std::string::npos : end - from);
                // One past the size ends the loop after the last piece.
                from = end == std::string::npos ? all.size() + 1 : end + 1;
                if (trim(piece).empty()) continue;
                Text text = convert_(markdown_inlines(piece), line_no_);
                if (first) text = std::string(1, footnote_start) + std::to_string(n) + " " + text;
                first = false;
                lines.paragraph(wrap(text, length_ - 4), {}, left_ + 2, length_ - 4);
            }
        }
        report_.footnotes = static_cast<int>(notes_.size());
        doc_.insert_first("/FOOTNOTE [" + name + "]" + std::string(1, paragraph_end), left_, length_);
    }

    void count_rest() {
        std::string line;
        // Adds at most one for unread input, so the figure tells that something was left out, not
        // how much: 200 unread lines count as 1.
        long rest = doc_.dropped();
        // The input beyond a full document is not read on: one more line says it is there.
        if (doc_.full() && next_line(in_, line)) ++rest;
        report_.truncated_lines = rest;
    }

    std::istream& in_;
    const ImportOptions& o_;
    DocumentLines doc_;
    Converter convert_;
    ImportReport& report_;
    int left_ = 10, length_ = 60;
    long line_no_ = 0;
    int blanks_ = 0;
    bool started_ = false, in_table_ = false, in_footnote_ = false, list_item_ = false;
    std::vector<int> margins_;
    int layout_length_ = 0;
    std::vector<std::string> paragraph_;
    std::vector<std::pair<int, std::vector<std::string>>> notes_;
};

}  // namespace

std::string replacement_summary(const ImportReport& r) {
    bool all_question = true;
    for (const Replacement& x : r.first) all_question = all_question && x.stand_in == '?';
    std::string s = std::to_string(r.replaced) + (r.replaced == 1 ? " character" : " characters") +
                    " not in code page 437 replaced by " + (all_question ? "?" : "stand-ins") + ":";
    for (std::size_t k = 0; k < r.first.size(); ++k) {
        char code[16];
        std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(r.first[k].code_point));
        s += std::string(k ? "," : "") + " " + code + (all_question ? "" : std::string(" by ") + r.first[k].stand_in) + " line " +
             std::to_string(r.first[k].line);
    }
    // More were replaced than recorded, so the list is marked as going on.
    if (r.replaced > static_cast<long>(r.first.size())) s += ", ...";
    return s;
}

// Converts a stream into `b`, whose former content is cleared, and writes no file itself.
// `footnotes` is filled just for Markdown that has notes; `footnote_name` is the name the document
// will refer to it by. Under strict, ImportError leaves from here with `b` partly filled.
ImportReport import_stream(std::istream& in, const std::string& source, const ImportOptions& o, SharedBlock& b,
                           SharedBlock* footnotes, const std::string& footnote_name) {
    ImportReport report;
    Importer importer(in, source, o, b, report);
    if (o.markdown)
        importer.markdown(footnotes, footnote_name);
    else
        importer.text();
    if (b.last_line < 1) {  // an empty input gives the fresh document's one empty line
        b.last_line = 1;
        // The fallbacks 10 and 60 repeat those of Importer's constructor; change them together.
        b.attr(1, 0) = static_cast<int16_t>(o.left.value_or(10));
        b.attr(1, 1) = static_cast<int16_t>(o.length.value_or(60));
    }
    return report;
}

// Both documents are built and the main one formatted before anything is written. The notes file
// goes out first and the main document is committed last, so a document that refers to notes is
// not put in place when writing them failed. An input named "-" is standard input.
ImportReport import_file(const std::string& in, const std::filesystem::path& out, const ImportOptions& o) {
    // The document's writer first: a target that cannot be written is
    // refused before any of the input is read.
    SafeFileWriter writer = [&] {
        try {
            return SafeFileWriter(out);
        } catch (const RunError& e) {
            throw ImportError("--doc " + refusal_words(e));
        }
    }();
    std::ifstream file;
    std::istream* input = &std::cin;
    if (in != "-") {
        std::error_code ec;
        // On some platforms a folder opens like a file and fails later on reading, so it is
        // refused by name here. The error code form does not throw; a path that does not exist
        // falls through to the open below.
        if (std::filesystem::is_directory(in, ec)) throw ImportError(in + ": is a folder");
        file.open(in, std::ios::binary);
        if (!file) throw ImportError(in + ": cannot be read: " + std::strerror(errno));
        input = &file;
    }
    // Used both in the document's first line and as the file name beside it, so the two must
    // agree: report.doc gets report.FTN.
    const std::string footnote_name = out.stem().string() + ".FTN";
    auto b = std::make_unique<SharedBlock>();
    auto f = std::make_unique<SharedBlock>();
    ImportReport report = import_stream(*input, in, o, *b, f.get(), footnote_name);
    if (file.is_open() && file.bad()) throw ImportError(in + ": cannot be read");
    b->blank_string = " ";
    b->doc_name = out.filename().string();
    const std::string bytes = format_document(*b, out.string());
    if (report.footnotes > 0) {
        f->blank_string = " ";
        write_file_safely(out.parent_path() / footnote_name, format_document(*f, footnote_name));
    }
    writer.write(bytes);
    writer.commit();
    return report;
}

}  // namespace tv
