// `torvale doc export` read back by independent readers: pandoc (DOCX, ODT,
// HTML, Markdown), LibreOffice headless (ODT, DOCX, to text and to PDF) and
// headless Chromium (a screenshot of the HTML). Every example document goes
// to every format, and the Markdown and text exports come back through
// `doc import` to the same text.
#include <gtest/gtest.h>

#include <cairo.h>
#include <memory>

#include "export/export.hpp"
#include "host/doc_command.hpp"
#include "host/editor_defaults.hpp"
#include "outside_tools.hpp"
#include "support/run_torvale.hpp"

namespace tv {
namespace {

namespace fs = std::filesystem;
using testing::run_command;
using testing::run_torvale;
using testing::ScratchDir;

using testing::have;
using testing::shell;

// The example documents (the drivers and the help file are not documents).
std::vector<fs::path> example_documents() {
    std::vector<fs::path> docs;
    for (const auto& e : fs::recursive_directory_iterator(testing::examples_dir())) {
        const std::string name = e.path().filename().string();
        const std::string ext = e.path().extension().string();
        // The extensions are compared by case, so a ".doc" in small letters is passed over.
        if (!e.is_regular_file() || (ext != ".DOC" && ext != ".QV")) continue;
        // rfind with position 0 looks only at the start of the name, which makes it a test for the
        // prefix.
        if (name == "HELP.QV" || name.rfind("DRIVER", 0) == 0 || name == "INDEX.QV") continue;
        docs.push_back(e.path());
    }
    // A directory is walked in no set order; sorting gives each run the same sequence.
    std::sort(docs.begin(), docs.end());
    return docs;
}

// The examples copied into the scratch folder (footnote files beside their letters).
std::vector<std::string> copy_examples(const ScratchDir& dir) {
    std::vector<std::string> names;
    for (const fs::path& p : example_documents()) {
        // The folders are flattened to bare file names, so names must be unique over all the
        // example folders. Of two alike, the later in the sort order would replace the other, and
        // the name would be listed twice.
        fs::copy_file(p, dir / p.filename().string(), fs::copy_options::overwrite_existing);
        names.push_back(p.filename().string());
    }
    return names;
}

// Text with every run of white space one blank, superscript digits and
// bracketed footnote numbers as plain numbers, no-break spaces as blanks.
std::string normal(std::string s) {
    // These replacements come before the white space is folded, so that a no-break space counts as
    // a blank there. Of the superscripts only 1, 2 and 3 are turned into digits; a byte order mark
    // is removed.
    for (const auto& [from, to] : std::vector<std::pair<std::string, std::string>>{
             {"\xC2\xA0", " "}, {"\xC2\xB9", "1"}, {"\xC2\xB2", "2"}, {"\xC2\xB3", "3"}, {"\xEF\xBB\xBF", ""}}) {
        // The search starts from the front after each replacement. It ends because no replacement
        // contains the text it stands for.
        for (std::size_t at; (at = s.find(from)) != std::string::npos;) s.replace(at, from.size(), to);
    }
    // "[12]" (a footnote number as plain text shows it) as "12".
    for (std::size_t at = 0; (at = s.find('[', at)) != std::string::npos;) {
        const auto close = s.find(']', at);
        // Only digits between the brackets count: in "[12]" the first character that is no digit
        // is the bracket at 3, equal to close. "[]" and "[name]" stay as they are, so merge fields
        // are still compared with their brackets.
        if (close != std::string::npos && close > at + 1 && s.find_first_not_of("0123456789", at + 1) == close) {
            // The closing bracket goes first; erasing the opening one would move it a place to the
            // left.
            s.erase(close, 1);
            s.erase(at, 1);
        } else {
            ++at;
        }
    }
    std::string out;
    for (char c : s) {
        const bool blank = c == ' ' || c == '\n' || c == '\t' || c == '\r';
        if (blank) {
            // A blank is added only after something that is not one, which folds runs and drops
            // white space at the front: " a\n\n b" becomes "a b".
            if (!out.empty() && out.back() != ' ') out += ' ';
        } else {
            out += c;
        }
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

// What a reader sees of a paragraph. Markdown has no place for control
// characters; pandoc's ODT reader leaves out sections (the column blocks).
enum class Reader { Full, Markdown, PandocOdt };

// Gives the text of one paragraph or cell as the given reader should show it, in the same normal
// form that the reader's output is brought to. The content is taken by value because codes are
// erased from it.
std::string seen(Inlines content, Reader reader) {
    if (reader == Reader::Markdown)
        std::erase_if(content, [](const Inline& i) { return i.kind == Inline::Kind::PrinterCode && i.number < 32; });
    return normal(inline_text(content));
}

// The paragraphs (and table cells) of the document, as the readers should find them.
std::vector<std::string> expected_paragraphs(const ScratchDir& dir, const std::string& name, Reader reader = Reader::Full) {
    // The expected text comes from the same model that the export builds, so these tests check the
    // writers and not how a document is read. Footnotes, headers and comments are not in the list,
    // only paragraphs and table cells.
    SharedBlock b = fresh_block();
    const fs::path before = fs::current_path();
    // The document is named without a folder, so the load must run inside the scratch folder. The
    // current folder belongs to the whole process and is set back once the model is built.
    fs::current_path(dir.path());
    load_document_option(b, DriveMap{}, name, std::cerr);
    const ExportDocument d = model_from_block(b, DriveMap{});
    fs::current_path(before);
    std::vector<std::string> out;
    for (const Block& block : d.blocks) {
        if (block.kind == Block::Kind::Paragraph) {
            if (reader == Reader::PandocOdt && block.paragraph.columns > 1) continue;
            const std::string t = seen(block.paragraph.content, reader);
            // Empty paragraphs are left out: an empty string is found at any position and would
            // prove nothing.
            if (!t.empty()) out.push_back(t);
        } else if (block.kind == Block::Kind::Table) {
            for (const TableRow& r : block.rows)
                for (const Inlines& c : r.cells)
                    if (!seen(c, reader).empty()) out.push_back(seen(c, reader));
        }
    }
    return out;
}

// Every expected paragraph, in order, in what a reader got back.
::testing::AssertionResult paragraphs_in_order(const std::vector<std::string>& expected, const std::string& read) {
    // Only the reader's output is normalised here; the expected strings must already be in that
    // form, as seen() leaves them.
    const std::string text = normal(read);
    std::size_t at = 0;
    for (const std::string& p : expected) {
        const auto found = text.find(p, at);
        if (found == std::string::npos)
            return ::testing::AssertionFailure() << "paragraph not found (in order): \"" << p << "\"\nreader gave: " << text.substr(at, 600);
        // Searching on from the end of each hit keeps the order and makes repeats count: two equal
        // paragraphs need two places in the text. Anything between the hits, such as headers or
        // notes, is skipped.
        at = found + p.size();
    }
    return ::testing::AssertionSuccess();
}

std::vector<std::string> export_all(const ScratchDir& dir, const std::vector<std::string>& names) {
    for (const std::string& n : names) {
        // LibreOffice names its result after the input with the last extension replaced. With a
        // plain ".docx" both packages of LETTER.DOC would convert to LETTER.DOC.txt; the added
        // "_docx" keeps the results apart.
        const auto r = run_torvale(dir, {"doc", "export", n, "--odt", n + ".odt", "--docx", n + "_docx.docx", "--html", n + ".html",
                                         "--md", n + ".md", "--text", n + ".txt"});
        EXPECT_EQ(r.status, 0) << n << ": " << r.err;
        // A warning on the error stream fails the test too, even when the export succeeds.
        EXPECT_EQ(r.err, "") << n;
    }
    return names;
}

TEST(ExportReaders, PandocReadsEveryFormatOfEveryExampleParagraphByParagraph) {
    if (!have("pandoc")) GTEST_SKIP() << "pandoc is not installed (scripts/setup.sh installs it)";
    ScratchDir dir;
    const auto names = export_all(dir, copy_examples(dir));
    // With few or no examples found, the loop below would pass without testing much.
    ASSERT_GE(names.size(), 10u);
    for (const std::string& n : names) {
        // An empty list would let any output pass the check in order.
        ASSERT_FALSE(expected_paragraphs(dir, n).empty()) << n;
        for (const auto& [file, from, reader] : std::vector<std::tuple<std::string, std::string, Reader>>{
                 {n + "_docx.docx", "docx", Reader::Full},
                 {n + ".odt", "odt", Reader::PandocOdt},
                 {n + ".html", "html", Reader::Full},
                 {n + ".md", "commonmark+footnotes+pipe_tables", Reader::Markdown}}) {
            // As plain text pandoc shows a footnote reference in brackets, which normal() reduces
            // to the bare number on both sides.
            const auto r = shell(dir, "pandoc -f " + from + " -t plain --wrap=none '" + file + "'");
            ASSERT_EQ(r.status, 0) << file << ": " << r.err;
            EXPECT_TRUE(paragraphs_in_order(expected_paragraphs(dir, n, reader), r.out)) << file;
        }
    }
}

// Writes a small document with its footnote file, exports it, and looks for the note, the table
// and the page headers as structures of each format, where the test over the examples compares
// only text.
TEST(ExportReaders, FootnotesTablesAndHeadersAreWhatTheReadersSeeThemAs) {
    if (!have("pandoc")) GTEST_SKIP() << "pandoc is not installed (scripts/setup.sh installs it)";
    ScratchDir dir;
    SharedBlock b = fresh_block();
    const std::vector<std::string> lines = {"/FOOTNOTE [NOTES.DOC]\x14", "A note\x15" "1 here.\x14", "Item\xB3Price", "Tea\xB3" "2.50",
                                            "\xF7", "Second page.\x14"};
    // The block counts its lines from 1, and last_line is the number of the last one, not an index
    // past it.
    for (std::size_t i = 0; i < lines.size(); ++i) b.doc_lines[i + 1] = lines[i];
    b.last_line = static_cast<int16_t>(lines.size());
    b.header_texts[1] = "Even #\x80Odd #";
    save_document_option(b, DriveMap{}, (dir / "T.DOC").string());
    SharedBlock notes = fresh_block();
    notes.doc_lines[1] = "Notes";
    notes.doc_lines[2] = "\x18" "1 The note text.\x14";
    notes.last_line = 2;
    // The footnote file must be on disk beside the document before the export runs, since the
    // note's text is read from it.
    save_document_option(notes, DriveMap{}, (dir / "NOTES.DOC").string());
    export_all(dir, {"T.DOC"});
    for (const auto& [file, from] : std::vector<std::pair<std::string, std::string>>{
             {"T.DOC_docx.docx", "docx"}, {"T.DOC.odt", "odt"}, {"T.DOC.html", "html"}, {"T.DOC.md", "commonmark+footnotes+pipe_tables"}}) {
        // The native output is pandoc's own document tree, where a footnote and a table are named
        // nodes and each word is a Str of its own.
        const auto r = shell(dir, "pandoc -f " + from + " -t native '" + file + "'");
        ASSERT_EQ(r.status, 0) << r.err;
        if (from == "html") {
            // HTML has no footnotes of its own: they are endnotes, linked both ways.
            EXPECT_NE(r.out.find("( \"#fn1\" , \"\" )"), std::string::npos) << r.out;
            EXPECT_NE(r.out.find("( \"#fnref1\" , \"\" )"), std::string::npos) << r.out;
        } else {
            EXPECT_NE(r.out.find("Note"), std::string::npos) << file << ": the footnote is a footnote\n" << r.out;
        }
        EXPECT_NE(r.out.find("Str \"note\""), std::string::npos) << file;
        EXPECT_NE(r.out.find("Table"), std::string::npos) << file << ": the rows are a table\n" << r.out;
        EXPECT_NE(r.out.find("Str \"2.50\""), std::string::npos) << file;
    }
    // Checked only here, so that the pandoc part has already run on a machine without LibreOffice.
    // Failures recorded before the skip still count.
    if (!have("soffice") || !have("pdftotext")) GTEST_SKIP() << "LibreOffice or pdftotext is not installed";
    // A profile inside the scratch folder keeps this run apart from a LibreOffice already open
    // under the user's own profile.
    const auto r = shell(dir, "soffice -env:UserInstallation=file://" + (dir / "profile").string() +
                                  " --headless --convert-to pdf --outdir pdf T.DOC.odt T.DOC_docx.docx >/dev/null 2>&1 && "
                                  "pdftotext pdf/T.DOC.pdf - && echo ==== && pdftotext pdf/T.DOC_docx.pdf -");
    ASSERT_EQ(r.status, 0) << r.err;
    const auto halves = r.out.find("====");
    // The first text is the PDF made from the ODT, the second the one from the DOCX. The second
    // still begins with the "====" line, which none of the searches below looks for.
    for (const std::string& text : {r.out.substr(0, halves), r.out.substr(halves)}) {
        // The headers carry the page numbers, odd and even.
        EXPECT_NE(text.find("Odd 1"), std::string::npos) << text;
        // The page break line in the document gives it a second page, without which no even header
        // would be printed.
        EXPECT_NE(text.find("Even 2"), std::string::npos) << text;
        EXPECT_NE(text.find("The note text."), std::string::npos) << text;
    }
}

TEST(ExportReaders, LibreOfficeOpensEveryOdtAndDocx) {
    if (!have("soffice")) GTEST_SKIP() << "LibreOffice is not installed (scripts/setup.sh installs libreoffice-writer-nogui)";
    ScratchDir dir;
    const auto names = export_all(dir, copy_examples(dir));
    // One LibreOffice start for all the files: it is slow to start.
    std::string files;
    for (const std::string& n : names) files += " '" + n + ".odt' '" + n + "_docx.docx'";
    // The output of soffice is thrown away, so a failure shows only as its status here or as a
    // missing file below.
    const auto r = shell(dir, "soffice -env:UserInstallation=file://" + (dir / "profile").string() +
                                  " --headless --convert-to txt:Text --outdir txt" + files + " >/dev/null 2>&1");
    ASSERT_EQ(r.status, 0) << r.err;
    for (const std::string& n : names) {
        const auto expected = expected_paragraphs(dir, n);
        for (const std::string& out : {"txt/" + n + ".txt", "txt/" + n + "_docx.txt"}) {
            // One status covers the whole batch, so each result is looked for by itself.
            ASSERT_TRUE(fs::exists(dir / out)) << out << " was not made: LibreOffice did not open it";
            EXPECT_TRUE(paragraphs_in_order(expected, dir.read(out))) << out;
        }
    }
}

// The screenshot's pixels that are not white.
struct Ink {
    long dark = 0;
    // The start values suit min and max: the first dark pixel replaces both left and right. top
    // stays -1 when none is found, which the caller tests for.
    int top = -1, left = 1 << 30, right = -1;
};

// Measures the dark pixels in the first rows of a PNG, or in the whole picture when it has fewer
// rows.
Ink ink_in(const fs::path& png, int rows) {
    std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> s(cairo_image_surface_create_from_png(png.c_str()),
                                                                         cairo_surface_destroy);
    Ink ink;
    // cairo returns a surface in an error state, not null, for a file that it cannot read. The Ink
    // is then empty, with dark 0 and top -1, and fails the checks of the callers.
    if (cairo_surface_status(s.get()) != CAIRO_STATUS_SUCCESS) return ink;
    // Needed before the pixels are read directly, so that any pending drawing has reached memory.
    cairo_surface_flush(s.get());
    const int w = cairo_image_surface_get_width(s.get()), h = std::min(cairo_image_surface_get_height(s.get()), rows);
    const int stride = cairo_image_surface_get_stride(s.get());
    const unsigned char* data = cairo_image_surface_get_data(s.get());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Rows are stepped by the stride in bytes, since a row may be padded beyond its
            // pixels. Each pixel is one 32-bit word with red, green and blue from bit 16 down, so
            // the shifts do not depend on byte order.
            const auto* px = reinterpret_cast<const uint32_t*>(data + y * stride) + x;
            const int r = (*px >> 16) & 0xFF, g = (*px >> 8) & 0xFF, bl = *px & 0xFF;
            // The sum runs from 0 for black to 765 for white. A grey of 99 each counts (297) and
            // one of 100 each does not (300), which leaves out the pale edges of smoothed letters.
            if (r + g + bl < 300) {
                ++ink.dark;
                // Rows are read from the top down, so the first hit is the topmost.
                if (ink.top < 0) ink.top = y;
                ink.left = std::min(ink.left, x);
                ink.right = std::max(ink.right, x);
            }
        }
    return ink;
}

TEST(ExportReaders, ChromiumShowsTheHtmlPageWithTheTitleCentredAtTheTop) {
    std::string browser = have("chromium") ? "chromium" : have("chromium-browser") ? "chromium-browser" : "";
    if (browser.empty()) GTEST_SKIP() << "Chromium is not installed (scripts/setup.sh installs it)";
    ScratchDir dir;
    copy_examples(dir);
    export_all(dir, {"SAMPLE.DOC", "LETTER.DOC"});
    // Chromium will not start its sandbox as root, as in many containers, so the switch is added
    // only there.
    const std::string sandbox = ::geteuid() == 0 ? " --no-sandbox" : "";
    for (const std::string& n : std::vector<std::string>{"SAMPLE.DOC", "LETTER.DOC"}) {
        const auto r = shell(dir, browser + " --headless" + sandbox + " --disable-gpu --hide-scrollbars --window-size=800,1000 --screenshot=" +
                                      (dir / (n + ".png")).string() + " 'file://" + (dir / (n + ".html")).string() + "' >/dev/null 2>&1");
        // The picture itself is the proof of success; the browser's status is not checked.
        ASSERT_TRUE(fs::exists(dir / (n + ".png"))) << "no screenshot: " << r.err;
        const Ink all = ink_in(dir / (n + ".png"), 1000);
        EXPECT_GT(all.dark, 2000) << n << ": the page is blank";
    }
    // SAMPLE.DOC's first line is its centred title: the first ink on the
    // page, in the upper part, centred on the 800-pixel page.
    const Ink title = ink_in(dir / "SAMPLE.DOC.png", 90);
    ASSERT_GE(title.top, 0) << "nothing in the top of the page";
    EXPECT_LT(title.top, 90);
    // The window is 800 pixels wide, so the middle is 400. Ink from 250 to 560 has its middle at
    // 405 and passes.
    EXPECT_NEAR((title.left + title.right) / 2.0, 400, 30) << title.left << ".." << title.right;
    // A short mark, such as a page number, could be centred too but would be narrower than this.
    EXPECT_GT(title.right - title.left, 150) << "the title is a line of text";
}

TEST(ExportReaders, ImportOfTheMarkdownAndTextExportsGivesTheSameText) {
    ScratchDir dir;
    const auto names = export_all(dir, copy_examples(dir));
    for (const std::string& n : names) {
        // The direct text export is the reference, compared below byte for byte and without
        // normal(), so blank lines and spacing must survive the way back as well.
        const std::string original = dir.read(n + ".txt");
        auto r = run_torvale(dir, {"doc", "import", n + ".md", "--doc", "M.DOC"});
        ASSERT_EQ(r.status, 0) << n << ": " << r.err;
        // Each line of the text export becomes a paragraph of its own. By default lines without an
        // empty one between them would be joined and wrapped again.
        r = run_torvale(dir, {"doc", "import", n + ".txt", "--paragraphs", "line", "--doc", "T.DOC"});
        ASSERT_EQ(r.status, 0) << n << ": " << r.err;
        // Both names are used again for each example, so the status checks above matter: after a
        // failed import, the document of an earlier round could be the one compared.
        for (const char* back : {"M.DOC", "T.DOC"}) {
            r = run_torvale(dir, {"doc", "export", back, "--text", "-"});
            ASSERT_EQ(r.status, 0) << r.err;
            EXPECT_EQ(r.out, original) << n << " through " << back;
        }
    }
}

}  // namespace
}  // namespace tv
