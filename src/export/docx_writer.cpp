// DOCX: an Office Open XML word-processing package. The section carries the
// page size and margins and refers to the odd (default) and even headers and
// footers (the page number as a PAGE field, the right part after a right tab
// stop); paragraphs carry their alignment, indents, spacing and pitch;
// footnotes are footnotes, tables tables, index entries XE fields, comment
// lines comments.
#include "export/writers.hpp"
#include "export/zip_package.hpp"

namespace tv {
namespace {

using pugi::xml_node;

// The w: and r: prefixes are bound to these two URIs in word_root. Readers match elements by URI
// and not by prefix, so the strings have to stay exactly as the Office Open XML standard gives
// them.
constexpr const char* w_ns = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
constexpr const char* r_ns = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
constexpr const char* rel_ns = "http://schemas.openxmlformats.org/package/2006/relationships";
// Ends in a slash because a part kind such as header or styles is appended directly to form the
// relationship type.
constexpr const char* rel_base = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
constexpr const char* mono = "DejaVu Sans Mono";

// Inches to twips, 1440 to the inch. The cast cuts towards zero, so half a unit with the sign of
// the value is added first to round to the nearest: 0.25 gives 360, and -0.5 gives -720.5, cut to
// -720.
int twips(double in) { return static_cast<int>(in * 1440 + (in < 0 ? -0.5 : 0.5)); }

// Declares both prefixes on the root of a part. The elements need w:, and the section properties
// need r: for the r:id attributes that point to header and footer parts.
xml_node word_root(pugi::xml_document& doc, const char* name) {
    xml_node r = doc.append_child(name);
    r.append_attribute("xmlns:w") = w_ns;
    r.append_attribute("xmlns:r") = r_ns;
    return r;
}

// Appends at the end of parent, so the order of the calls is the order in the file.
// WordprocessingML prescribes the order of property elements; keep to it when adding a call.
xml_node set(xml_node parent, const char* name, const char* val) {
    xml_node n = parent.append_child(name);
    n.append_attribute("w:val") = val;
    return n;
}

class DocxWriter {
public:
    explicit DocxWriter(const ExportDocument& d) : d_(d) {}

    // document() must come first: it fills the three XML documents and, through add_page_part, the
    // lists that content_types() and document_relationships() read. It appends its roots without
    // clearing old ones, so one writer serves one call.
    std::string package() {
        document();
        std::vector<PackagePart> parts = {
            {"[Content_Types].xml", content_types()},
            {"_rels/.rels", package_relationships()},
            {"word/document.xml", xml_bytes(document_)},
            {"word/styles.xml", styles()},
            {"word/settings.xml", settings()},
            {"word/footnotes.xml", xml_bytes(footnotes_)},
            {"word/comments.xml", xml_bytes(comments_)},
            {"docProps/core.xml", core()},
        };
        // Page parts are kept under names relative to word/, the form the relationship targets
        // need, so the folder is put in front here: header1.xml is packed as word/header1.xml.
        for (auto& [name, bytes] : page_parts_) parts.push_back({"word/" + name, bytes});
        parts.push_back({"word/_rels/document.xml.rels", document_relationships()});
        return zip_package(parts);
    }

private:
    // --- runs
    xml_node run(xml_node p, const CharStyle& c, bool fixed, bool code) {
        // Returns the run without content. Callers append text, a break or a field mark
        // afterwards, which keeps w:rPr, where there is one, the first child as the schema
        // requires.
        xml_node r = p.append_child("w:r");
        // Plain text gets no w:rPr and so falls back on the defaults in styles.xml. A caller that
        // adds properties later must be ready for the element to be absent, as the footnote
        // reference is.
        if (c == CharStyle{} && !fixed && !code) return r;
        xml_node pr = r.append_child("w:rPr");
        // The properties follow the schema's sequence from here on: fonts, bold, highlight,
        // underline, vertical alignment. Printer codes get the monospaced font even in
        // proportional text, and the highlight tells them apart from fixed-pitch words.
        if (fixed || code) {
            xml_node f = pr.append_child("w:rFonts");
            f.append_attribute("w:ascii") = mono;
            f.append_attribute("w:hAnsi") = mono;
            f.append_attribute("w:cs") = mono;
        }
        if (c.bold) pr.append_child("w:b");
        if (code) set(pr, "w:highlight", "lightGray");
        if (c.underline) set(pr, "w:u", "single");
        if (c.raised) set(pr, "w:vertAlign", "superscript");
        if (c.lowered) set(pr, "w:vertAlign", "subscript");
        return r;
    }

    static void text(xml_node r, const std::string& t) {
        xml_node n = r.append_child("w:t");
        // Without this attribute a word processor may drop spaces at the ends of the text, and
        // words split over two runs would close up.
        n.append_attribute("xml:space") = "preserve";
        n.text().set(t.c_str());
    }

    // Writes a complex field: begin, instruction, an optional separate mark with the shown result,
    // and end, each in a run of its own with the same style. With an empty shown text, as for XE,
    // the field has no result part.
    void field(xml_node p, const std::string& instruction, const std::string& shown, const CharStyle& c) {
        run(p, c, false, false).append_child("w:fldChar").append_attribute("w:fldCharType") = "begin";
        xml_node i = run(p, c, false, false).append_child("w:instrText");
        i.append_attribute("xml:space") = "preserve";
        i.text().set((" " + instruction + " ").c_str());
        if (!shown.empty()) {
            run(p, c, false, false).append_child("w:fldChar").append_attribute("w:fldCharType") = "separate";
            text(run(p, c, false, false), shown);
        }
        run(p, c, false, false).append_child("w:fldChar").append_attribute("w:fldCharType") = "end";
    }

    // in_note is set for note text and also for header and footer lines, where no footnote may
    // start; a reference there becomes a plain number. fixed reaches text and breaks but not
    // fields, which are written without it.
    void inlines(xml_node p, const Inlines& content, bool fixed, bool in_note) {
        for (const Inline& i : content) {
            switch (i.kind) {
                case Inline::Kind::Words:
                case Inline::Kind::SoftBreak:
                    // An empty piece would only leave a run with nothing to show, so it is passed
                    // over.
                    if (!i.text.empty()) text(run(p, i.style, fixed, false), i.text);
                    break;
                case Inline::Kind::PrinterCode: text(run(p, i.style, fixed, true), i.text); break;
                case Inline::Kind::LineBreak: run(p, i.style, fixed, false).append_child("w:br"); break;
                // The first page number is only the stored result of the field; the word processor
                // replaces it with the real number of each page when it lays the document out.
                case Inline::Kind::PageNumber: field(p, "PAGE", std::to_string(d_.first_page_number), i.style); break;
                case Inline::Kind::IndexMark: {
                    std::string entry;
                    // The entry stands between double quotes in the instruction, so a double quote
                    // inside would end it early. It becomes a single one: say "yes" is written as
                    // say 'yes'.
                    for (char c : i.text) entry += c == '"' ? '\'' : c;
                    field(p, "XE \"" + entry + "\"", "", i.style);
                    break;
                }
                case Inline::Kind::FootnoteRef: {
                    const auto note = d_.footnotes.find(i.number);
                    // A number without a note in the model takes the same way as a reference
                    // inside a note: the digits are printed and no footnote element is made.
                    if (in_note || note == d_.footnotes.end()) {
                        text(run(p, i.style, fixed, false), std::to_string(i.number));
                        break;
                    }
                    // Ids start at 1 because -1 and 0 belong to the separators made in document().
                    // Each reference takes a new id and its own copy of the note, so two
                    // references to note 3 give two footnotes; the model's number serves only as
                    // the key.
                    const int id = ++notes_;
                    xml_node r = run(p, i.style, fixed, false);
                    // run() leaves w:rPr out for a plain style. Appending it now still makes it
                    // the first child, since the reference element is added only afterwards.
                    xml_node pr = r.child("w:rPr") ? r.child("w:rPr") : r.append_child("w:rPr");
                    // Prepended because w:rStyle has to stand before all other run properties,
                    // which run() may already have written.
                    pr.prepend_child("w:rStyle").append_attribute("w:val") = "FootnoteReference";
                    r.append_child("w:footnoteReference").append_attribute("w:id") = id;
                    // first_child() is the w:footnotes root, so document() has to create it before
                    // any block is written.
                    xml_node fn = footnotes_.first_child().append_child("w:footnote");
                    fn.append_attribute("w:id") = id;
                    bool first = true;
                    for (const Inlines& para : note->second) {
                        xml_node fp = fn.append_child("w:p");
                        set(fp.append_child("w:pPr"), "w:pStyle", "FootnoteText");
                        // Only the first paragraph of the note shows the mark. w:footnoteRef
                        // prints the number the word processor assigned, and the single space
                        // keeps it off the text.
                        if (first) {
                            xml_node mark = fp.append_child("w:r");
                            set(mark.append_child("w:rPr"), "w:rStyle", "FootnoteReference");
                            mark.append_child("w:footnoteRef");
                            text(fp.append_child("w:r"), " ");
                        }
                        first = false;
                        // Passing true for in_note ends the recursion after one level: a reference
                        // within this note prints its number and opens no further footnote.
                        inlines(fp, para, false, true);
                    }
                    break;
                }
            }
        }
    }

    // Ties the waiting comment lines to p and empties the list, so each is attached once. Call it
    // after the content is written: the range end and the reference mark are appended, and would
    // otherwise stand in front of the text.
    void comments_into(xml_node p) {
        for (const std::string& c : pending_comments_) {
            // The same id joins the entry in comments.xml to its marks in the body, so it is drawn
            // once for all of them. Numbering begins at 0.
            const int id = comment_ids_++;
            xml_node cm = comments_.first_child().append_child("w:comment");
            cm.append_attribute("w:id") = id;
            // The schema requires an author, and a comment line carries nothing but its text, so a
            // fixed word is used.
            cm.append_attribute("w:author") = "comment line";
            text(cm.append_child("w:p").append_child("w:r"), c);
            xml_node start = p.insert_child_after("w:commentRangeStart", p.child("w:pPr"));
            start.append_attribute("w:id") = id;
            p.append_child("w:commentRangeEnd").append_attribute("w:id") = id;
            xml_node r = p.append_child("w:r");
            r.append_child("w:commentReference").append_attribute("w:id") = id;
        }
        pending_comments_.clear();
    }

    xml_node paragraph(xml_node parent, const Paragraph& para, bool break_before) {
        xml_node p = parent.append_child("w:p");
        // The children of w:pPr below follow the schema's order: keep settings, page break,
        // spacing, indents, alignment. Put a new property in its place in that order and not
        // simply at the end.
        xml_node pr = p.append_child("w:pPr");
        if (para.keep_together) {
            pr.append_child("w:keepNext");
            pr.append_child("w:keepLines");
        }
        if (break_before) pr.append_child("w:pageBreakBefore");
        xml_node spacing = pr.append_child("w:spacing");
        spacing.append_attribute("w:before") = 0;
        spacing.append_attribute("w:after") = 0;
        // With the auto rule the unit is a 240th of a single line, so spacing 2 gives 480.
        // std::max turns 0 or a negative value into single spacing, as a line height of 0 would be
        // useless.
        spacing.append_attribute("w:line") = 240 * std::max(para.spacing, 1);
        spacing.append_attribute("w:lineRule") = "auto";
        // Model margins are in tenths of an inch and the page margin already covers the main left
        // margin, so only the difference is an indent: 15 against a main margin of 10 gives 0.5
        // inch, or 720 twips. A smaller margin gives a negative indent.
        const int indent = twips((para.left_margin - d_.main_left_margin) / 10.0);
        // Distance from the paragraph's right edge to that of the main text. With main margin 10
        // and length 65, a paragraph at 15 with length 50 ends at 65 against 75, so the indent is
        // 1 inch. Longer lines make it negative.
        const double right_in = ((d_.main_left_margin + d_.main_line_length) - (para.left_margin + para.line_length)) / 10.0;
        if (indent != 0 || (right_in != 0 && right_in > -3)) {
            xml_node ind = pr.append_child("w:ind");
            ind.append_attribute("w:left") = indent;
            // A line that runs 3 inches or more past the main right edge gets no right indent at
            // all; its left indent is still written.
            if (right_in > -3) ind.append_attribute("w:right") = twips(right_in);
        }
        set(pr, "w:jc", para.align == Align::Centre ? "center" : para.align == Align::Right ? "right" : para.align == Align::Left ? "left" : "both");
        return p;
    }

    // Comment lines and page breaks write nothing themselves. They wait in pending_comments_ and
    // break_before_ for the next paragraph or table, so blocks must be passed in document order.
    // The break is a flag: two in a row give one.
    void block(xml_node body, const Block& b) {
        switch (b.kind) {
            case Block::Kind::Comment: pending_comments_.push_back(b.comment); return;
            case Block::Kind::PageBreak: break_before_ = true; return;
            case Block::Kind::Table: {
                // Tables have no page-break property, so an empty paragraph that carries the break
                // goes in front. Clearing the flag keeps the paragraph after the table from
                // breaking again.
                if (break_before_) {
                    paragraph(body, b.paragraph, true);
                    break_before_ = false;
                }
                std::size_t columns = 0;
                // The widest row sets the number of columns; the grid and every row are written to
                // that count.
                for (const TableRow& r : b.rows) columns = std::max(columns, r.cells.size());
                xml_node t = body.append_child("w:tbl");
                xml_node pr = t.append_child("w:tblPr");
                xml_node width = pr.append_child("w:tblW");
                width.append_attribute("w:w") = 0;
                width.append_attribute("w:type") = "auto";
                xml_node borders = pr.append_child("w:tblBorders");
                for (const char* side : {"w:top", "w:left", "w:bottom", "w:right", "w:insideH", "w:insideV"}) {
                    xml_node e = set(borders, side, "single");
                    // Border widths are counted in eighths of a point, so 4 is a line of half a
                    // point.
                    e.append_attribute("w:sz") = 4;
                    e.append_attribute("w:space") = 0;
                    e.append_attribute("w:color") = "000000";
                }
                xml_node grid = t.append_child("w:tblGrid");
                // Shares the line length equally: 60 tenths over 3 columns is 2 inches, or 2880
                // twips, each. The lower bound of 1 avoids a division by zero for a table without
                // cells.
                const int col = twips(b.paragraph.line_length / 10.0 / static_cast<double>(std::max<std::size_t>(columns, 1)));
                for (std::size_t k = 0; k < columns; ++k) grid.append_child("w:gridCol").append_attribute("w:w") = col;
                for (const TableRow& r : b.rows) {
                    xml_node row = t.append_child("w:tr");
                    for (std::size_t k = 0; k < columns; ++k) {
                        xml_node cell = row.append_child("w:tc");
                        xml_node cw = cell.append_child("w:tcPr").append_child("w:tcW");
                        cw.append_attribute("w:w") = col;
                        cw.append_attribute("w:type") = "dxa";
                        xml_node p = cell.append_child("w:p");
                        // A row shorter than the widest still gets its cells, each with an empty
                        // paragraph, because a w:tc must contain at least one.
                        if (k < r.cells.size()) inlines(p, r.cells[k], false, false);
                        // The first call empties the list, so all waiting comments land in the
                        // first cell of the first row.
                        if (k == 0) comments_into(p);
                    }
                }
                return;
            }
            case Block::Kind::Paragraph: break;
        }
        xml_node p = paragraph(body, b.paragraph, break_before_);
        break_before_ = false;
        inlines(p, b.paragraph.content, b.paragraph.fixed_pitch, false);
        comments_into(p);
    }

    // A header or footer part: its lines, the right part after a right tab.
    std::string page_part(const std::array<std::array<PageLine, 2>, 8>& lines, std::size_t parity, const char* root_name) {
        // parity is the second index of lines: 1 for odd pages, 0 for even ones. The text is
        // written with in_note true, since headers and footers cannot hold footnotes.
        pugi::xml_document doc;
        xml_node r = word_root(doc, root_name);
        std::size_t last = 0;
        for (std::size_t k = 0; k < lines.size(); ++k)
            if (!lines[k][parity].empty()) last = k + 1;
        // At least one paragraph is written even when all lines of this parity are empty, because
        // a header or footer part must not be without content.
        for (std::size_t k = 0; k < std::max<std::size_t>(last, 1); ++k) {
            const PageLine& l = lines[k][parity];
            xml_node p = r.append_child("w:p");
            xml_node pr = p.append_child("w:pPr");
            xml_node tab = pr.append_child("w:tabs").append_child("w:tab");
            tab.append_attribute("w:val") = "right";
            // The tab stop sits at the right edge of the main text, so what follows the tab ends
            // there: length 65 gives 6.5 inches, or 9360 twips.
            tab.append_attribute("w:pos") = twips(d_.main_line_length / 10.0);
            xml_node sp = pr.append_child("w:spacing");
            sp.append_attribute("w:before") = 0;
            sp.append_attribute("w:after") = 0;
            inlines(p, l.left, false, true);
            if (l.split) {
                p.append_child("w:r").append_child("w:tab");
                inlines(p, l.right, false, true);
            }
        }
        return xml_bytes(doc);
    }

    // kind serves three ends: the start of the file name, the relationship type, and the test for
    // the content type. The count runs over headers and footers together, for example header1.xml,
    // header2.xml, footer3.xml, and the rIdPage ids cannot clash with the fixed rId1 to rId4.
    std::string add_page_part(const std::string& kind, const std::string& bytes) {
        const std::string name = kind + std::to_string(page_parts_.size() + 1) + ".xml";
        page_parts_.emplace_back(name, bytes);
        const std::string id = "rIdPage" + std::to_string(page_parts_.size());
        page_rels_.emplace_back(id, kind, name);
        return id;
    }

    void document() {
        // The footnote and comment roots are made before the blocks, since inlines() and
        // comments_into() append to them through first_child().
        xml_node fr = word_root(footnotes_, "w:footnotes");
        // The separators every footnote part begins with.
        for (const auto& [id, type, mark] : {std::tuple{-1, "separator", "w:separator"}, std::tuple{0, "continuationSeparator", "w:continuationSeparator"}}) {
            xml_node f = fr.append_child("w:footnote");
            f.append_attribute("w:type") = type;
            f.append_attribute("w:id") = id;
            xml_node p = f.append_child("w:p");
            xml_node sp = p.append_child("w:pPr").append_child("w:spacing");
            sp.append_attribute("w:after") = 0;
            sp.append_attribute("w:line") = 240;
            sp.append_attribute("w:lineRule") = "auto";
            p.append_child("w:r").append_child(mark);
        }
        word_root(comments_, "w:comments");

        xml_node body = word_root(document_, "w:document").append_child("w:body");
        for (const Block& b : d_.blocks) block(body, b);
        // Comments or a break after the last paragraph or table have nothing to attach to, so an
        // empty closing paragraph takes them.
        if (!pending_comments_.empty() || break_before_) comments_into(paragraph(body, Paragraph{}, break_before_));

        // The section: page size, margins, headers and footers.
        xml_node sect = body.append_child("w:sectPr");
        const bool differ = d_.odd_even_differ();
        // Header and footer references come before the page size in w:sectPr, so these calls
        // precede the size and margins below. The id must be the one add_page_part returned.
        const auto refer = [&](const char* element, const char* type, const std::string& id) {
            xml_node ref = sect.append_child(element);
            ref.append_attribute("w:type") = type;
            ref.append_attribute("r:id") = id.c_str();
        };
        if (d_.has_headers()) {
            refer("w:headerReference", "default", add_page_part("header", page_part(d_.headers, 1, "w:hdr")));
            // The even part is written under the same test that turns on w:evenAndOddHeaders in
            // settings(). Without that switch the default part serves all pages.
            if (differ) refer("w:headerReference", "even", add_page_part("header", page_part(d_.headers, 0, "w:hdr")));
        }
        if (d_.has_footers()) {
            refer("w:footerReference", "default", add_page_part("footer", page_part(d_.footers, 1, "w:ftr")));
            if (differ) refer("w:footerReference", "even", add_page_part("footer", page_part(d_.footers, 0, "w:ftr")));
        }
        const PageSetup& pg = d_.page;
        xml_node size = sect.append_child("w:pgSz");
        size.append_attribute("w:w") = twips(pg.width);
        size.append_attribute("w:h") = twips(pg.height);
        xml_node margins = sect.append_child("w:pgMar");
        margins.append_attribute("w:top") = twips(pg.top);
        margins.append_attribute("w:right") = twips(pg.right);
        margins.append_attribute("w:bottom") = twips(pg.bottom);
        margins.append_attribute("w:left") = twips(pg.left);
        margins.append_attribute("w:header") = twips(0.25);
        margins.append_attribute("w:footer") = twips(0.25);
        margins.append_attribute("w:gutter") = 0;
        // Numbering starts at 1 by default, so the element is needed only for another first
        // number.
        if (d_.first_page_number != 1) sect.append_child("w:pgNumType").append_attribute("w:start") = d_.first_page_number;
    }

    std::string styles() const {
        pugi::xml_document doc;
        xml_node r = word_root(doc, "w:styles");
        xml_node defaults = r.append_child("w:docDefaults").append_child("w:rPrDefault").append_child("w:rPr");
        xml_node fonts = defaults.append_child("w:rFonts");
        for (const char* a : {"w:ascii", "w:hAnsi", "w:cs"}) fonts.append_attribute(a) = "DejaVu Serif";
        // Font sizes are in half points: 24 is 12 point here, and the 20 of the footnote text is
        // 10 point.
        defaults.append_child("w:sz").append_attribute("w:val") = 24;
        const auto style = [&](const char* type, const char* id, const char* name) {
            xml_node s = r.append_child("w:style");
            s.append_attribute("w:type") = type;
            s.append_attribute("w:styleId") = id;
            set(s, "w:name", name);
            return s;
        };
        // The default flag makes this the style of all paragraphs without a w:pStyle, which is how
        // paragraph() writes them.
        style("paragraph", "Normal", "Normal").append_attribute("w:default") = 1;
        // This id and FootnoteReference below are the strings inlines() writes into w:pStyle and
        // w:rStyle; change them in both places together.
        xml_node ft = style("paragraph", "FootnoteText", "footnote text");
        set(ft, "w:basedOn", "Normal");
        ft.append_child("w:rPr").append_child("w:sz").append_attribute("w:val") = 20;
        xml_node fr = style("character", "FootnoteReference", "footnote reference");
        set(fr.append_child("w:rPr"), "w:vertAlign", "superscript");
        return xml_bytes(doc);
    }

    std::string settings() const {
        pugi::xml_document doc;
        xml_node r = word_root(doc, "w:settings");
        if (d_.odd_even_differ()) r.append_child("w:evenAndOddHeaders");
        xml_node fp = r.append_child("w:footnotePr");
        // Names the two separator notes, so these ids have to match the -1 and 0 given out in
        // document().
        fp.append_child("w:footnote").append_attribute("w:id") = -1;
        fp.append_child("w:footnote").append_attribute("w:id") = 0;
        return xml_bytes(doc);
    }

    std::string core() const {
        pugi::xml_document doc;
        xml_node r = doc.append_child("cp:coreProperties");
        r.append_attribute("xmlns:cp") = "http://schemas.openxmlformats.org/package/2006/metadata/core-properties";
        r.append_attribute("xmlns:dc") = "http://purl.org/dc/elements/1.1/";
        r.append_child("dc:title").text().set(d_.title.c_str());
        if (!d_.author.empty()) r.append_child("dc:creator").text().set(d_.author.c_str());
        return xml_bytes(doc);
    }

    // Every part needs a content type, by file extension or by an override with its absolute name.
    // Reads page_parts_, so it gives a full list only after document() has run.
    std::string content_types() const {
        pugi::xml_document doc;
        xml_node r = doc.append_child("Types");
        r.append_attribute("xmlns") = "http://schemas.openxmlformats.org/package/2006/content-types";
        const auto def = [&](const char* ext, const char* type) {
            xml_node d = r.append_child("Default");
            d.append_attribute("Extension") = ext;
            d.append_attribute("ContentType") = type;
        };
        def("rels", "application/vnd.openxmlformats-package.relationships+xml");
        def("xml", "application/xml");
        const auto over = [&](const std::string& part, const std::string& type) {
            xml_node o = r.append_child("Override");
            o.append_attribute("PartName") = part.c_str();
            o.append_attribute("ContentType") = type.c_str();
        };
        const std::string wml = "application/vnd.openxmlformats-officedocument.wordprocessingml.";
        over("/word/document.xml", wml + "document.main+xml");
        over("/word/styles.xml", wml + "styles+xml");
        over("/word/settings.xml", wml + "settings+xml");
        over("/word/footnotes.xml", wml + "footnotes+xml");
        over("/word/comments.xml", wml + "comments+xml");
        // rfind with position 0 is a test for the start of the name. add_page_part is called with
        // header or footer only, so whatever is not a header is a footer.
        for (const auto& [name, bytes] : page_parts_) over("/word/" + name, wml + (name.rfind("header", 0) == 0 ? "header+xml" : "footer+xml"));
        over("/docProps/core.xml", "application/vnd.openxmlformats-package.core-properties+xml");
        return xml_bytes(doc);
    }

    static std::string relationships(const std::vector<std::tuple<std::string, std::string, std::string>>& rels) {
        pugi::xml_document doc;
        xml_node r = doc.append_child("Relationships");
        r.append_attribute("xmlns") = rel_ns;
        for (const auto& [id, type, target] : rels) {
            xml_node rel = r.append_child("Relationship");
            rel.append_attribute("Id") = id.c_str();
            rel.append_attribute("Type") = type.c_str();
            rel.append_attribute("Target") = target.c_str();
        }
        return xml_bytes(doc);
    }

    static std::string package_relationships() {
        return relationships({{"rId1", std::string(rel_base) + "officeDocument", "word/document.xml"},
                              {"rId2", "http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties",
                               "docProps/core.xml"}});
    }

    // Targets are relative to word/, the folder of the document part. The page ids have to equal
    // the r:id values in the section properties, or the headers and footers would not be found.
    std::string document_relationships() const {
        std::vector<std::tuple<std::string, std::string, std::string>> rels = {
            {"rId1", std::string(rel_base) + "styles", "styles.xml"},
            {"rId2", std::string(rel_base) + "settings", "settings.xml"},
            {"rId3", std::string(rel_base) + "footnotes", "footnotes.xml"},
            {"rId4", std::string(rel_base) + "comments", "comments.xml"},
        };
        for (const auto& [id, kind, name] : page_rels_) rels.emplace_back(id, std::string(rel_base) + kind, name);
        return relationships(rels);
    }

    // Held by reference, so the document must outlive the writer.
    const ExportDocument& d_;
    // Built side by side: writing one body paragraph may add to the footnotes and comments as
    // well.
    pugi::xml_document document_, footnotes_, comments_;
    // File name and bytes of each header and footer; page_rels_ holds id, kind and file name for
    // the same parts in the same order.
    std::vector<std::pair<std::string, std::string>> page_parts_;
    std::vector<std::tuple<std::string, std::string, std::string>> page_rels_;
    std::vector<std::string> pending_comments_;
    bool break_before_ = false;
    int notes_ = 0, comment_ids_ = 0;
};

}  // namespace

std::string docx_package(const ExportDocument& doc) { return DocxWriter(doc).package(); }

}  // namespace tv
