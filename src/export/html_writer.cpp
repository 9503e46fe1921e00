// HTML: one self-contained page. Print CSS gives the page size and margins
// and puts the headers and footers in the page-margin boxes (with the page
// number as the page counter); on screen the first page's header and footer
// stand above and below the text. Footnotes are endnotes with links both ways.
#include <cstdio>
#include <sstream>

#include "export/writers.hpp"

namespace tv {

// The single quote is left as it is, so attribute values filled with this text must stand in
// double quotes, as they do throughout this writer.
std::string xml_escaped(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default: out += c;
        }
    }
    return out;
}

// Four significant digits without trailing zeros: 8.5 gives 8.5in, 11 gives 11in and 8.2677 gives
// 8.268in.
std::string inches(double value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.4g", value);
    return std::string(buffer) + "in";
}

namespace {

// A CSS string: quotes and backslashes escaped, line ends as \A.
std::string css_string(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        if (c == '\n') {
            // The space ends the CSS escape and is swallowed with it. Without it a following
            // character such as B or 4 would be read as another hex digit of the code.
            out += "\\A ";
            continue;
        }
        out += c;
    }
    return out + "\"";
}

// The content of a page-margin box: texts and the page counter.
std::string css_content(const Inlines& content) {
    std::string out, text;
    // Closes the text gathered so far as one CSS string. It runs before each page counter and at
    // the end, so Page, a page number and a further text become string, counter(page), string,
    // parted by spaces.
    const auto flush = [&] {
        if (text.empty()) return;
        out += (out.empty() ? "" : " ") + css_string(text);
        text.clear();
    };
    for (const Inline& i : content) {
        if (i.kind == Inline::Kind::PageNumber) {
            flush();
            // The counter must stand outside the quotes, or the browser would print the words
            // instead of the number.
            out += (out.empty() ? "" : " ") + std::string("counter(page)");
        } else if (i.kind != Inline::Kind::IndexMark) {
            // Index marks are skipped, since generated content has no place for an invisible
            // entry; all else is gathered as text, and bold or underline is lost here.
            text += inline_text({i});
        }
    }
    flush();
    return out;
}

class HtmlWriter {
public:
    HtmlWriter(const ExportDocument& d, std::ostream& out) : d_(d), out_(out) {}

    // The notes come after the blocks because footnotes() prints just those that inlines() has
    // counted in references_. Columns still open at the end are closed before the main element, to
    // keep the nesting right.
    void write() {
        out_ << "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>" << xml_escaped(d_.title)
             << "</title>\n";
        if (!d_.author.empty()) out_ << "<meta name=\"author\" content=\"" << xml_escaped(d_.author) << "\">\n";
        style();
        out_ << "</head>\n<body>\n";
        page_lines(d_.headers, "page-header");
        out_ << "<main>\n";
        for (std::size_t k = 0; k < d_.blocks.size(); ++k) block(k);
        close_columns();
        out_ << "</main>\n";
        footnotes();
        page_lines(d_.footers, "page-footer");
        out_ << "</body>\n</html>\n";
    }

private:
    void style() {
        const PageSetup& p = d_.page;
        out_ << "<style>\n@page { size: " << inches(p.width) << ' ' << inches(p.height) << "; margin: " << inches(p.top)
             << ' ' << inches(p.right) << ' ' << inches(p.bottom) << ' ' << inches(p.left) << "; }\n";
        if (d_.first_page_number != 1)
            out_ << "@page :first { counter-reset: page " << d_.first_page_number << "; }\n";
        margin_boxes(":right", 1);
        if (d_.odd_even_differ()) margin_boxes(":left", 0);
        // The body is as wide as the main text line, so 65 tenths give 6.5in on screen. The print
        // rules at the end undo this width and hide the screen header, footer and break line, as
        // paper gets its margins and page-margin boxes from the page rules.
        out_ << "html { background: #fff; color: #000; }\n"
                "body { font: 12pt/1.25 \"DejaVu Serif\", Georgia, serif; width: "
             << inches(d_.main_line_length / 10.0)
             << "; margin: 0.6in auto; }\n"
                "p { margin: 0; text-align: justify; hyphens: manual; }\n"
                "p.centre, h1 { text-align: center; } p.right { text-align: right; } p.left { text-align: left; }\n"
                "h1 { font-size: inherit; font-weight: normal; margin: 0; }\n"
                ".fixed { font-family: \"DejaVu Sans Mono\", monospace; font-size: 12pt; white-space: pre-wrap; text-align: left; }\n"
                ".keep { break-inside: avoid; }\n"
                ".page-break { break-after: page; border-top: 1px dashed #aaa; margin: 0.5em 0; }\n"
                "table { border-collapse: collapse; margin: 0.3em 0; }\n"
                "td { border: 1px solid #888; padding: 0.1em 0.4em; vertical-align: top; }\n"
                ".code { border: 1px dotted #888; font-family: monospace; font-size: 80%; }\n"
                ".page-header, .page-footer { color: #444; font-size: 10pt; display: flex; justify-content: space-between; }\n"
                ".page-header { border-bottom: 1px solid #ccc; margin-bottom: 1em; }\n"
                ".page-footer { border-top: 1px solid #ccc; margin-top: 1em; }\n"
                ".footnotes { font-size: 10pt; }\n"
                "@media print {\n"
                "  body { width: auto; margin: 0; }\n"
                "  .page-header, .page-footer { display: none; }\n"
                "  .page-break { border: 0; margin: 0; }\n"
                "}\n</style>\n";
    }

    // Headers and footers of odd (`parity` 1) or even pages in the margin boxes.
    void margin_boxes(const char* pages, std::size_t parity) {
        const auto boxes = [&](const std::array<std::array<PageLine, 2>, 8>& lines, const char* where) {
            Inlines left, right;
            bool any = false;
            // Joins the lines of one parity with a break between each two, on both sides alike.
            // Empty lines in front or between keep their break, so later text stays on its own
            // line.
            for (const auto& l : lines) {
                const PageLine& p = l[parity];
                if (any) {
                    Inline br;
                    br.kind = Inline::Kind::LineBreak;
                    left.push_back(br);
                    right.push_back(br);
                }
                any = true;
                left.insert(left.end(), p.left.begin(), p.left.end());
                right.insert(right.end(), p.right.begin(), p.right.end());
            }
            // Trailing empty lines are no part of the box.
            const auto trim = [](Inlines& v) {
                while (!v.empty() && v.back().kind == Inline::Kind::LineBreak) v.pop_back();
            };
            trim(left);
            trim(right);
            // A side without content gets no rule. The header boxes are aligned to the bottom and
            // the footer boxes to the top of their margins, which puts both next to the text.
            const std::string l = css_content(left), r = css_content(right);
            if (!l.empty())
                out_ << "  @" << where << "-left { content: " << l << "; white-space: pre; font-size: 10pt; vertical-align: "
                     << (where[0] == 't' ? "bottom" : "top") << "; }\n";
            if (!r.empty())
                out_ << "  @" << where << "-right { content: " << r << "; white-space: pre; font-size: 10pt; vertical-align: "
                     << (where[0] == 't' ? "bottom" : "top") << "; }\n";
        };
        // Margin boxes are valid only inside a page rule, so both calls have to stand between
        // these braces.
        out_ << "@page " << pages << " {\n";
        boxes(d_.headers, "top");
        boxes(d_.footers, "bottom");
        out_ << "}\n";
    }

    // The first (odd) page's header or footer for the screen.
    void page_lines(const std::array<std::array<PageLine, 2>, 8>& lines, const char* cls) {
        for (const auto& l : lines) {
            // Index 1 is the odd side. A screen has no pages, so a page number in these lines is
            // printed as the document's first one.
            const PageLine& p = l[1];
            if (p.empty()) continue;
            out_ << "<div class=\"" << cls << "\"><span>";
            inlines(p.left, d_.first_page_number);
            out_ << "</span> <span>";
            inlines(p.right, d_.first_page_number);
            out_ << "</span></div>\n";
        }
    }

    void open_columns(const Paragraph& p) {
        // A run of paragraphs with the same columns and gap shares one container; a change in
        // either closes it. For a single column nothing is opened and columns_ stays 0, so
        // close_columns() then writes nothing.
        if (p.columns == columns_ && p.column_gap == gap_) return;
        close_columns();
        if (p.columns > 1) {
            out_ << "<div class=\"columns\" style=\"column-count: " << p.columns << "; column-gap: " << inches(p.column_gap / 10.0)
                 << ";\">\n";
            columns_ = p.columns;
            gap_ = p.column_gap;
        }
    }
    void close_columns() {
        if (columns_ > 1) out_ << "</div>\n";
        columns_ = 0;
        gap_ = 0;
    }

    std::string paragraph_style(const Paragraph& p) const {
        std::string style;
        // Only the difference from the main margin counts, as the body already has the main width:
        // a left margin of 15 against 10 gives 0.5in, and a smaller one gives a negative margin.
        const double indent = (p.left_margin - d_.main_left_margin) / 10.0;
        const double right = ((d_.main_left_margin + d_.main_line_length) - (p.left_margin + p.line_length)) / 10.0;
        if (indent != 0) style += "margin-left: " + inches(indent) + ";";
        // Negative values let a long line run past the main right edge; from 3 inches on the
        // margin is left out, the same limit as in the DOCX writer.
        if (right != 0 && right > -3) style += " margin-right: " + inches(right) + ";";
        // Scales the 1.25 line height of the body. Spacing 2 gives 2.500000, cut to the four
        // characters 2.50.
        if (p.spacing > 1) style += " line-height: " + std::to_string(p.spacing * 1.25).substr(0, 4) + ";";
        return style.empty() ? "" : " style=\"" + style + "\"";
    }

    // Justified text gets no alignment class because the stylesheet justifies every p. The names
    // must match the selectors in style().
    std::string paragraph_class(const Paragraph& p) const {
        std::string cls;
        const auto add = [&](const char* c) { cls += (cls.empty() ? "" : " ") + std::string(c); };
        if (p.align == Align::Centre) add("centre");
        if (p.align == Align::Right) add("right");
        if (p.align == Align::Left) add("left");
        if (p.fixed_pitch) add("fixed");
        if (p.keep_together) add("keep");
        return cls.empty() ? "" : " class=\"" + cls + "\"";
    }

    void block(std::size_t k) {
        const Block& b = d_.blocks[k];
        switch (b.kind) {
            case Block::Kind::Comment: {
                std::string c = b.comment;
                // Text such as --> would close the HTML comment early, so pairs of hyphens are
                // split until none is left. Three hyphens need two passes: first a hyphen, a space
                // and two hyphens, then all three apart.
                for (std::size_t at; (at = c.find("--")) != std::string::npos;) c.replace(at, 2, "- -");
                out_ << "<!-- " << c << " -->\n";
                return;
            }
            // Columns are closed first so that the break stands between containers and not inside
            // one; the next paragraph opens them again if it needs them.
            case Block::Kind::PageBreak: close_columns(); out_ << "<div class=\"page-break\"></div>\n"; return;
            case Block::Kind::Table: {
                open_columns(b.paragraph);
                out_ << "<table" << paragraph_style(b.paragraph) << ">\n";
                for (const TableRow& r : b.rows) {
                    out_ << "<tr>";
                    for (const Inlines& c : r.cells) {
                        out_ << "<td>";
                        inlines(c, 0);
                        out_ << "</td>";
                    }
                    out_ << "</tr>\n";
                }
                out_ << "</table>\n";
                return;
            }
            case Block::Kind::Paragraph: break;
        }
        const Paragraph& p = b.paragraph;
        open_columns(p);
        if (p.content.empty()) {
            // An empty p has no height, so the br keeps the blank line visible.
            out_ << "<p" << paragraph_class(p) << "><br></p>\n";
            return;
        }
        // A centred line alone is a title.
        const bool heading = p.align == Align::Centre && p.lines.size() == 1 && !p.fixed_pitch;
        // The stylesheet centres h1 and gives it the size and weight of normal text, so a title
        // looks like a centred paragraph and needs no class.
        const char* tag = heading ? "h1" : "p";
        out_ << '<' << tag << (heading ? "" : paragraph_class(p)) << paragraph_style(p) << '>';
        inlines(p.content, 0);
        out_ << "</" << tag << ">\n";
    }

    void inlines(const Inlines& content, int page) {
        for (const Inline& i : content) {
            // Opening tags are appended and closing tags put in front, so they nest: bold with
            // underline opens b then u, and closes u then b.
            std::string open, close;
            if (i.style.bold) open += "<b>", close = "</b>" + close;
            if (i.style.underline) open += "<u>", close = "</u>" + close;
            if (i.style.raised) open += "<sup>", close = "</sup>" + close;
            if (i.style.lowered) open += "<sub>", close = "</sub>" + close;
            out_ << open;
            switch (i.kind) {
                case Inline::Kind::Words:
                case Inline::Kind::SoftBreak: out_ << xml_escaped(i.text); break;
                case Inline::Kind::LineBreak: out_ << "<br>"; break;
                case Inline::Kind::PageNumber: out_ << page; break;
                case Inline::Kind::PrinterCode:
                    out_ << "<span class=\"code\" title=\"" << xml_escaped(i.name) << "\">" << xml_escaped(i.text) << "</span>";
                    break;
                case Inline::Kind::IndexMark:
                    out_ << "<span class=\"index-entry\" data-entry=\"" << xml_escaped(i.text) << "\"></span>";
                    break;
                case Inline::Kind::FootnoteRef: {
                    const int n = i.number;
                    // Ids must be unique in the page, so repeated references get a suffix: the
                    // first to note 3 is fnref3, the second fnref3-2. The back link in the note
                    // leads to the first.
                    const int seen = ++references_[n];
                    const std::string id = "fnref" + std::to_string(n) + (seen > 1 ? "-" + std::to_string(seen) : "");
                    out_ << "<a href=\"#fn" << n << "\" class=\"footnote-ref\" id=\"" << id
                         << "\" role=\"doc-noteref\"><sup>" << n << "</sup></a>";
                    break;
                }
            }
            out_ << close;
        }
    }

    void footnotes() {
        bool any = false;
        for (const auto& [n, paragraphs] : d_.footnotes) {
            // Notes that no reference leads to are left out. The section is opened at the first
            // note that is printed, so a document without any gets no empty list.
            if (!references_.count(n)) continue;
            if (!any) out_ << "<section class=\"footnotes\" role=\"doc-endnotes\">\n<hr>\n<ol>\n";
            any = true;
            // value fixes the number shown. With notes 1 and 3 alone the list would otherwise
            // count the second one as 2, against its reference in the text.
            out_ << "<li id=\"fn" << n << "\" value=\"" << n << "\" role=\"doc-endnote\">";
            for (std::size_t k = 0; k < paragraphs.size(); ++k) {
                out_ << "<p>";
                inlines(paragraphs[k], 0);
                // Only the last paragraph carries the link back, so a note of several paragraphs
                // has one.
                if (k + 1 == paragraphs.size())
                    out_ << " <a href=\"#fnref" << n << "\" class=\"footnote-back\" role=\"doc-backlink\">\u21A9</a>";
                out_ << "</p>";
            }
            out_ << "</li>\n";
        }
        if (any) out_ << "</ol>\n</section>\n";
    }

    const ExportDocument& d_;
    std::ostream& out_;
    // Columns and gap of the container now open, both 0 when there is none.
    int columns_ = 0, gap_ = 0;
    // How often each note number has been referred to so far; it numbers the link ids and decides
    // which notes are printed.
    std::map<int, int> references_;
};

}  // namespace

void write_html(const ExportDocument& doc, std::ostream& out) { HtmlWriter(doc, out).write(); }

}  // namespace tv
