// ODT: an OpenDocument text package. The page layout carries the page size
// and margins, the master page the odd and even headers and footers (the
// page number as a field, the right part after a right tab stop); each
// paragraph gets an automatic style for its alignment, margins, spacing and
// pitch; footnotes are footnotes, tables tables, "/CL" blocks sections in
// columns, index entries index marks, comment lines annotations.
#include <map>

#include "export/writers.hpp"
#include "export/zip_package.hpp"

namespace tv {
namespace {

using pugi::xml_node;

// The three parts built through root() use these prefixes in their element and attribute names.
// pugixml doesn't check prefixes, so writing a name with a new prefix without adding its row here
// would give XML that a namespace-aware reader rejects.
const char* const odf_namespaces[][2] = {
    {"xmlns:office", "urn:oasis:names:tc:opendocument:xmlns:office:1.0"},
    {"xmlns:style", "urn:oasis:names:tc:opendocument:xmlns:style:1.0"},
    {"xmlns:text", "urn:oasis:names:tc:opendocument:xmlns:text:1.0"},
    {"xmlns:table", "urn:oasis:names:tc:opendocument:xmlns:table:1.0"},
    {"xmlns:fo", "urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"},
    {"xmlns:dc", "http://purl.org/dc/elements/1.1/"},
    {"xmlns:meta", "urn:oasis:names:tc:opendocument:xmlns:meta:1.0"},
};

// Starts a part: appends the root element, declares the namespaces on it and returns it for the
// caller to fill. The manifest has a namespace of its own and doesn't come through here.
xml_node root(pugi::xml_document& doc, const char* name) {
    xml_node r = doc.append_child(name);
    for (const auto& ns : odf_namespaces) r.append_attribute(ns[0]) = ns[1];
    r.append_attribute("office:version") = "1.2";
    return r;
}

// The inner quotes belong to the value, because the family name contains blanks. Fixed-pitch
// paragraphs and printer codes both use this face.
const char* mono = "'DejaVu Sans Mono'";

// Turns one ExportDocument into the bytes of an ODT package. content() walks the blocks once and
// adds automatic styles to the same XML tree as the text calls for them; styles() then builds the
// fixed named styles, the page layout and the master page. Comments and page breaks have no place
// of their own in the text, so they wait in members until a paragraph or table can carry them.
class OdtWriter {
public:
    explicit OdtWriter(const ExportDocument& d) : d_(d) {}

    // Both trees must be filled before xml_bytes reads them. Each call appends new roots to
    // content_ and styles_, so a writer serves for one call. OpenDocument wants the mimetype entry
    // first in the archive, so that the file type can be recognised without unpacking; keep it at
    // the head of the list.
    std::string package() {
        content();
        styles();
        return zip_package({
            {"mimetype", "application/vnd.oasis.opendocument.text", true},
            {"content.xml", xml_bytes(content_)},
            {"styles.xml", xml_bytes(styles_)},
            {"meta.xml", meta()},
            {"META-INF/manifest.xml", manifest()},
        });
    }

private:
    // --- styles of paragraphs and text, made as they are needed
    std::string paragraph_style(const Paragraph& p, bool break_before) {
        // Margins are columns of 1/10 inch, and the style wants distances from the main text area.
        // With a main margin of 10 and length of 60, a paragraph at 15 with length 50 gets an
        // indent of (15 - 10) / 10 = 0.5 and a right margin of (70 - 65) / 10 = 0.5.
        const double indent = (p.left_margin - d_.main_left_margin) / 10.0;
        // Negative when the paragraph runs past the main right edge: one ending at column 75
        // against 70 gives -0.5, which is kept. From -3 downwards the value is dropped, and the
        // paragraph keeps the plain right edge.
        const double right = ((d_.main_left_margin + d_.main_line_length) - (p.left_margin + p.line_length)) / 10.0;
        const char* align = p.align == Align::Centre ? "center" : p.align == Align::Right ? "end" : p.align == Align::Left ? "start" : "justify";
        // The key must hold everything that the style below depends on. A property added to the
        // style but not to the key would make differing paragraphs share whichever style was made
        // first. The right margin enters as 0 when it is dropped, so such paragraphs share one
        // style with those that have none.
        std::string key = std::string(align) + '|' + inches(indent) + '|' + inches(right > -3 ? right : 0) + '|' +
                          std::to_string(p.spacing) + '|' + (p.fixed_pitch ? "f" : "p") + (p.keep_together ? "k" : "") +
                          (break_before ? "b" : "");
        // The number is taken from the size before insertion, so the first style is P1 and the
        // next new one P2. For a known key the new name is discarded and the stored one is used.
        auto [it, fresh] = paragraph_styles_.try_emplace(key, "P" + std::to_string(paragraph_styles_.size() + 1));
        if (fresh) {
            xml_node s = automatic_.append_child("style:style");
            s.append_attribute("style:name") = it->second.c_str();
            s.append_attribute("style:family") = "paragraph";
            s.append_attribute("style:parent-style-name") = "Standard";
            xml_node pp = s.append_child("style:paragraph-properties");
            pp.append_attribute("fo:text-align") = align;
            if (indent != 0) pp.append_attribute("fo:margin-left") = inches(indent).c_str();
            if (right != 0 && right > -3) pp.append_attribute("fo:margin-right") = inches(right).c_str();
            if (p.spacing > 1) pp.append_attribute("fo:line-height") = (std::to_string(p.spacing * 100) + "%").c_str();
            // keep-together holds the lines of one paragraph on a page; keep-with-next ties it to
            // the paragraph after it. Both are needed to hold a run of several paragraphs
            // together.
            if (p.keep_together) {
                pp.append_attribute("fo:keep-together") = "always";
                pp.append_attribute("fo:keep-with-next") = "always";
            }
            // OpenDocument has the break as a property of the paragraph style, not as an element
            // in the text. The first paragraph after a break therefore gets a style of its own,
            // even if its layout matches its neighbours.
            if (break_before) pp.append_attribute("fo:break-before") = "page";
            if (p.fixed_pitch) {
                xml_node tp = s.append_child("style:text-properties");
                tp.append_attribute("fo:font-family") = mono;
                tp.append_attribute("style:font-pitch") = "fixed";
            }
        }
        return it->second;
    }

    // Works like paragraph_style, with names T1, T2 and so on: one automatic style for each
    // combination of marks in use. `code` adds the grey ground and fixed-pitch face that set a
    // printer code's glyph apart from typed text, and can go together with the marks.
    std::string text_style(const CharStyle& c, bool code) {
        std::string key = std::string(c.bold ? "b" : "") + (c.underline ? "u" : "") + (c.raised ? "r" : "") + (c.lowered ? "l" : "") +
                          (code ? "c" : "");
        auto [it, fresh] = text_styles_.try_emplace(key, "T" + std::to_string(text_styles_.size() + 1));
        if (fresh) {
            xml_node s = automatic_.append_child("style:style");
            s.append_attribute("style:name") = it->second.c_str();
            s.append_attribute("style:family") = "text";
            xml_node tp = s.append_child("style:text-properties");
            if (c.bold) tp.append_attribute("fo:font-weight") = "bold";
            if (c.underline) {
                tp.append_attribute("style:text-underline-style") = "solid";
                tp.append_attribute("style:text-underline-width") = "auto";
                tp.append_attribute("style:text-underline-color") = "font-color";
            }
            if (c.raised) tp.append_attribute("style:text-position") = "super 58%";
            if (c.lowered) tp.append_attribute("style:text-position") = "sub 58%";
            if (code) {
                tp.append_attribute("fo:background-color") = "#dddddd";
                tp.append_attribute("fo:font-family") = mono;
            }
        }
        return it->second;
    }

    // --- inline content
    void text_into(xml_node parent, const std::string& text) {
        // Runs of blanks are <text:s text:c="n"/> after the first; a single blank
        // at the start of a paragraph too.
        std::string pending;
        // Ordinary text is collected and written as one text node; this must run before an element
        // is appended, or the text before that element would land after it.
        const auto flush = [&] {
            if (!pending.empty()) parent.append_child(pugi::node_pcdata).set_value(pending.c_str());
            pending.clear();
        };
        for (std::size_t k = 0; k < text.size(); ++k) {
            if (text[k] == ' ') {
                std::size_t n = 1;
                while (k + n < text.size() && text[k + n] == ' ') ++n;
                // Readers drop white space at the start of a paragraph, so there the whole run
                // goes into the element. The test for a first child matters because one paragraph
                // is filled by several calls: a blank opening a later piece of text is not at the
                // start.
                const bool at_start = k == 0 && !parent.first_child() && std::string(parent.name()) == "text:p";
                if (n == 1 && !at_start) {
                    pending += ' ';
                } else {
                    if (!at_start) pending += ' ';
                    flush();
                    xml_node s = parent.append_child("text:s");
                    // Inside text the first blank stays a character and the element counts the
                    // others: "a   b" becomes "a ", an element with count 2, then "b". At the
                    // start, three blanks give a count of 3. A count of 1 is the default and is
                    // left out.
                    const std::size_t rest = at_start ? n : n - 1;
                    if (rest > 1) s.append_attribute("text:c") = static_cast<unsigned>(rest);
                }
                // The loop's own ++k steps over the last blank of the run.
                k += n - 1;
                continue;
            }
            pending += text[k];
        }
        flush();
    }

    // Appends the inlines to paragraph p. With `in_note` set, a footnote reference is written as a
    // bare number, since a note may not stand inside a note; headers and footers pass true for the
    // same effect. The call for a note's own text passes it too, so the recursion ends after one
    // level.
    void inlines(xml_node p, const Inlines& content, bool in_note) {
        for (const Inline& i : content) {
            xml_node at = p;
            const bool code = i.kind == Inline::Kind::PrinterCode;
            // Text without marks goes straight into the paragraph; a printer code gets a span even
            // without marks, for its own look. With plain_ set no span is made, and text_style is
            // not called.
            if (!plain_ && (!(i.style == CharStyle{}) || code)) {
                at = p.append_child("text:span");
                at.append_attribute("text:style-name") = text_style(i.style, code).c_str();
            }
            switch (i.kind) {
                case Inline::Kind::Words:
                case Inline::Kind::SoftBreak:
                case Inline::Kind::PrinterCode: text_into(at, i.text); break;
                case Inline::Kind::LineBreak: at.append_child("text:line-break"); break;
                case Inline::Kind::PageNumber: {
                    xml_node n = at.append_child("text:page-number");
                    n.append_attribute("text:select-page") = "current";
                    // The element's text is the value stored with the field; a reader that lays
                    // out pages puts the current page's number in its place.
                    n.text().set(d_.first_page_number);
                    break;
                }
                case Inline::Kind::IndexMark: {
                    xml_node m = at.append_child("text:alphabetical-index-mark");
                    // The entry is held in the attribute, so the mark shows nothing in the running
                    // text.
                    m.append_attribute("text:string-value") = i.text.c_str();
                    break;
                }
                case Inline::Kind::FootnoteRef: {
                    const auto note = d_.footnotes.find(i.number);
                    // A reference to a footnote that isn't in the map, for instance because the
                    // footnote file couldn't be read, still shows its number.
                    if (in_note || note == d_.footnotes.end()) {
                        text_into(at, std::to_string(i.number));
                        break;
                    }
                    xml_node n = at.append_child("text:note");
                    // The id comes from a running counter and not from the footnote's number,
                    // because ids must be unique while a footnote may be cited twice. Two
                    // references to footnote 3 give ftn1 and ftn2, each with the label 3 and its
                    // own copy of the text.
                    n.append_attribute("text:id") = ("ftn" + std::to_string(++notes_)).c_str();
                    n.append_attribute("text:note-class") = "footnote";
                    xml_node citation = n.append_child("text:note-citation");
                    // The label fixes the citation to the document's own number; without it a
                    // reader would number the notes itself, by their order.
                    citation.append_attribute("text:label") = std::to_string(i.number).c_str();
                    citation.text().set(i.number);
                    xml_node body = n.append_child("text:note-body");
                    for (const Inlines& para : note->second) {
                        xml_node fp = body.append_child("text:p");
                        fp.append_attribute("text:style-name") = "Footnote";
                        inlines(fp, para, true);
                    }
                    break;
                }
            }
        }
    }

    // Moves the waiting comments into p as annotations, ahead of its text, and empties the queue
    // so that each is written once. Call it after inlines(): text_into finds the start of a
    // paragraph by its having no child, and an annotation put in earlier would hide that.
    void comments_into(xml_node p) {
        for (const std::string& c : comments_) {
            xml_node a = p.prepend_child("office:annotation");
            a.append_child("dc:creator").text().set("comment line");
            a.append_child("text:p").text().set(c.c_str());
        }
        comments_.clear();
    }

    // --- the body
    xml_node container_for(const Paragraph& p) {
        // Returns the element that the next paragraph or table belongs in. Blocks with an
        // unchanged column count and gap share a container; a change starts a new one. Two
        // paragraphs in 2 columns, one in none and another in 2 give Sect1 with the first two,
        // plain body text, then Sect2.
        if (p.columns == columns_ && p.column_gap == gap_) return container_;
        columns_ = p.columns;
        gap_ = p.column_gap;
        // One column is the same as none: the block goes back to the body itself.
        if (p.columns <= 1) return container_ = text_;
        const std::string name = "Sect" + std::to_string(++sections_);
        xml_node s = automatic_.append_child("style:style");
        s.append_attribute("style:name") = name.c_str();
        s.append_attribute("style:family") = "section";
        xml_node cols = s.append_child("style:section-properties").append_child("style:columns");
        cols.append_attribute("fo:column-count") = p.columns;
        cols.append_attribute("fo:column-gap") = inches(p.column_gap / 10.0).c_str();
        // Appended to the body and not to the current container, so sections follow one another
        // and are never nested.
        container_ = text_.append_child("text:section");
        container_.append_attribute("text:style-name") = name.c_str();
        container_.append_attribute("text:name") = ("Columns" + std::to_string(sections_)).c_str();
        return container_;
    }

    // Writes one block. Comments and page breaks only change the writer's state; the next table or
    // paragraph uses it up.
    void block(const Block& b) {
        switch (b.kind) {
            case Block::Kind::Comment: comments_.push_back(b.comment); return;
            case Block::Kind::PageBreak: break_before_ = true; return;
            case Block::Kind::Table: {
                xml_node parent = container_for(b.paragraph);
                // The shared table style has no page break, so an empty paragraph in front of the
                // table carries it. Clearing the flag keeps the next block from breaking again.
                if (break_before_) {
                    xml_node p = parent.append_child("text:p");
                    p.append_attribute("text:style-name") = paragraph_style(b.paragraph, true).c_str();
                    break_before_ = false;
                }
                // The widest row sets the column count and shorter rows are filled up with empty
                // cells: rows of 3 and 2 cells give 3 columns, and the second row ends in an empty
                // cell.
                std::size_t columns = 0;
                for (const TableRow& r : b.rows) columns = std::max(columns, r.cells.size());
                xml_node t = parent.append_child("table:table");
                t.append_attribute("table:name") = ("Table" + std::to_string(++tables_)).c_str();
                t.append_attribute("table:style-name") = "Table";
                xml_node c = t.append_child("table:table-column");
                c.append_attribute("table:number-columns-repeated") = static_cast<unsigned>(columns);
                for (const TableRow& r : b.rows) {
                    xml_node row = t.append_child("table:table-row");
                    for (std::size_t k = 0; k < columns; ++k) {
                        xml_node cell = row.append_child("table:table-cell");
                        cell.append_attribute("table:style-name") = "Cell";
                        cell.append_attribute("office:value-type") = "string";
                        xml_node p = cell.append_child("text:p");
                        p.append_attribute("text:style-name") = "TableContents";
                        if (k < r.cells.size()) inlines(p, r.cells[k], false);
                        // Reached for each row, but the first call empties the queue, so the
                        // comments stand in the first cell of the table.
                        if (k == 0) comments_into(p);
                    }
                }
                return;
            }
            case Block::Kind::Paragraph: break;
        }
        xml_node p = container_for(b.paragraph).append_child("text:p");
        p.append_attribute("text:style-name") = paragraph_style(b.paragraph, break_before_).c_str();
        break_before_ = false;
        inlines(p, b.paragraph.content, false);
        comments_into(p);
    }

    // The automatic styles element is created before the body, as the format orders them, and is
    // then filled while the blocks are written. automatic_, text_ and container_ must be set
    // before the first call to block().
    void content() {
        xml_node r = root(content_, "office:document-content");
        automatic_ = r.append_child("office:automatic-styles");
        text_ = r.append_child("office:body").append_child("office:text");
        container_ = text_;
        for (const Block& b : d_.blocks) block(b);
        // Comments or a page break at the very end have no block after them to carry them, so an
        // extra paragraph takes them. It goes into the body itself, behind a last column section.
        if (!comments_.empty() || break_before_) {
            xml_node p = text_.append_child("text:p");
            if (break_before_) p.append_attribute("text:style-name") = paragraph_style(Paragraph{}, true).c_str();
            comments_into(p);
        }
    }

    // --- styles.xml: defaults, the page layout and the master page
    void page_lines(xml_node area, const std::array<std::array<PageLine, 2>, 8>& lines, std::size_t parity, const char* style) {
        std::size_t last = 0;
        for (std::size_t k = 0; k < lines.size(); ++k)
            if (!lines[k][parity].empty()) last = k + 1;
        plain_ = true;  // the text styles live in content.xml
        for (std::size_t k = 0; k < last; ++k) {
            const PageLine& l = lines[k][parity];
            xml_node p = area.append_child("text:p");
            p.append_attribute("text:style-name") = style;
            inlines(p, l.left, true);
            if (l.split) {
                // The tab leads to the right tab stop of the Header and Footer styles, which sets
                // the right part flush with the end of the line.
                p.append_child("text:tab");
                inlines(p, l.right, true);
            }
        }
        plain_ = false;
    }

    // Builds styles.xml. The names given here are the ones that the writer uses elsewhere as plain
    // strings: Standard, Footnote, TableContents, Table and Cell in content.xml, Header and Footer
    // in the master page. Rename them in both places.
    void styles() {
        xml_node r = root(styles_, "office:document-styles");
        xml_node common = r.append_child("office:styles");
        const auto named = [&](const char* name, const char* family) {
            xml_node s = common.append_child("style:style");
            s.append_attribute("style:name") = name;
            s.append_attribute("style:family") = family;
            return s;
        };
        xml_node standard = named("Standard", "paragraph");
        xml_node tp = standard.append_child("style:text-properties");
        tp.append_attribute("fo:font-family") = "'DejaVu Serif'";
        tp.append_attribute("fo:font-size") = "12pt";
        // The stop stands at the end of the main line: 60 columns put it at 6 inches.
        const std::string tab = inches(d_.main_line_length / 10.0);
        for (const char* name : {"Header", "Footer"}) {
            xml_node s = named(name, "paragraph");
            s.append_attribute("style:parent-style-name") = "Standard";
            xml_node stops = s.append_child("style:paragraph-properties").append_child("style:tab-stops");
            xml_node stop = stops.append_child("style:tab-stop");
            stop.append_attribute("style:position") = tab.c_str();
            stop.append_attribute("style:type") = "right";
            s.append_child("style:text-properties").append_attribute("fo:font-size") = "10pt";
        }
        xml_node fn = named("Footnote", "paragraph");
        fn.append_attribute("style:parent-style-name") = "Standard";
        fn.append_child("style:text-properties").append_attribute("fo:font-size") = "10pt";
        named("TableContents", "paragraph").append_attribute("style:parent-style-name") = "Standard";
        xml_node table = named("Table", "table");
        table.append_child("style:table-properties").append_attribute("table:align") = "left";
        xml_node cell = named("Cell", "table-cell");
        xml_node cp = cell.append_child("style:table-cell-properties");
        cp.append_attribute("fo:border") = "0.5pt solid #000000";
        cp.append_attribute("fo:padding") = "0.03in";

        const PageSetup& pg = d_.page;
        xml_node automatic = r.append_child("office:automatic-styles");
        xml_node layout = automatic.append_child("style:page-layout");
        layout.append_attribute("style:name") = "Page";
        xml_node lp = layout.append_child("style:page-layout-properties");
        lp.append_attribute("fo:page-width") = inches(pg.width).c_str();
        lp.append_attribute("fo:page-height") = inches(pg.height).c_str();
        // Headers and footers stand inside the top and bottom margins, as on the printout.
        const double edge = 0.25;
        const bool headers = d_.has_headers(), footers = d_.has_footers();
        // With headers the page margin shrinks to the edge and the header area takes up the
        // remainder, so the text still starts at the same height: a top of 1 inch is 0.25 of
        // margin and 0.75 of header. Without headers the whole distance is margin. The bottom
        // works the same way.
        lp.append_attribute("fo:margin-top") = inches(headers ? edge : pg.top).c_str();
        lp.append_attribute("fo:margin-bottom") = inches(footers ? edge : pg.bottom).c_str();
        lp.append_attribute("fo:margin-left") = inches(pg.left).c_str();
        lp.append_attribute("fo:margin-right") = inches(pg.right).c_str();
        const auto area = [&](const char* name, double height) {
            xml_node hf = layout.append_child(name).append_child("style:header-footer-properties");
            // A minimum height, so an area with many lines can grow and push the text. The floor
            // of 0.1 keeps it positive when the margin is no larger than the edge; a margin of 0.3
            // then takes 0.25 + 0.1 = 0.35 inches.
            hf.append_attribute("fo:min-height") = inches(std::max(height - edge, 0.1)).c_str();
            hf.append_attribute("fo:margin-left") = "0in";
            hf.append_attribute("fo:margin-right") = "0in";
        };
        if (headers) area("style:header-style", pg.top);
        if (footers) area("style:footer-style", pg.bottom);

        xml_node master = r.append_child("office:master-styles").append_child("style:master-page");
        master.append_attribute("style:name") = "Standard";
        // Must match the name of the page layout above, which gives this master page its size and
        // margins.
        master.append_attribute("style:page-layout-name") = "Page";
        const bool differ = d_.odd_even_differ();
        if (headers) {
            // The plain header element serves all pages unless a left one stands beside it. Odd
            // pages are right-hand pages, so their lines go here and the even ones into
            // header-left, written only when the two differ. The footers follow the same pattern.
            page_lines(master.append_child("style:header"), d_.headers, 1, "Header");
            if (differ) page_lines(master.append_child("style:header-left"), d_.headers, 0, "Header");
        }
        if (footers) {
            page_lines(master.append_child("style:footer"), d_.footers, 1, "Footer");
            if (differ) page_lines(master.append_child("style:footer-left"), d_.footers, 0, "Footer");
        }
    }

    std::string meta() const {
        pugi::xml_document doc;
        xml_node m = root(doc, "office:document-meta").append_child("office:meta");
        m.append_child("meta:generator").text().set("torvale doc export");
        m.append_child("dc:title").text().set(d_.title.c_str());
        // An unknown author leaves the element out, so that no empty name is recorded.
        if (!d_.author.empty()) m.append_child("meta:initial-creator").text().set(d_.author.c_str());
        return xml_bytes(doc);
    }

    // Lists the parts of the package with their media types. A part added in package() needs an
    // entry here as well.
    static std::string manifest() {
        pugi::xml_document doc;
        xml_node m = doc.append_child("manifest:manifest");
        m.append_attribute("xmlns:manifest") = "urn:oasis:names:tc:opendocument:xmlns:manifest:1.0";
        m.append_attribute("manifest:version") = "1.2";
        const auto entry = [&](const char* path, const char* type) {
            xml_node e = m.append_child("manifest:file-entry");
            e.append_attribute("manifest:full-path") = path;
            e.append_attribute("manifest:media-type") = type;
            if (std::string(path) == "/") e.append_attribute("manifest:version") = "1.2";
        };
        // The entry "/" stands for the package as a whole, and its type must be the same string as
        // the mimetype entry. It also carries the format version.
        entry("/", "application/vnd.oasis.opendocument.text");
        for (const char* part : {"content.xml", "styles.xml", "meta.xml"}) entry(part, "text/xml");
        return xml_bytes(doc);
    }

    // Held by reference: the document must outlive the writer.
    const ExportDocument& d_;
    pugi::xml_document content_, styles_;
    // Handles into content_, not copies; they are unset until content() runs.
    xml_node automatic_, text_, container_;
    // From the key that describes a look to the name of the automatic style made for it.
    std::map<std::string, std::string> paragraph_styles_, text_styles_;
    // Comment lines read but not yet placed in a paragraph or cell.
    std::vector<std::string> comments_;
    // A flag and not a count: several page breaks in a row lead to one new page.
    bool break_before_ = false;
    // Set while headers and footers are written, where the automatic text styles of the other part
    // can't be used.
    bool plain_ = false;
    // columns_ and gap_ describe the current container_ and change together with it; the others
    // are running counters that keep names and ids unique within the document.
    int columns_ = 0, gap_ = 0, sections_ = 0, tables_ = 0, notes_ = 0;
};

}  // namespace

// Makes a fresh writer for each document, so counters, styles and waiting comments never carry
// over from one export to the next.
std::string odt_package(const ExportDocument& doc) { return OdtWriter(doc).package(); }

}  // namespace tv
