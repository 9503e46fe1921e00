// The export model: a document read the way the print formatter reads it,
// and what the writers make of it.
#include <gtest/gtest.h>

#include <sstream>

#include "export/export.hpp"
#include "shared/block/document.hpp"
#include "support/block_lines.hpp"

namespace tv {
namespace {

// A block holding these lines at margin 10, length 60.
SharedBlock block_of(const std::vector<std::string>& lines) {
    SharedBlock b;
    // Lines and name go in after the reset, so nothing set earlier can show in the result. The
    // name is a full DOS path, and the header test expects only the part after the last backslash,
    // "TEST.DOC", as the title.
    reset_document(b);
    testing::put_lines(b, lines);
    b.doc_name = "C:\\LETTERS\\TEST.DOC";
    return b;
}

// Turns one run of inlines into a string that a test can compare: each inline becomes a token by
// its kind, then its style marks are wrapped around that token alone. Neighbours with the same
// style are not merged, which is why an underline over two lines reads "_one_/_two_".
std::string styled(const Inlines& content) {
    std::string out;
    for (const Inline& i : content) {
        std::string t;
        switch (i.kind) {
            case Inline::Kind::Words: t = i.text; break;
            // A break with empty text joins the two parts of a word, as after a soft hyphen at a
            // line end, and shows as "~". With text in it, the break stands between two words and
            // shows as "/".
            case Inline::Kind::SoftBreak: t = i.text.empty() ? "~" : "/"; break;
            case Inline::Kind::LineBreak: t = "//"; break;
            case Inline::Kind::FootnoteRef: t = "[^" + std::to_string(i.number) + "]"; break;
            case Inline::Kind::PageNumber: t = "{#}"; break;
            case Inline::Kind::PrinterCode: t = "{" + i.name + "}"; break;
            case Inline::Kind::IndexMark: t = "{index " + i.text + "}"; break;
        }
        // The order of these four tests fixes the nesting: underline is innermost and bold
        // outermost, so a bold, underlined x is "*_x_*". Swapping them would change the expected
        // strings of inlines with more than one style.
        if (i.style.underline) t = "_" + t + "_";
        if (i.style.raised) t = "^" + t + "^";
        if (i.style.lowered) t = "," + t + ",";
        if (i.style.bold) t = "*" + t + "*";
        out += t;
    }
    return out;
}

// One line a block: "P" and its alignment (L C R J) and "f" for fixed
// pitch, then its content; "T" and rows of cells; "BREAK"; "C" comments.
std::string describe(const ExportDocument& d) {
    std::string out;
    for (const Block& b : d.blocks) {
        switch (b.kind) {
            case Block::Kind::PageBreak: out += "BREAK\n"; break;
            case Block::Kind::Comment: out += "C " + b.comment + "\n"; break;
            case Block::Kind::Table:
                out += "T";
                for (const TableRow& r : b.rows) {
                    out += " [";
                    // The bar goes before each cell but the first, so an empty cell still shows,
                    // as in "[|2]".
                    for (std::size_t k = 0; k < r.cells.size(); ++k) out += (k ? "|" : "") + styled(r.cells[k]);
                    out += "]";
                }
                out += "\n";
                break;
            case Block::Kind::Paragraph: {
                const Paragraph& p = b.paragraph;
                // The letter is picked by the enumerator's value, so the alignments must count
                // from 0 in the order left, centre, right, justified. Spacing appears only above 1
                // and columns only when not 0: a justified paragraph with spacing 2 starts "PJ2",
                // one in two columns "PJc2".
                out += std::string("P") + "LCRJ"[static_cast<int>(p.align)] + (p.fixed_pitch ? "f" : "") +
                       (p.spacing > 1 ? std::to_string(p.spacing) : "") + (p.keep_together ? "k" : "") +
                       (p.columns ? "c" + std::to_string(p.columns) : "") + " " + styled(p.content) + "\n";
                break;
            }
        }
    }
    return out;
}

// Builds the model of a few lines. The loader ignores the name it is asked for and hands back the
// same footnote lines each time; by default that is an optional holding an empty list, not an
// empty optional. The block is local and gone on return, so the model must not point into it.
ExportDocument model(const std::vector<std::string>& lines, const std::vector<std::string>& footnote_file = {}) {
    const SharedBlock b = block_of(lines);
    return build_export_model(b, [&](const Text&) { return std::optional<std::vector<std::string>>(footnote_file); });
}

struct ModelCase {
    const char* what;
    std::vector<std::string> lines;
    std::string expected;
};

TEST(ExportModel, ParagraphsAndTheirPropertiesAsThePrintFormatterReadsThem) {
    // Byte escapes are cut off from the text after them wherever that begins with a hex digit: a
    // hex escape takes in all the hex digits that follow, so "\xB3" and "box" in one literal would
    // lose the b to the escape. Keep the split when editing these lines.
    const ModelCase cases[] = {
        {"lines join up to the paragraph mark; an empty line is an empty paragraph",
         {"one two", "three\x14", "", "four\x14"}, "PJ one two/three\nPJ \nPJ four\n"},
        {"a soft hyphen inside a line is dropped, at a line end it joins the word",
         {"split\x16word hyphen\x16", "ated end\x14"}, "PJ splitword hyphen~ated end\n"},
        {"centring, right alignment and fixed pitch from the commands in force; on wins on one line",
         {"/CT", "Title\x14", "/TC /FR", "Right\x14", "/RF /FJ", "a", "b\x14", "/PS CT /TC", "c\x14"},
         "PC Title\nPR Right\nPLf a//b\nPC c\n"},
        {"line spacing, keep-together and columns",
         {"/LS 2", "double\x14", "/LS 1 /HC", "kept\x14", "/CH", "/CL 2 /TB 3", "in columns\x14", "/LC", "after\x14"},
         "PJ2 double\nPJk kept\nPJc2 in columns\nPJ after\n"},
        {"a page break, comment lines and page marker lines",
         {"/. a note", "before\x14", "\xF7", "/\xDF\xDF Pg 2 \xDF\xDF\x14", "after\x14"}, "C a note\nPJ before\nBREAK\nPJ after\n"},
        {"cell separators make table rows in proportional pitch, and box lines in fixed pitch",
         {"Item\xB3Qty", "Tea\xB3 2 ", "/FJ", "\xB3" "box\xB3"}, "T [Item|Qty] [Tea|2]\nPLf \xE2\x94\x82" "box\xE2\x94\x82\n"},
        {"underline, raised and lowered marks and bold codes as character styles",
         {"a \xF2under\xF3 x\xF1" "2\xF1 H\xF6" "2\xF6O \xE1" "bold\xE8\x14"}, "PJ a _under_ x^2^ H,2,O *bold*\n"},
        {"a style runs on over the lines of its paragraph",
         {"\xF2one", "two\xF3\x14"}, "PJ _one_/_two_\n"},
        {"printer codes without a style stay as named placeholders; a fixed blank is a no-break space",
         {"a\xED" "b\xF4 c\xAF" "d\x14"}, "PJ a{print-wheel exchange}b{form feed} c\xC2\xA0" "d\n"},
        {"index entries become index marks of the next paragraph; merge fields stay text",
         {"/* Tea, green", "Dear [name],\x14"}, "PJ {index Tea, green}Dear [name],\n"},
        {"accents through the glyph table", {"Caf\x82 M\x81ller\x14"}, "PJ Caf\xC3\xA9 M\xC3\xBCller\n"},
    };
    // Each case gets a fresh block, so commands in force in one do not reach the next. EXPECT lets
    // the remaining cases run after a failure.
    for (const ModelCase& c : cases) EXPECT_EQ(describe(model(c.lines)), c.expected) << c.what;
}

TEST(ExportModel, FootnotesComeFromTheFootnoteFileAtTheirReferences) {
    // The footnote file: its first line is never printed; each footnote
    // begins with character 24 and its number.
    const std::vector<std::string> file = {
        "Notes\xFE" "10\xFE" "60\xFE" "0\xFE\xFF>4>10>1>0>1>54>60>6>0>66>>>>>>>1>>",
        "\x18" "1 First note,\xFE" "10\xFE" "60\xFE" "0\xFE",
        "two lines.\x14\xFE" "10\xFE" "60\xFE" "0\xFE",
        "\x18" "2 Second.\x14\xFE" "10\xFE" "60\xFE" "0\xFE",
    };
    // The command line naming the footnote file leaves no block of its own, so the one paragraph
    // is all that describe shows.
    const ExportDocument d = model({"/FOOTNOTE [NOTES.DOC]\x14", "Text\x15" "1 and\x15" "2.\x14"}, file);
    EXPECT_EQ(describe(d), "PJ Text[^1] and[^2].\n");
    // This has to stop the test, because at() throws for a missing note. Notes are looked up by
    // their printed numbers, 1 and 2, not by position from 0.
    ASSERT_EQ(d.footnotes.size(), 2u);
    // The mark, the number and the blank after it are not part of the note's text. Its two lines
    // are joined by a blank, where lines of the body would show "/".
    EXPECT_EQ(styled(d.footnotes.at(1).front()), "First note, two lines.");
    EXPECT_EQ(styled(d.footnotes.at(2).front()), "Second.");
}

TEST(ExportModel, HeadersAndFootersWithPageNumbersAndTheLeftRightSplit) {
    SharedBlock b = block_of({"/FT 2 <Page #>", "Text\x14"});
    // The text before byte 128 is for even pages and the text after it for odd ones; within each,
    // the backslash parts left from right. Even pages thus get "Even" and "Title", odd pages
    // "Title" and "Odd".
    b.header_texts[1] = "Even\\Title\x80Title\\Odd";
    b.footer_texts[1] = "x\x80y";
    const ExportDocument d = build_export_model(b, {});
    // The first index is the header line counted from 0, although the block counts its header
    // texts from 1; the second is 0 for even pages and 1 for odd ones.
    const PageLine& odd = d.headers[0][1];
    const PageLine& even = d.headers[0][0];
    EXPECT_TRUE(odd.split);
    EXPECT_EQ(styled(odd.left) + "|" + styled(odd.right), "Title|Odd");
    EXPECT_EQ(styled(even.left) + "|" + styled(even.right), "Even|Title");
    // This is the second footer line, set by the /FT 2 command and not by footer_texts[1]. Without
    // a byte 128 in it, odd and even pages get the same text, and "#" becomes the page number.
    EXPECT_EQ(styled(d.footers[1][1].left), "Page {#}");
    EXPECT_EQ(styled(d.footers[1][0].left), "Page {#}");
    EXPECT_TRUE(d.odd_even_differ());
    EXPECT_EQ(d.title, "TEST.DOC");
}

TEST(ExportModel, PageSizeAndMarginsFromTheFormatSettings) {
    SharedBlock b = block_of({"x"});
    b.left_margin = 16;  // 1.5 inches
    b.line_length = 50;  // 5 inches
    b.page_length = 72;  // 12 inches
    b.top_margin = 9;    // 1.5 inches
    b.lines_per_page = 54;  // 9 lines below: 1.5 inches
    // Columns are tenths of an inch counted from 1, and lines are sixths: left is (16 - 1) / 10 =
    // 1.5, bottom is (72 - 9 - 54) / 6 = 1.5. The right margin is what remains of the width, 8.5 -
    // 1.5 - 5 = 2.0.
    const PageSetup p = build_export_model(b, {}).page;
    EXPECT_DOUBLE_EQ(p.height, 12);
    EXPECT_DOUBLE_EQ(p.top, 1.5);
    EXPECT_DOUBLE_EQ(p.bottom, 1.5);
    EXPECT_DOUBLE_EQ(p.left, 1.5);
    EXPECT_DOUBLE_EQ(p.width, 8.5);
    EXPECT_DOUBLE_EQ(p.right, 2.0);
}

std::string written(const ExportDocument& d, ExportFormat f) {
    std::ostringstream out;
    export_document(d, f, out);
    return out.str();
}

TEST(ExportWriters, MarkdownCarriesLinesStylesTablesAndFootnotes) {
    const std::vector<std::string> file = {"N\xFE" "1\xFE" "60\xFE" "0\xFE\xFF>2>", "\x18" "1 Note *one*.\x14\xFE" "1\xFE" "60\xFE" "0\xFE"};
    const ExportDocument d =
        model({"/FOOTNOTE [N]\x14", "/CT", "Title\x14", "/TC", "", "", "a \xF2u\xF3 b\x15" "1 *x*", "   indented\x14", "A\xB3" "B", "1\xB3" "2"},
              file);
    // The line with the stars has no paragraph mark, so the indented line belongs to the same
    // paragraph and follows after a single line end. Its leading blanks are written as character
    // references because Markdown strips plain ones there, and the literal stars are escaped so
    // that they do not turn into emphasis.
    EXPECT_EQ(written(d, ExportFormat::Markdown),
              "# Title\n"
              "\n\n\n"
              "a *u* b[^1] \\*x\\*\n"
              "&#32;&#32;&#32;indented\n"
              "\n"
              "| A | B |\n| --- | --- |\n| 1 | 2 |\n"
              "\n"
              "[^1]: Note \\*one\\*.\n");
}

TEST(ExportWriters, HtmlIsOnePageWithPrintCssAndEndnotesLinkedBothWays) {
    const std::vector<std::string> file = {"N\xFE" "1\xFE" "60\xFE" "0\xFE\xFF>2>", "\x18" "1 Note.\x14\xFE" "1\xFE" "60\xFE" "0\xFE"};
    SharedBlock b = block_of({"/FOOTNOTE [N]\x14", "See\x15" "1 <here> & there.\x14", "\xF7", "End\x14"});
    b.header_texts[1] = "Left\\Page #\x80Left\\Page #";
    const ExportDocument d = build_export_model(b, [&](const Text&) { return std::optional<std::vector<std::string>>(file); });
    const std::string html = written(d, ExportFormat::Html);
    // The margins run top, right, bottom, left. Margin 10 gives (10 - 1) / 10 = 0.9 on the left,
    // and length 60 leaves 8.5 - 0.9 - 6 = 1.6 on the right.
    for (const char* part : {"@page { size: 8.5in 11in; margin: 1in 1.6in 1in 0.9in; }",
                             "@top-right { content: \"Page \" counter(page);",
                             "See<a href=\"#fn1\" class=\"footnote-ref\" id=\"fnref1\" role=\"doc-noteref\"><sup>1</sup></a> &lt;here&gt; &amp; there.",
                             "<div class=\"page-break\"></div>",
                             "<li id=\"fn1\" value=\"1\" role=\"doc-endnote\"><p>Note. <a href=\"#fnref1\" class=\"footnote-back\"",
                             "<title>TEST.DOC</title>"})
        EXPECT_NE(html.find(part), std::string::npos) << part << "\n" << html;
    // The search covers the whole page, so even a harmless link or a namespace address written
    // into it would fail here.
    EXPECT_EQ(html.find("http"), std::string::npos) << "nothing is fetched from elsewhere";
}

TEST(ExportWriters, PackagesAreZipFilesWithTheirFirstPart) {
    const ExportDocument d = model({"Text\x14"});
    const std::string odt = written(d, ExportFormat::Odt);
    // Stops the test on a short result, since substr throws when its start lies past the end.
    ASSERT_GT(odt.size(), 100u);
    EXPECT_EQ(odt.substr(0, 2), "PK");
    // An ODF package begins with its media type, stored uncompressed.
    EXPECT_EQ(odt.substr(30, 8), "mimetype");
    // A zip entry's header takes 30 bytes before the file name, so the 8 letters of the name end
    // at 38. The 39 letters of the media type can follow at once only if the entry has no extra
    // field.
    EXPECT_EQ(odt.substr(38, 39), "application/vnd.oasis.opendocument.text");
    const std::string docx = written(d, ExportFormat::Docx);
    EXPECT_EQ(docx.substr(0, 2), "PK");
    // The same document gives the same bytes.
    EXPECT_EQ(written(d, ExportFormat::Docx), docx);
}

}  // namespace
}  // namespace tv
