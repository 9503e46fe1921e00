// Document files through the host: --doc before a run, --save after it, and
// `torvale doc show`.
#include <gtest/gtest.h>

#include "support/run_names.hpp"

namespace tv {
namespace {

// Drives the torvale binary over small document files built byte by byte, then checks exit status,
// messages and the fields printed by --get or `doc show`. A document line is text followed by
// three numbers, with character 254 after the text and after each number; the first line also
// carries the delimiter groups and a final record that starts with 255. The round trip loads and
// saves twice, so fields and bytes can be compared between runs.
const std::string sep = "\xFE";

// The three numbers come back as line_attr[i][0] to [2]. For example, line("  two", 5, 20, 1) is
// shown by `doc show` as "[5,20,1]   two".
std::string line(const std::string& text, int lm, int ll, int free) {
    return text + sep + std::to_string(lm) + sep + std::to_string(ll) + sep + std::to_string(free) + sep;
}

// Every field a document load sets, as --get arguments.
std::vector<std::string> document_gets(int lines) {
    std::vector<std::string> names = {"last_line",     "left_margin",   "line_length",   "line_spacing",  "spacing_extra",
                                      "first_page_number", "lines_per_page", "top_margin", "page_length", "print_type",
                                      "alternate_left_margin", "alternate_line_length", "active_left_margin",
                                      "active_line_length", "format_word1", "format_word4", "format_word5", "author",
                                      "text_setting2", "text_setting4", "text_setting5", "text_setting6", "text_setting7",
                                      "ruler_tabs", "ruler_line"};
    for (int k = 0; k < 17; ++k) names.push_back("format_values[" + std::to_string(k) + "]");
    for (int k = 0; k < 10; ++k) names.push_back("group3_texts[" + std::to_string(k) + "]");
    for (int k = 1; k <= 8; ++k) names.push_back("header_texts[" + std::to_string(k) + "]");
    for (int k = 1; k <= 8; ++k) names.push_back("footer_texts[" + std::to_string(k) + "]");
    // Runs from entry 0 to one past the last line, so text loaded one place too early or too late
    // shows up in the comparison. With lines = 3 that is entries 0 to 4.
    for (int i = 0; i <= lines + 1; ++i) {
        names.push_back("doc_lines[" + std::to_string(i) + "]");
        for (int j = 0; j < 3; ++j) names.push_back("line_attr[" + std::to_string(i) + "][" + std::to_string(j) + "]");
    }
    return get_args(names);
}

TEST(DocOption, SavedAndLoadedAgainGivesTheSameFields) {
    ScratchDir dir;
    // Groups in the order 8, 7, 6, 3, 5, 4; a text may hold the delimiter of a group before it.
    std::string first = line("Dear \x01<Ann>\x14", 12, 55, 1);
    first += "\x08  I   I\x08";
    // The leading 7 opens the group and seven more close seven texts, the first "h2\x80odd" and
    // six empty ones.
    first += "\x07h2\x80odd\x07\x07\x07\x07\x07\x07\x07";
    // The first text here is itself a 7, the delimiter of the group just read. It must arrive as
    // footer_texts[2]=<7>, so a reader can't split the whole line on one delimiter.
    first += "\x06\x07\x06\x06\x06\x06\x06\x06\x06";
    // The literals are split because a hex escape takes in all hex digits after it: "\x03a" would
    // be one character, not 3 and "a". The ten texts are "a\x06", eight empty ones and "z".
    first += "\x03" "a\x06" "\x03" "\x03\x03\x03\x03\x03\x03\x03\x03z\x03";
    first += "\x05" "1\x05" "8\x05" "70\x05" "-4\x05" "5\x05";
    first += "\x04";
    // Seventeen different values, 0, 3, up to 48, so a swapped or shifted entry of format_values
    // can't go unnoticed.
    for (int k = 0; k < 17; ++k) first += std::to_string(k * 3) + "\x04";
    first += "\xFF>3>12>2>0>7>50>55>4>1>66>head>Ann Smith 01-02-2026>x>foot\x80odd>a>b>1>c>";
    // Mixes line ends on purpose, and the third line has no 254 at all, which is accepted as plain
    // text.
    dir.write("A.DOC", first + "\r\n" + line("", 12, 55, 0) + "\n" + "no attributes here\r\n");

    const auto gets = document_gets(3);
    const auto one = run_torvale(dir, with({"run", "TORVALEX", "--keys", "x", "--doc", "A.DOC", "--save", "B.DOC"}, gets));
    ASSERT_EQ(one.status, 0) << one.err;
    EXPECT_NE(one.out.find("line_attr[1][1]=55\n"), std::string::npos);
    EXPECT_NE(one.out.find("doc_lines[1]=Dear <1><60>Ann><20>\n"), std::string::npos);
    EXPECT_NE(one.out.find("group3_texts[0]=a<6>\n"), std::string::npos);
    EXPECT_NE(one.out.find("footer_texts[2]=<7>\n"), std::string::npos);
    const auto two = run_torvale(dir, with({"run", "TORVALEX", "--keys", "x", "--doc", "B.DOC", "--save", "C.DOC"}, gets));
    ASSERT_EQ(two.status, 0) << two.err;
    // Both runs ask for the same fields, so equal output means the save lost none of them. The
    // bytes are compared between B.DOC and C.DOC, both written by the program, not with the
    // hand-made A.DOC.
    EXPECT_EQ(two.out, one.out);
    EXPECT_EQ(dir.read("C.DOC"), dir.read("B.DOC"));
}

TEST(DocOption, LongFilesAreCutWithAWarning) {
    ScratchDir dir;
    std::string bytes;
    for (int i = 1; i <= 1200; ++i) bytes += "line " + std::to_string(i) + "\r\n";
    dir.write("BIG.TXT", bytes);
    // Lines count from 1, so the last one kept is doc_lines[1083] and 117 of the 1200 are dropped.
    // The run still ends with status 0; the cut is a warning.
    const auto r = run_torvale(dir, {"run", "TORVALEX", "--keys", "x", "--doc", "BIG.TXT", "--get", "last_line", "--get", "doc_lines[1083]"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "last_line=1083\ndoc_lines[1083]=line 1083\n");
    EXPECT_NE(r.err.find("warning: BIG.TXT has 1200 text lines; only the first 1083 were loaded"), std::string::npos) << r.err;
}

TEST(DocOption, DocumentsThatCannotBeLoadedOrSaved) {
    ScratchDir dir;
    // Two characters 254 where four are needed: a line with some but too few is refused, unlike a
    // line with none.
    dir.write("BAD.DOC", "text\xFE" "1\xFE\r\n");
    dir.write("OLD.DOC", "old");
    // The third case puts a 254 into the text through its escape. Written out, it would read back
    // as the end of the text, so the save is refused and the message names the field.
    const struct {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{"run", "TORVALEX", "--keys", "x", "--doc", "MISSING.DOC"}, "MISSING.DOC: FILE NOT FOUND (error 53): No such file or directory"},
        {{"run", "TORVALEX", "--keys", "x", "--doc", "BAD.DOC"}, "BAD.DOC: not a document file (line 1 has fewer than four characters 254)"},
        {{"run", "TORVALEX", "--keys", "x", "--set", "doc_lines[1]=a<254>", "--save", "OLD.DOC"}, "doc_lines[1]"},
        {{"doc", "show", "BAD.DOC"}, "BAD.DOC: not a document file (line 1 has fewer than four characters 254)"},
    };
    for (const auto& c : cases) {
        const auto r = run_torvale(dir, c.args);
        EXPECT_EQ(r.status, 2) << c.message;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
    EXPECT_EQ(dir.read("OLD.DOC"), "old");  // a refused save leaves the old file
}

TEST(DocShow, SettingsAndLinesReadably) {
    ScratchDir dir;
    // Groups 7 to 4 are left out, yet format_values must still print seventeen zeros. In the last
    // record the second value, 10, is the left margin and the twelfth is the author.
    dir.write("S.DOC", line("Hi <there>\x14", 10, 60, 0) + "\x08I\x08\xFF>2>10>1>0>1>54>60>6>0>66>>Ann>>>>>1>>\r\n" + line("  two", 5, 20, 1) + "\r\n");
    const auto r = run_torvale(dir, {"doc", "show", "S.DOC"});
    ASSERT_EQ(r.status, 0) << r.err;
    for (const char* want : {"left_margin=10\n", "author=Ann\n", "ruler_tabs=I\n", "format_values=0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0\n",
                             "line 1 [10,60,0] Hi <60>there><20>\n", "line 2 [5,20,1]   two\n"})
        EXPECT_NE(r.out.find(want), std::string::npos) << want << r.out;
    EXPECT_EQ(run_torvale(dir, {"doc", "show", "--help"}).status, 0);
    const auto help = run_torvale(dir, {"run", "--help"});
    EXPECT_NE(help.out.find("--doc"), std::string::npos);
    EXPECT_NE(help.out.find("--save"), std::string::npos);
    // `doc` without a subcommand is a usage error, while asking for help above succeeds.
    EXPECT_EQ(run_torvale(dir, {"doc"}).status, 2);
}

}  // namespace
}  // namespace tv
