// The index and table formatter: the engines on entry lines, and the
// row-25 dialogue run whole through `torvale run calcindex --request 8`.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "calc/index_format.hpp"
#include "host/editor_defaults.hpp"
#include "shared/base/width_table.hpp"
#include "support/block_lines.hpp"
#include "support/run_torvale.hpp"

namespace tv {
namespace {

using testing::run_torvale;
using testing::ScratchDir;
using Lines = std::vector<std::string>;

SharedBlock entries(const Lines& lines, const char* name = "NINDEX.QV", int ll = 60) {
    SharedBlock b = fresh_block();
    b.source_name = name;
    b.doc_name = name;
    b.active_left_margin = 1;
    b.active_line_length = static_cast<int16_t>(ll);
    testing::put_lines(b, lines, 1, 255);
    return b;
}

// Prepare, sort (for an index) and lay out in fixed pitch.
Lines fixed(SharedBlock& b, const Text& leader = ".") {
    prepare_entries(b, false);
    if (sorts(b, false)) sort_entries(b, false);
    format_fixed(b, leader);
    return testing::document_lines(b);
}

// The text, one blank, the leader up to the page list, the page list ending in column 60.
std::string led(const std::string& text, const std::string& pages, char leader = '.', int ll = 60) {
    // For "Printer" and "3, 7-9, 12" in 60 columns the leader gets 60 - 7 - 1 - 10 = 42
    // characters. Text, blank and pages together must not exceed ll, or the unsigned subtraction
    // wraps and the string cannot be built. The closing paragraph mark lies beyond column ll.
    return text + " " + std::string(static_cast<std::size_t>(ll) - text.size() - 1 - pages.size(), leader) + pages + "\x14";
}
// An entry without pages gets no leader; blanks fill it up to the line length, so "Plotter" is
// followed by 53 of them.
std::string heading(const std::string& text, int ll = 60) { return text + std::string(static_cast<std::size_t>(ll) - text.size(), ' ') + "\x14"; }

TEST(IndexFormat, FixedPitchEntriesHeadingsAndTableLines) {
    struct Case {
        const char* what;
        const char* name;
        Lines in;
        Lines out;
        Text leader = ".";
    };
    // In the input "]]" ends the entry's text and each page is followed by "," and usually "|";
    // the last comma is dropped in the output. A leading blank marks a sub-entry, which is sorted
    // only among those of its own entry. Where one word begins another, the longer comes first, so
    // "Printer" precedes "Print".
    const Case cases[] = {
        {"page list", "NINDEX.QV", {"printer]]3,|7-9,|12,|"}, {led("Printer", "3, 7-9, 12")}},
        {"never found and carried lines are headings", "NINDEX.QV", {"plotter]]", "/*carried]]", "ink\x14"},
         {heading("Carried"), heading("Ink"), heading("Plotter")}},
        {"table of contents: not sorted", "TABLE.QV", {"/.Printing]]14,", "/.Appendix]]2,"},
         {led("Printing", "14"), led("Appendix", "2")}},
        {"longer entries sort first", "NINDEX.QV", {"print]]1,|", "printer]]2,|", "Paper]]3,|"},
         {led("Paper", "3"), led("Printer", "2"), led("Print", "1")}},
        {"rule and blank leaders", "TABLE.QV", {"/.A]]1,"}, {led("A", "1", '_')}, "_"},
        {"blank leader", "TABLE.QV", {"/.A]]1,"}, {led("A", "1", ' ')}, " "},
        {"sub-entries stay under their entry", "NINDEX.QV", {"zebra]]9,|", " stripes]]8,|", " mane]]7,|", "apple]]1,|", " red]]2,|"},
         {led("Apple", "1"), led(" red", "2"), led("Zebra", "9"), led(" mane", "7"), led(" stripes", "8")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SharedBlock b = entries(c.in, c.name);
        EXPECT_EQ(fixed(b, c.leader), c.out);
        // Each line of the result must carry the margin and length it was laid out for, whatever
        // attributes the entries had before.
        for (int i = 1; i <= b.last_line; ++i) {
            EXPECT_EQ(b.attr(i, 0), 1);
            EXPECT_EQ(b.attr(i, 1), 60);
        }
    }
}

TEST(IndexFormat, LongPageListsGoOnInTheNextLine) {
    std::string list;
    // Twenty pages, 10 to 390 in steps of 20, are too many for one line of 40 columns and spread
    // over three.
    for (int p = 1; p <= 40; p += 2) list += std::to_string(p * 10) + ",|";
    SharedBlock b = entries({"key]]" + list, "next]]5,|"}, "NINDEX.QV", 40);
    const Lines out = fixed(b);
    ASSERT_EQ(out.size(), 4u);
    // The first part keeps its final ","; each line ends in column 40.
    EXPECT_EQ(out[0], "Key .." + std::string("10, 30, 50, 70, 90, 110, 130, 150,") + "\x14");
    EXPECT_EQ(out[1], " 170, 190, 210, 230, 250, 270, 290, 310,\x14");
    // The last part holds 18 characters, so 22 blanks push it to the right edge; a continuation
    // line has no leader.
    EXPECT_EQ(out[2], std::string(22, ' ') + "330, 350, 370, 390\x14");
    EXPECT_EQ(out[3], led("Next", "5", '.', 40));
    for (const auto& l : out) EXPECT_EQ(l.size(), 41u) << l;
}

TEST(IndexFormat, AWordLongerThanTheLineIsCutNotLost) {
    SharedBlock b = entries({"abcdefghijklmnopqrstuvwxyz]]1,|"}, "NINDEX.QV", 10);
    const Lines out = fixed(b);
    // Collecting the small letters across all lines shows that the pieces come in order with none
    // dropped or doubled, wherever the cuts fall. The "a" is absent because it was capitalised.
    std::string letters;
    for (const auto& l : out)
        for (char c : l)
            if (c >= 'a' && c <= 'z') letters += c;
    EXPECT_EQ(out.at(0).substr(0, 10), "Abcdefghij");
    EXPECT_EQ(letters, "bcdefghijklmnopqrstuvwxyz");
}

TEST(IndexFormat, NoRoomForALeaderInTrueProportionalGivesNone) {
    // An entry that fits the 360 units of 60 columns but leaves less than
    // the leader's gap of 10.
    std::string text = "M";
    while (text_width(text + "m12").value < 360) text += 'm';
    // Guards the set-up: if the width table changed so that 10 or more units were left, the case
    // would no longer test what it claims.
    ASSERT_GT(text_width(text + "12").value, 350);
    SharedBlock b = entries({text + "]]12"}, "TABLE.QV", 60);  // a page without its ","
    prepare_entries(b, false);
    format_proportional(b, ".");
    EXPECT_EQ(b.doc_lines[1], text + "  12\x14");
}

TEST(IndexFormat, SortOnlyCapitalisesAndKeepsTheLines) {
    SharedBlock b = entries({"pear]]2,|", "apple]]1,|", "/.x"}, "MY.DOC");
    // With true, preparing leaves "]]", "|" and the "/." line as they are, so the file can still
    // be formatted afterwards. "/.x" is not capitalised and sorts ahead of the letters.
    prepare_entries(b, true);
    sort_entries(b, true);
    EXPECT_EQ(testing::document_lines(b), (Lines{"/.x", "Apple]]1,|", "Pear]]2,|"}));
    EXPECT_EQ(b.source_name, "MY.DOC");
}

TEST(IndexFormat, SizeLimit) {
    SharedBlock b = entries(Lines(500, "a]]1,|"), "NINDEX.QV", 80);
    EXPECT_FALSE(too_large(b));
    // Only the line count is raised, with no text added: the check goes by last_line, and 500
    // lines of 80 columns are the most it accepts.
    b.last_line = 501;
    EXPECT_TRUE(too_large(b));
}

TEST(IndexFormat, TrueProportionalMeasuresAndAddsOnePsLine) {
    SharedBlock b = entries({"printer]]3,|7-9,|12,|"}, "NINDEX.QV", 60);
    prepare_entries(b, false);
    format_proportional(b, ".");
    append_proportional_line(b);
    // The second call must add nothing, so formatting a file again does not pile up "/PS" lines.
    append_proportional_line(b);
    const Lines out = testing::document_lines(b);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[1], "/PS\x14");
    // The measured line fills 360 units less the remainder of a dot's 3.
    const int w = text_width(out[0]).value;
    EXPECT_LE(w, 360);
    EXPECT_GT(w, 360 - 3 - 5);
    EXPECT_EQ(out[0].substr(0, 9), "Printer ." );
    // Unlike fixed pitch, the proportional layout puts a blank between the leader and the page
    // list.
    EXPECT_EQ(out[0].substr(out[0].size() - 12), " 3, 7-9, 12\x14");
}

TEST(IndexFormat, AlphabetHeadingsBeforeEachNewInitial) {
    SharedBlock b = entries({"Apple]]1,|", "Avocado]]2,|", "Banana]]3,|"}, "NINDEX.QV", 20);
    fixed(b);
    alphabet_headings(b, false);
    const Lines out = testing::document_lines(b);
    // Each new initial brings five lines with the letter on the third: 3 entries + 2 x 5 = 13.
    // "Avocado" shares its initial with "Apple" and adds none.
    ASSERT_EQ(out.size(), 13u);
    EXPECT_EQ(out[0], "\x14");
    EXPECT_EQ(out[2], std::string(9, ' ') + "A\x14");
    EXPECT_EQ(out[5].substr(0, 5), "Apple");
    EXPECT_EQ(out[6].substr(0, 7), "Avocado");
    EXPECT_EQ(out[9], std::string(9, ' ') + "B\x14");
    EXPECT_EQ(out[12].substr(0, 6), "Banana");
    // A printer with codes: the letter between characters 2 and 1.
    SharedBlock p = entries({"Apple]]1,|"}, "NINDEX.QV", 20);
    p.printer_type = 1;
    fixed(p);
    alphabet_headings(p, false);
    // The literal is split because "\x02A" would be read as a single hex escape. The letter keeps
    // its place after 9 blanks, as without codes.
    EXPECT_EQ(p.doc_lines[3], std::string(9, ' ') + "\x02" "A\x01\x14");
    // The third attribute makes room for the two code characters, which count in the text but not
    // in the line's columns.
    EXPECT_EQ(p.attr(3, 2), 2);
}

TEST(IndexFormat, ResultNames) {
    for (const auto& [in, out] : std::vector<std::pair<std::string, std::string>>{
             {"NINDEX.QV", "FINDEX.QV"}, {"TABLE.QV", "FTABLE.QV"}, {"OTHER.DOC", "OTHER.DOC"}}) {
        // No lines are needed, since the new name depends on the old one alone; names other than
        // the two special ones stay as they are.
        SharedBlock b = entries({}, in.c_str());
        name_result(b);
        EXPECT_EQ(b.source_name, out);
        EXPECT_EQ(b.doc_name, out);
    }
}

// --- The whole program ------------------------------------------------------

std::vector<std::string> index_args(const std::string& keys) {
    return {"run", "calcindex", "--request", "8", "--set", "source_name=NINDEX.QV", "--set", "doc_name=NINDEX.QV",
            "--set", "last_line=2", "--set", "doc_lines[1]=printer]]3,|7-9,|12,|", "--set", "doc_lines[2]=plotter]]",
            "--set", "active_left_margin=1", "--set", "active_line_length=60", "--keys", keys,
            "--get", "request_code", "--get", "doc_lines[1]", "--get", "doc_lines[2]", "--get", "doc_lines[3]",
            "--get", "source_name", "--get", "doc_name", "--get", "last_line", "--get", "active_line_length",
            "--get", "active_left_margin", "--get", "cursor_row"};
}

TEST(IndexFormatRun, DialogueThenFormattedIndex) {
    ScratchDir dir;
    // The answers in turn: fix it, not sort only, not true proportional, no changed parameters,
    // dots, no alphabet headings. The "x" is no valid answer and is passed over, and small letters
    // count like capitals.
    const auto r = run_torvale(dir, index_args("yNN" "x" "N" "1N"));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fields_are(r, {{"request_code", "2"}, {"doc_lines[1]", "Plotter" + std::string(53, ' ') + "<20>"},
                               {"doc_lines[2]", "Printer " + std::string(42, '.') + "3, 7-9, 12<20>"},
                               {"source_name", "FINDEX.QV"}, {"doc_name", "FINDEX.QV"}}));
    EXPECT_EQ(r.trace, std::vector<std::string>{"TORVALE.EXE"});
}

TEST(IndexFormatRun, ChangedMarginsAndTheirLimits) {
    ScratchDir dir;
    // Left margin 99 is lowered to 55, line length 5 raised to 10.
    const auto r = run_torvale(dir, index_args("YNN" "Y" "<Del><Del>99<Enter>" "<Del><Del><Del>5<Enter>" "N" "3N"));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.get("active_left_margin"), "55");
    EXPECT_EQ(r.get("active_line_length"), "10");
}

TEST(IndexFormatRun, SortOnly) {
    ScratchDir dir;
    // The second "Y" ends the dialogue: no layout questions follow, the separators stay and the
    // file keeps its name.
    const auto r = run_torvale(dir, index_args("YY"));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.get("doc_lines[1]"), "Plotter]]");
    EXPECT_EQ(r.get("doc_lines[2]"), "Printer]]3,|7-9,|12,|");
    EXPECT_EQ(r.get("source_name"), "NINDEX.QV");
    EXPECT_EQ(r.row(25).substr(0, 8), "SORT : *");
}

TEST(IndexFormatRun, PromptsOnRow25) {
    ScratchDir dir;
    // Each run gets one answer more than the last and stops when its keys run out, which leaves
    // the next question on the row.
    EXPECT_EQ(run_torvale(dir, index_args("")).row(25).substr(0, 12), "FIXIT: <Y/N>");
    EXPECT_EQ(run_torvale(dir, index_args("Y")).row(25).substr(0, 24), "FIXIT:  SORT ONLY <Y/N>?");
    const auto margins = run_torvale(dir, index_args("YNN"));
    EXPECT_EQ(margins.row(25).substr(8, 30), " LEFT MARGIN: 1     LINE LENGT");
    EXPECT_NE(margins.row(25).find(" CHANGE PARAMETERS <Y/N>?"), std::string::npos);
    EXPECT_EQ(run_torvale(dir, index_args("YNNN")).row(25).substr(8, 39), "<1> DOTS      <2> LINES      <3> SPACES");
    EXPECT_EQ(run_torvale(dir, index_args("YNNN1")).row(25).substr(8, 20), "ALPHA HEADINGS <Y/N>");
}

TEST(IndexFormatRun, FixitNoLeavesEveryFieldUntouched) {
    ScratchDir dir;
    std::vector<std::string> first = index_args("N");
    // The option goes in after "run calcindex". This first run only serves to write a block file
    // with the fields set.
    first.insert(first.begin() + 2, {"--block", "A.BLK"});
    ASSERT_EQ(run_torvale(dir, first).status, 0);
    const std::string before = dir.read("A.BLK");
    dir.write("B.BLK", before);
    // Neither --request nor --set is given, so all values come from the file, and a byte
    // comparison shows any field written. Answering no even leaves request_code at 8, where the
    // other paths set 2.
    const auto r = run_torvale(dir, {"run", "calcindex", "--block", "B.BLK", "--keys", "n", "--get", "request_code"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.get("request_code"), "8");
    EXPECT_EQ(dir.read("B.BLK"), before);
}

TEST(IndexFormatRun, TableOfContentsIsNotSortedNorAskedForSortOrHeadings) {
    ScratchDir dir;
    // Four answers are enough here, since the sort and heading questions are left out; one
    // question too many would exhaust the keys and fail the status check.
    const auto r = run_torvale(dir, {"run", "calcindex", "--request", "8", "--set", "source_name=TABLE.QV", "--set",
                                     "last_line=2", "--set", "doc_lines[1]=/.Printing]]14,", "--set", "doc_lines[2]=/.Appendix]]2,",
                                     "--set", "active_left_margin=1", "--set", "active_line_length=30", "--keys", "YNN1",
                                     "--get", "doc_lines[1]", "--get", "doc_lines[2]", "--get", "source_name", "--get",
                                     "request_code"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fields_are(r, {{"doc_lines[1]", "Printing " + std::string(19, '.') + "14<20>"},
                               {"doc_lines[2]", "Appendix " + std::string(20, '.') + "2<20>"}, {"source_name", "FTABLE.QV"},
                               {"request_code", "2"}}));
}

TEST(IndexFormatRun, TrueProportionalEndsWithAPsLine) {
    ScratchDir dir;
    const auto r = run_torvale(dir, index_args("YNYN1N"));
    ASSERT_EQ(r.status, 0) << r.err;
    // Two entries and the added "/PS" line make 3.
    EXPECT_EQ(r.get("last_line"), "3");
    EXPECT_EQ(r.get("doc_lines[3]"), "/PS<20>");
    EXPECT_EQ(r.get("doc_lines[2]").substr(0, 9), "Printer .");
}

TEST(IndexFormatRun, TooLargeToFormat) {
    ScratchDir dir;
    std::vector<std::string> args = index_args("YNNN1N");
    // The later --set options override the last_line and active_line_length that index_args gave.
    // The refusal still hands back normally, with request_code 2, but the result is not renamed.
    args.insert(args.end(), {"--set", "last_line=700", "--set", "active_line_length=80"});
    const auto r = run_torvale(dir, args);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.row(25).substr(0, 37), "FILE TOO LARGE TO FORMAT - See Manual");
    EXPECT_EQ(r.get("source_name"), "NINDEX.QV");
    EXPECT_EQ(r.get("request_code"), "2");
}

}  // namespace
}  // namespace tv
