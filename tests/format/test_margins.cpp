// The margin pass and the re-wrap engine: which lines move to the new
// margins, how paragraphs are filled again, and that no word is lost.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "format/margins.hpp"
#include "format_rig.hpp"

namespace tv {
namespace {

using namespace format;
using testing::scripted_machine;

// Checks that a change of margins moves and re-wraps the lines it concerns, and that no word is
// lost on the way. Tests put Line values into a block with load, run run_margin_pass,
// rewrap_document or reflow_paragraph, and compare what texts_of, lines_of or words_of read back.
// run_margin_pass needs a whole machine because it can ask and report on the console; the two
// engines take the bare block. Lines carry their own left margin and length, and quotations at
// other values show that the engines keep off them. The last test takes a document file through
// the settings screen.
struct Line {
    std::string text;
    int left = 10, length = 65;
};

// Clears the whole block first, so nothing from an earlier text stays behind last_line. The
// width-free count is stored along with the text because the engines rely on it for the room in a
// line. An empty list still gives last_line 1, as a document has at least one line; the list may
// hold at most max_text_lines.
void load(SharedBlock& b, const std::vector<Line>& lines) {
    for (int i = 1; i <= max_text_lines; ++i) clear_line(b, i);
    int i = 0;
    for (const auto& l : lines) {
        ++i;
        b.doc_lines[static_cast<std::size_t>(i)] = l.text;
        b.attr(i, 0) = static_cast<int16_t>(l.left);
        b.attr(i, 1) = static_cast<int16_t>(l.length);
        b.attr(i, 2) = static_cast<int16_t>(width_free_count(b, l.text));
    }
    b.last_line = static_cast<int16_t>(std::max(i, 1));
}

std::vector<Line> lines_of(const SharedBlock& b) {
    std::vector<Line> out;
    // Reads up to last_line, so text left behind the end would not show here; the Rewrap tests
    // look at those lines separately.
    for (int i = 1; i <= b.last_line; ++i) out.push_back({line(b, i), b.attr(i, 0), b.attr(i, 1)});
    return out;
}

std::vector<std::string> texts_of(const SharedBlock& b) {
    std::vector<std::string> out;
    for (const auto& l : lines_of(b)) out.push_back(l.text);
    return out;
}

const std::string mark(1, paragraph_mark);
const std::string hyphen(1, soft_hyphen);

// The margin pass after the settings screen changed the main margins.
Machine pass(const std::vector<Line>& lines, int old_length, int new_length, int old_left, int new_left,
             std::string_view keys = {}) {
    Machine m = scripted_machine(keys);
    load(m.block, lines);
    m.block.line_length = static_cast<int16_t>(new_length);
    m.block.left_margin = static_cast<int16_t>(new_left);
    // base holds the margins from before the change and the block the new ones. The pass needs
    // both: the loaded lines still carry the old values, and that is how it tells main text from
    // quotations.
    MarginBaseline base{static_cast<int16_t>(old_length), static_cast<int16_t>(old_left), new_left != old_left};
    run_margin_pass(m, base);
    EXPECT_FALSE(base.left_margin_changed);
    return m;
}

TEST(MarginPass, ShorterLineLengthRewrapsOnlyTheBaselineLines) {
    const std::string quote = "A quotation set in narrower margins, left alone.";
    // The first new line is 39 characters; " dog" would make it 43 of 40. "away" is drawn up from
    // the next line because no mark stands between them. The quotation has 15 and 50 instead of
    // the old 10 and 65, so it keeps its text and margins.
    Machine m = pass({{"The quick brown fox jumps over the lazy dog and then runs far"}, {"away" + mark}, {quote + mark, 15, 50}}, 65, 40, 10, 10);
    EXPECT_EQ(texts_of(m.block), (std::vector<std::string>{"The quick brown fox jumps over the lazy",
                                                           "dog and then runs far away" + mark, quote + mark}));
    EXPECT_EQ(m.block.attr(1, 1), 40);
    EXPECT_EQ(m.block.attr(2, 1), 40);
    EXPECT_EQ(m.block.attr(3, 1), 50);
    EXPECT_EQ(m.block.attr(3, 0), 15);
    // The active length follows the new setting, and the cursor goes back to the top, since line
    // numbers from before the re-wrap no longer point at the same text.
    EXPECT_EQ(m.block.active_line_length, 40);
    EXPECT_EQ(m.block.current_line, 0);
    EXPECT_EQ(m.block.cursor_row, 1);
}

TEST(MarginPass, LeftMarginShiftWithAndWithoutTheAlternateMargins) {
    struct Case {
        const char* answer;
        std::vector<int> lefts;
        int alternate;
    };
    // The shift is 15 - 10 = 5. After Y it also reaches lines at other margins and the alternate
    // margin: 20 becomes 25 and 12 becomes 17, while 53 + 5 = 58 is held at 55. After N, only the
    // line at the old main margin moves.
    for (const Case& c : {Case{"Y", {15, 25, 55}, 17}, Case{"N", {15, 20, 53}, 12}}) {
        SCOPED_TRACE(c.answer);
        Machine m = scripted_machine(c.answer);
        load(m.block, {{"a" + mark, 10, 65}, {"b" + mark, 20, 40}, {"c" + mark, 53, 20}});
        m.block.alternate_left_margin = 12;
        m.block.line_length = 65;
        m.block.left_margin = 15;
        // The old length equals the new one, so the pass has margins to shift but no reason to
        // re-wrap.
        MarginBaseline base{65, 10, true};
        run_margin_pass(m, base);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(m.block.attr(i + 1, 0), c.lefts[static_cast<std::size_t>(i)]) << i;
        EXPECT_EQ(m.block.alternate_left_margin, c.alternate);
        EXPECT_EQ(m.block.active_left_margin, 15);
        EXPECT_EQ(texts_of(m.block), (std::vector<std::string>{"a" + mark, "b" + mark, "c" + mark}));  // not re-wrapped
    }
}

TEST(MarginPass, NothingChangedNothingDone) {
    Machine m = pass({{"word word", 10, 65}, {"more"}}, 65, 65, 10, 10);
    // A re-wrap would have joined these two lines, as no mark parts them and both fit in 65
    // columns; finding them apart shows that the engine did not run.
    EXPECT_EQ(texts_of(m.block), (std::vector<std::string>{"word word", "more"}));
}

// length goes to rewrap_document together with left margin 10; a line in before with another
// length stands for text at foreign margins.
struct WrapCase {
    const char* name;
    std::vector<Line> before;
    int length;
    std::vector<std::string> after;
};

TEST(Rewrap, Paragraphs) {
    const std::string letters70(70, 'x');
    // A word of 70 letters is cut into 39 and 31, so a cut piece is one short of the length of 40,
    // while a word of exactly 40 stays whole. Where the soft hyphen stays, 21 characters stand
    // before the half word; joined, its 4 + 11 letters would end at column 36 of 30. In the last
    // case 38 letters, a blank and "b" fill 40 columns, and the mark after them is not counted.
    const WrapCase cases[] = {
        {"an unbroken word keeps every character", {{letters70 + mark, 10, 40}}, 40,
         {std::string(39, 'x'), std::string(31, 'x') + mark}},
        {"a word of exactly the line length stays whole", {{std::string(40, 'y') + " z" + mark, 10, 40}}, 40,
         {std::string(40, 'y'), "z" + mark}},
        {"an emptied line goes and the next paragraph moves up",
         {{"one two", 10, 40}, {"three" + mark, 10, 40}, {"next" + mark, 10, 40}}, 40,
         {"one two three" + mark, "next" + mark}},
        {"a paragraph mark holds the next line back", {{"short" + mark, 10, 40}, {"next line", 10, 40}}, 40,
         {"short" + mark, "next line"}},
        {"a mark alone is a paragraph of its own", {{"text", 10, 40}, {mark, 10, 40}, {"after", 10, 40}}, 40,
         {"text", mark, "after"}},
        {"soft hyphen halves join when the word fits",
         {{"alpha hyph" + hyphen, 10, 40}, {"enation beta" + mark, 10, 40}}, 40, {"alpha hyphenation beta" + mark}},
        {"soft hyphen stays when the word does not fit",
         {{"aaaaaaaaa bbbbbbbbbb hyph" + hyphen, 10, 30}, {"enationxxxx" + mark, 10, 30}}, 30,
         {"aaaaaaaaa bbbbbbbbbb hyph" + hyphen, "enationxxxx" + mark}},
        {"a leftover soft hyphen before a blank joins the halves", {{"hyph" + hyphen + " enation" + mark, 10, 40}}, 40,
         {"hyphenation" + mark}},
        {"the reflow stops at another line length",
         {{"aa bb", 10, 40}, {"cc dd", 10, 40}, {"ee ff", 10, 50}}, 40, {"aa bb cc dd", "ee ff"}},
        {"the first line keeps its indent", {{"   indented", 10, 40}, {"   more" + mark, 10, 40}}, 40,
         {"   indented more" + mark}},
        {"blanks inside a line are kept", {{"a  b", 10, 40}, {"c" + mark, 10, 40}}, 40, {"a  b c" + mark}},
        {"the paragraph mark takes no room", {{std::string(38, 'a') + " b" + mark, 10, 40}}, 40,
         {std::string(38, 'a') + " b" + mark}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SharedBlock b = fresh_block();
        load(b, c.before);
        rewrap_document(b, 10, c.length);
        EXPECT_EQ(texts_of(b), c.after);
        // The stored count must be renewed wherever text moves, or the next wrap would work out
        // the room from a stale number.
        for (int i = 1; i <= b.last_line; ++i) EXPECT_EQ(b.attr(i, 2), width_free_count(b, line(b, i)));
        // Joining paragraphs frees lines at the end; these must be emptied, not just left behind
        // last_line.
        for (int i = b.last_line + 1; i <= b.last_line + 3; ++i) EXPECT_TRUE(line(b, i).empty());
    }
}

TEST(Rewrap, WidthFreeCharactersTakeNoRoom) {
    SharedBlock b = fresh_block();
    const std::string bold(1, '\x02');
    // Twenty letters and four printer controls fit a line of 21.
    load(b, {{bold + "aaaaaaaaa" + bold + " " + bold + "bbbbbbbbbb" + bold, 10, 21}, {"c" + mark, 10, 21}});
    rewrap_document(b, 10, 21);
    EXPECT_EQ(texts_of(b), (std::vector<std::string>{bold + "aaaaaaaaa" + bold + " " + bold + "bbbbbbbbbb" + bold,
                                                     "c" + mark}));
    EXPECT_EQ(b.attr(1, 2), 4);
}

// The words of a document in order: soft-hyphen halves joined, paragraph
// marks kept as words of their own.
std::vector<std::string> words_of(const SharedBlock& b, int from = 1, int to = -1) {
    // A negative to means up to the last line.
    if (to < 0) to = b.last_line;
    std::string all;
    for (int i = from; i <= to; ++i) {
        std::string t = line(b, i);
        // A line end counts as a blank unless a soft hyphen closes the line, so two different
        // wrappings of one text give the same list.
        if (!t.empty() && t.back() == soft_hyphen)
            t.pop_back();
        else
            t += ' ';
        all += t;
    }
    std::vector<std::string> out;
    std::string w;
    for (char c : all) {
        if (c == ' ' || c == paragraph_mark) {
            if (!w.empty()) out.push_back(w);
            w.clear();
            // Keeping the mark in the list makes a lost, doubled or shifted paragraph end show up
            // as a difference.
            if (c == paragraph_mark) out.push_back(mark);
        } else {
            w += c;
        }
    }
    if (!w.empty()) out.push_back(w);
    return out;
}

// A random document: paragraphs of random words at the main margins, some
// broken with soft hyphens, and quotations at other margins.
std::vector<Line> random_document(std::mt19937& rng, int paragraphs, int length) {
    std::uniform_int_distribution<int> word_len(1, 9), words_in(1, 40), pick(0, 9);
    std::vector<Line> doc;
    for (int p = 0; p < paragraphs; ++p) {
        const bool quote = pick(rng) == 0;
        // The left margin of 15 is what the test later knows quotations by; their length of 50 can
        // also come up as a main length.
        const int left = quote ? 15 : 10, len = quote ? 50 : length;
        std::string cur;
        const int n = words_in(rng);
        for (int k = 0; k < n; ++k) {
            std::string w;
            for (int j = word_len(rng); j > 0; --j) w += static_cast<char>('a' + pick(rng));
            // The control replaces the first letter, so a word of one letter becomes the control
            // alone. size() below counts it too, so lines may come out narrower than they could
            // be, but not too wide.
            if (pick(rng) == 1) w[0] = '\x02';  // a width-free printer control
            if (!cur.empty() && static_cast<int>(cur.size() + 1 + w.size()) > len) {
                // The 3 is for the blank, one letter and the soft hyphen that follow cur. The word
                // needs at least three characters, so two or more are left for the next line.
                if (pick(rng) < 3 && w.size() > 2 && static_cast<int>(cur.size() + 3) <= len) {
                    doc.push_back({cur + " " + w.substr(0, 1) + std::string(1, soft_hyphen), left, len});
                    cur = w.substr(1);
                    // The rest of the word is already in cur; going on to the append below would
                    // write the word twice.
                    continue;
                }
                doc.push_back({cur, left, len});
                cur.clear();
            }
            cur += (cur.empty() ? "" : " ") + w;
        }
        // The mark may take the text one past len, which is allowed because it needs no column.
        doc.push_back({cur + mark, left, len});
    }
    return doc;
}

void expect_fits(const SharedBlock& b, int length) {
    for (int i = 1; i <= b.last_line; ++i) {
        const std::string& t = line(b, i);
        // Lines of another length were not re-wrapped to this one and say nothing about the
        // engine.
        if (b.attr(i, 1) != length) continue;
        // Controls and a closing mark need no column: 38 letters, a blank, a letter and the mark
        // are 41 characters but count as 40.
        const int visible = static_cast<int>(t.size()) - width_free_count(b, t) - (ends_with_mark(t) ? 1 : 0);
        EXPECT_LE(visible, length) << "line " << i << ": " << t;
    }
}

TEST(Rewrap, RandomDocumentsKeepTheirWordsAndFit) {
    std::mt19937 rng(1988);
    // Words have at most 9 letters, so from length 10 on none has to be cut; a cut word would read
    // back as two and fail the comparison.
    std::uniform_int_distribution<int> lengths(10, 90);
    for (int round = 0; round < 150; ++round) {
        SCOPED_TRACE(round);
        const int from = lengths(rng), to = lengths(rng);
        SharedBlock b = fresh_block();
        load(b, random_document(rng, 12, from));
        // Taken from the loaded block, before the first re-wrap, as the measure for both passes
        // below.
        const auto words = words_of(b);
        std::vector<Line> quotes;
        for (const auto& l : lines_of(b))
            if (l.left == 15) quotes.push_back(l);

        // The second pass goes back to the old length and starts from the engine's own output, so
        // its joins and soft hyphens are put to the test as well.
        for (int length : {to, from}) {
            // The new length must be on the lines before the call, since the engine leaves lines
            // of another length alone. The loop reads last_line afresh because the pass before may
            // have changed it.
            for (int i = 1; i <= b.last_line; ++i)
                if (b.attr(i, 0) == 10) b.attr(i, 1) = static_cast<int16_t>(length);
            rewrap_document(b, 10, length);
            ASSERT_EQ(words_of(b), words);
            expect_fits(b, length);
            std::vector<Line> quotes_now;
            for (const auto& l : lines_of(b))
                if (l.left == 15) quotes_now.push_back(l);
            // Must stop on a mismatch, as the loop below indexes quotes_now by the size of quotes.
            ASSERT_EQ(quotes_now.size(), quotes.size());
            for (std::size_t q = 0; q < quotes.size(); ++q) EXPECT_EQ(quotes_now[q].text, quotes[q].text);
        }
    }
}

TEST(Rewrap, AFullDocumentStopsAtTheBlocksCapacity) {
    // 1083 lines of 65 columns in paragraphs of three lines: none may grow.
    std::vector<Line> doc;
    // Three such lines joined by blanks are 3 x 64 + 2 = 194 columns, which at 40 need at least
    // five lines; a paragraph cannot be re-wrapped within its own three.
    const std::string full = "abcdefghi abcdefghi abcdefghi abcdefghi abcdefghi abcdefghi abcd";  // 64
    for (int i = 1; i <= max_text_lines; ++i) doc.push_back({full + (i % 3 == 0 ? mark : ""), 10, 65});
    Machine m = scripted_machine();
    load(m.block, doc);
    const auto words = words_of(m.block);
    m.block.line_length = 40;
    MarginBaseline base{65, 10, false};
    // The user is told where the re-wrap stopped, and the pass waits for a key.
    EXPECT_THROW(run_margin_pass(m, base), KeysExhausted);
    std::string row;
    for (int c = 1; c <= 47; ++c) row += static_cast<char>(m.console.cell_char(25, c));
    EXPECT_EQ(row, "DOCUMENT FULL: NOT RE-WRAPPED FROM LINE 1 - PRE");
    EXPECT_EQ(words_of(m.block), words);
    EXPECT_EQ(m.block.last_line, max_text_lines);

    // A shorter document grows up to the limit, then keeps the rest as it was.
    SharedBlock b = fresh_block();
    load(b, std::vector<Line>(doc.begin(), doc.begin() + 900));
    // Called without run_margin_pass, the engine needs the new length set on the lines by hand.
    for (int i = 1; i <= b.last_line; ++i) b.attr(i, 1) = 40;
    const auto words900 = words_of(b);
    const RewrapResult r = rewrap_document(b, 10, 40);
    EXPECT_EQ(words_of(b), words900);
    // Above 1 means that some paragraphs were re-wrapped before the room ran out; the lines before
    // this number are then held to the new length.
    EXPECT_GT(r.first_not_rewrapped, 1);
    EXPECT_LE(b.last_line, rewrap_line_limit);
    // The 1 taken off makes room for a paragraph mark.
    for (int i = 1; i < r.first_not_rewrapped; ++i) EXPECT_LE(static_cast<int>(line(b, i).size()) - 1, 40);
}

TEST(Reflow, FromOneLineOnToTheParagraphEnd) {
    SharedBlock b = fresh_block();
    load(b, {{"keep this line" + mark, 10, 20}, {"aaaa bbbb", 10, 20}, {"cccc", 10, 20}, {"dd" + mark, 10, 20},
             {"after" + mark, 10, 20}});
    ASSERT_TRUE(reflow_paragraph(b, 2));
    EXPECT_EQ(texts_of(b), (std::vector<std::string>{"keep this line" + mark, "aaaa bbbb cccc dd" + mark,
                                                     "after" + mark}));
    EXPECT_EQ(b.last_line, 3);
    EXPECT_TRUE(line(b, 4).empty());
}

// The README's example: the letter's line length changed from 65 to 40 on
// the settings screen, saved, and read back.
TEST(MarginPass, TheExampleLetterFromTheReadme) {
    // The example is copied so that the run reads and saves in the scratch directory.
    testing::ScratchDir dir;
    std::filesystem::copy_file(testing::examples_dir() / "MARGINS.DOC", dir / "MARGINS.DOC");
    // The script works by position: two <Enter> pass the fields before the line length, three
    // <Del> clear the old value, and further <Enter> pass what follows. A field added to or taken
    // from the settings screen shifts the rest of the script.
    const auto r = testing::run_docformat(
        dir, {"--doc", "MARGINS.DOC", "--request", "22", "--save", "MARGINS40.DOC", "--keys",
              "<Enter><Enter><Del><Del><Del>40<Enter><Enter><Enter><Enter><Enter><Enter><Enter><Enter><Enter><Enter>"
              "<Enter><Enter>NNNN1"},
        {"line_length", "last_line", "doc_lines[1]", "doc_lines[8]", "line_attr[8][1]", "request_code"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fields_are(r, {{"line_length", "40"}, {"last_line", "10"},
                               {"doc_lines[1]", "Margins are kept line by line. Every"},
                               {"doc_lines[8]", "A quotation keeps its own margins and is not re-wrapped.<20>"},
                               {"line_attr[8][1]", "55"}, {"request_code", "22"}}));
    EXPECT_TRUE(std::filesystem::exists(dir / "MARGINS40.DOC"));
}

}  // namespace
}  // namespace tv
