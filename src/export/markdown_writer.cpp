// Markdown (CommonMark with footnotes and pipe tables). Each document line of
// a paragraph is one source line, so readers reflow the paragraph while the
// import gets the lines back; an empty document line is one more blank line
// between blocks. Markdown has no underline: underlined text is emphasis
// (*text*), bold is strong emphasis, raised and lowered text <sup> and <sub>.
// A centred line alone is a heading. Margins other than the document's own
// go in an HTML comment before the paragraph ("<!-- margins 15 length 40 -->"),
// which readers do not show.
#include "export/writers.hpp"

namespace tv {
namespace {

// Characters that would start Markdown syntax are escaped with "\".
void escaped(std::string& out, std::string_view text, bool in_table) {
    for (char c : text) {
        switch (c) {
            case '\\': case '`': case '*': case '_': case '[': case ']': case '<': case '>': case '#': case '!':
            case '~': case '&':
                out += '\\';
                break;
            case '|':
                if (in_table) out += '\\';
                break;
            default: break;
        }
        out += c;
    }
}

// Emphasis markers may not stand next to a blank inside them: blanks at
// the ends of a styled run go outside it.
struct Run {
    CharStyle style;
    std::string text;  // already in Markdown
};

std::string open_marks(const CharStyle& s) {
    std::string m;
    if (s.bold) m += "**";
    if (s.underline) m += "*";
    if (s.raised) m += "<sup>";
    if (s.lowered) m += "<sub>";
    return m;
}
std::string close_marks(const CharStyle& s) {
    std::string m;
    if (s.lowered) m += "</sub>";
    if (s.raised) m += "</sup>";
    if (s.underline) m += "*";
    if (s.bold) m += "**";
    return m;
}

// One line of inlines as Markdown (a line has no line breaks inside).
std::string line_markdown(const Inlines& content, bool in_table) {
    std::vector<Run> runs;
    const auto add = [&](const CharStyle& s, const std::string& md) {
        if (!runs.empty() && runs.back().style == s)
            runs.back().text += md;
        else
            runs.push_back(Run{s, md});
    };
    for (const Inline& i : content) {
        std::string md;
        switch (i.kind) {
            case Inline::Kind::Words: escaped(md, i.text, in_table); break;
            case Inline::Kind::PrinterCode:
                // The code's glyph, as the plain text shows it (control characters have none).
                if (i.number >= 32) escaped(md, i.text, in_table);
                break;
            case Inline::Kind::FootnoteRef: md = "[^" + std::to_string(i.number) + "]"; break;
            case Inline::Kind::PageNumber: md = "#"; break;
            case Inline::Kind::IndexMark:
            case Inline::Kind::LineBreak:
            case Inline::Kind::SoftBreak: break;
        }
        add(i.style, md);
    }
    std::string out;
    for (const Run& r : runs) {
        if (r.style == CharStyle{}) {
            out += r.text;
            continue;
        }
        const auto first = r.text.find_first_not_of(' ');
        if (first == std::string::npos) {
            out += r.text;
            continue;
        }
        const auto last = r.text.find_last_not_of(' ');
        out += r.text.substr(0, first) + open_marks(r.style) + r.text.substr(first, last - first + 1) + close_marks(r.style) +
               r.text.substr(last + 1);
    }
    return out;
}

// Leading and trailing blanks of a source line would be lost: they are
// written as character references.
std::string kept_blanks(const std::string& line) {
    const auto first = line.find_first_not_of(' ');
    if (first == std::string::npos) return "";
    const auto last = line.find_last_not_of(' ');
    std::string out;
    for (std::size_t k = 0; k < first; ++k) out += "&#32;";
    out += line.substr(first, last - first + 1);
    for (std::size_t k = last + 1; k < line.size(); ++k) out += "&#32;";
    return out;
}

// A line that would read as another block (a list item, a thematic break,
// a numbered item) gets its first character escaped.
std::string guarded_start(const std::string& line) {
    if (line.empty()) return line;
    const char c = line[0];
    if ((c == '-' || c == '+' || c == '=') ) return "\\" + line;
    std::size_t digits = 0;
    while (digits < line.size() && line[digits] >= '0' && line[digits] <= '9') ++digits;
    if (digits > 0 && digits < line.size() && (line[digits] == '.' || line[digits] == ')'))
        return line.substr(0, digits) + "\\" + line.substr(digits);
    return line;
}

// The paragraph's content split where its document lines end.
std::vector<Inlines> split_lines(const Paragraph& p) {
    std::vector<Inlines> lines(1);
    for (const Inline& i : p.content) {
        if (i.kind == Inline::Kind::LineBreak || i.kind == Inline::Kind::SoftBreak)
            lines.emplace_back();
        else
            lines.back().push_back(i);
    }
    return lines;
}

class MarkdownWriter {
public:
    MarkdownWriter(const ExportDocument& d, std::ostream& out) : d_(d), out_(out) {}

    void write() {
        // Margins other than a fresh document's are said once at the top.
        if (d_.main_left_margin != 10 || d_.main_line_length != 60)
            out_ << "<!-- document margins " << d_.main_left_margin << " length " << d_.main_line_length << " -->\n";
        for (const Block& b : d_.blocks) block(b);
        // Empty lines at the end are blank lines after the last block.
        out_ << "\n";
        for (; blank_lines_ > 0; --blank_lines_) out_ << "\n";
        footnotes();
    }

private:
    // Blocks are separated by one blank line; each empty document line adds one.
    void separate() {
        if (started_) out_ << "\n";
        for (; blank_lines_ > 0; --blank_lines_) out_ << "\n";
        started_ = true;
    }

    void layout_comment(const Paragraph& p, const std::vector<SourceLine>& lines) {
        bool same = p.line_length == d_.main_line_length;
        for (const SourceLine& l : lines) same = same && l.margin == d_.main_left_margin;
        if (same) return;
        out_ << "<!-- margins";
        int previous = -1000;
        bool all_same = true;
        for (const SourceLine& l : lines) all_same = all_same && (previous == -1000 || l.margin == previous), previous = l.margin;
        if (all_same && !lines.empty())
            out_ << ' ' << lines.front().margin;
        else
            for (const SourceLine& l : lines) out_ << ' ' << l.margin;
        out_ << " length " << p.line_length << " -->\n";
    }

    void block(const Block& b) {
        switch (b.kind) {
            case Block::Kind::Comment: {
                std::string c = b.comment;
                for (std::size_t at; (at = c.find("--")) != std::string::npos;) c.replace(at, 2, "- -");
                separate();
                out_ << "<!-- " << c << " -->\n";
                return;
            }
            case Block::Kind::PageBreak:
                separate();
                out_ << "<div style=\"break-after: page\"></div>\n";
                return;
            case Block::Kind::Table: {
                separate();
                std::vector<SourceLine> lines;
                for (const TableRow& r : b.rows) lines.push_back(r.line);
                layout_comment(b.paragraph, lines);
                std::size_t columns = 0;
                for (const TableRow& r : b.rows) columns = std::max(columns, r.cells.size());
                bool first = true;
                for (const TableRow& r : b.rows) {
                    out_ << '|';
                    for (std::size_t c = 0; c < columns; ++c) {
                        const std::string cell = c < r.cells.size() ? line_markdown(r.cells[c], true) : "";
                        out_ << ' ' << cell << " |";
                    }
                    out_ << "\n";
                    if (first) {
                        out_ << '|';
                        for (std::size_t c = 0; c < columns; ++c) out_ << " --- |";
                        out_ << "\n";
                    }
                    first = false;
                }
                return;
            }
            case Block::Kind::Paragraph: break;
        }
        const Paragraph& p = b.paragraph;
        if (p.content.empty()) {
            ++blank_lines_;
            return;
        }
        separate();
        layout_comment(p, p.lines);
        const std::vector<Inlines> lines = split_lines(p);
        const bool heading = p.align == Align::Centre && p.lines.size() == 1 && !p.fixed_pitch;
        for (std::size_t k = 0; k < lines.size(); ++k) {
            std::string md = line_markdown(lines[k], false);
            // Blanks after the text of the document line, as the plain text shows them.
            if (k < p.lines.size() && !md.empty()) {
                const std::string& t = p.lines[k].text;
                const auto last = t.find_last_not_of(' ');
                md.append(last == std::string::npos ? 0 : t.size() - last - 1, ' ');
            }
            md = guarded_start(kept_blanks(md));
            if (heading) md = "# " + md;
            // Fixed pitch keeps its lines for the readers too: a hard break.
            if (p.fixed_pitch && k + 1 < lines.size() && !md.empty()) md += "\\";
            out_ << md << "\n";
        }
    }

    void footnotes() {
        for (const auto& [n, paragraphs] : d_.footnotes) {
            out_ << "[^" << n << "]:";
            for (std::size_t k = 0; k < paragraphs.size(); ++k) {
                if (k) out_ << "\n\n   ";
                out_ << ' ' << line_markdown(paragraphs[k], false);
            }
            out_ << "\n";
        }
    }

    const ExportDocument& d_;
    std::ostream& out_;
    bool started_ = false;
    int blank_lines_ = 0;
};

}  // namespace

void write_markdown(const ExportDocument& doc, std::ostream& out) { MarkdownWriter(doc, out).write(); }

}  // namespace tv
