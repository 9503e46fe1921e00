// The plain-print formatter run whole through `torvale run plainprint`: the
// pages it prints against propprint's, the pitch around headers, the dot
// commands of its own, and printer faults in the middle of print passes.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/run_names.hpp"

namespace tv {
namespace {

namespace fs = std::filesystem;

// The same two numbers, 5 and 30, go with the lines of each test document here. The pages expected
// below start their text behind four blanks, so in column 5.
Args document(const std::vector<std::string>& lines) { return testing::document_args(lines, 5, 30); }

// A small sheet: 10 lines, 3 of them the top margin, 6 for text.
const Args small_sheet = {"--set", "page_length=10", "--set", "lines_per_page=6", "--set", "top_margin=3",
                          "--set", "command_prefix=<027>", "--set", "printer_bytes[0]=65", "--set", "printer_bytes[1]=66",
                          "--set", "printer_bytes[2]=67", "--set", "printer_bytes[3]=68"};

// The settings are put together in order: the document, then the small sheet, then the test's own.
// A test can thus replace a value of the sheet, as the header and footer test does with
// lines_per_page=5 after the sheet's 6. Request 2 asks no questions before it prints; the keyboard
// reads nothing forty times before the "x" comes, which leaves that key for a screen that waits,
// such as the error screen after a printer fault.
TorvaleRun print(const ScratchDir& dir, const std::string& program, const std::vector<std::string>& lines, Args more = {}) {
    const Args a = with({"run", program, "--request", "2", "--keys", "<idle:40>x"}, document(lines));
    return run_torvale(dir, with(with(a, small_sheet), more));
}

// The printed lines without the printer commands that differ by design
// (width commands, the proportional line end, paragraph marks sent as they
// are), trailing blanks dropped: what stands on paper, line by line.
std::vector<std::string> paper_lines(std::string bytes) {
    std::string clean;
    for (std::size_t k = 0; k < bytes.size(); ++k) {
        // A width command is three bytes, and its last one can have any value. It has to go as a
        // whole before the tests below: a width of 20 would otherwise be taken for a paragraph
        // mark and leave a blank, and a width of 27 could look like part of a line end. The size
        // check keeps the look ahead inside the string.
        if (bytes[k] == '\x1B' && k + 2 < bytes.size() && bytes[k + 1] == '\x1F') {
            k += 2;
            continue;
        }
        // The length 4 is given because the sequence holds a zero byte, at which a plain literal
        // would end after two bytes. Near the end of the string compare() takes fewer than four
        // bytes and finds them unequal, so nothing is read past the end.
        if (bytes.compare(k, 4, std::string("\x1F\x1B\x00 ", 4)) == 0) {
            k += 3;
            continue;
        }
        // A paragraph mark counts as a blank: at the end of a line it is trimmed away below,
        // inside a line it keeps its column.
        clean += bytes[k] == '\x14' ? ' ' : bytes[k];
    }
    std::vector<std::string> lines;
    std::size_t from = 0;
    for (auto at = clean.find("\r\n"); at != std::string::npos; at = clean.find("\r\n", from)) {
        std::string l = clean.substr(from, at - from);
        while (!l.empty() && l.back() == ' ') l.pop_back();
        lines.push_back(l);
        from = at + 2;
    }
    // What follows the last line end is kept too, even when it is empty and without trimming:
    // "a\r\n" gives "a" and "", while "a" gives just "a". A missing line end at the close of a job
    // therefore shows up as a difference.
    lines.push_back(clean.substr(from));
    return lines;
}

TEST(PlainprintRun, PrintsThePagesPropprintPrints) {
    // With six text lines to a sheet, the ten lines of the first document run on to a second page;
    // <247> in the second one forces a page break.
    const std::vector<std::vector<std::string>> documents = {
        {"/FJ", "one", "two", "three<020>", "four", "five", "six", "seven<020>", "eight<020>", "nine<020>", "ten"},
        {"/FJ", "a paragraph<020>", "<247>", "after the break<020>", "/LS 2", "spaced", "lines<020>", "/LS 1", "end<020>"},
        {"/FJ", "x<020>", "/HC", "kept", "together", "here<020>", "/CH", "y<020>", "z<020>", "w<020>"},
        {"/FJ", "/OFF", "1", "2", "3", "4", "5", "6", "7", "8", "9<020>"},
    };
    for (const auto& doc : documents) {
        // The first line is "/FJ" in all four documents, so the second one names the case.
        SCOPED_TRACE(doc[1]);
        ScratchDir a, b;
        const auto prop = print(a, "propprint", doc);
        const auto plain = print(b, "plainprint", doc);
        ASSERT_EQ(prop.status, 0) << prop.err;
        ASSERT_EQ(plain.status, 0) << plain.err;
        // The raw bytes can differ even after "/FJ": propprint sends the top margin of page 1
        // before it reads that command, still with proportional line ends.
        EXPECT_EQ(paper_lines(plain.printer), paper_lines(prop.printer));
    }
}

TEST(PlainprintRun, HeadersInTheDocumentPitchTextInTheAskedOne) {
    ScratchDir dir;
    const std::vector<std::string> doc = {"/P 2", "one<020>", "two<020>", "three<020>", "four<020>", "five<020>",
                                          "six<020>", "seven<020>"};
    const auto r = print(dir, "plainprint", doc, {"--set", "print_type=1"});
    ASSERT_EQ(r.status, 0) << r.err;
    // The literals are split because a hex escape takes in all hex digits behind it: "\x1BB" would
    // be read as one oversized character. The letters A to D are the printer_bytes 65 to 68 of the
    // small sheet. B and D go out before any pitch; then C follows for pitch 1, A for pitch 2 and
    // nothing for pitch 0.
    const std::string off = "\x1B" "B\x1B" "D";
    const std::string pitch1 = off + "\x1B" "C", pitch2 = off + "\x1B" "A", pitch0 = off;
    const std::string normal = "\x1B" "A\x8C\x1B" "2";
    const std::string headers = "\r\n\r\n\r\n";
    // Page 1: the header block in pitch 1, then the pitch of "/P" (none asked yet);
    // the "/P 2" line at the text's start column; page 2: pitch 1 around the header, then 2.
    const std::string page1 = pitch1 + headers + pitch0 + "    " + pitch2 + normal + "one\r\n";
    EXPECT_EQ(r.printer.substr(0, page1.size()), page1);
    // "/P 2" takes up no line on paper, so "one" to "six" fill page 1 and "seven" opens page 2.
    const std::string page2_top = pitch1 + headers + pitch2 + "    seven\r\n";
    EXPECT_NE(r.printer.find(page2_top), std::string::npos);
}

TEST(PlainprintRun, HeadersAndFootersInFixedPitch) {
    ScratchDir dir;
    const auto r = print(dir, "plainprint", {"/JF", "one two<020>"},
                         {"--set", "header_texts[1]=Page #\\right<128>Page #\\right", "--set", "header_texts[2]=-<175><128>=<175>",
                          "--set", "footer_texts[1]=foot<128>foot", "--set", "format_values[0]=3", "--set", "format_values[1]=20",
                          "--set", "format_values[2]=3", "--set", "format_values[3]=20", "--set", "lines_per_page=5"});
    ASSERT_EQ(r.status, 0) << r.err;
    // Column 3 gives the two blanks in front, and 20 is the width: "Page 1", nine blanks and
    // "right" make 20 characters, with # replaced by the page number and the backslash parting
    // left from right. The second header shows that the text behind <128> was taken, and <175>
    // repeats the "=" across the width. The sheet adds up to 10 lines: 3 of header, 5 for text,
    // the footer and one empty line.
    const std::string expected = "  Page 1         right\r\n" + std::string("  ") + std::string(20, '=') + "\r\n\r\n" +
                                 "    one two\r\n" + "\r\n\r\n\r\n\r\n" + "  foot\r\n" + "\r\n";
    EXPECT_EQ(r.printer, expected);
}

TEST(PlainprintRun, OwnCommandsAndTheOnesItDoesNotKnow) {
    ScratchDir dir;
    // "/MS 12": 10 units a character; "/GF" converts 150 to 182; "CT" does not centre.
    const auto r = print(dir, "plainprint", {"/MS 12", "/GF", "CT", "<150>x<020>"}, {"--get", "pitch_units"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.get("pitch_units"), "10");
    // Four blanks in front of the text are the normal start column; a centred line would stand
    // further right.
    EXPECT_NE(r.printer.find("\r\n    \xB6x\r\n"), std::string::npos);
    ScratchDir dir2;
    // With "/FJ" behind it, the same "/MS 12" leaves 12 units instead of 10.
    const auto f = print(dir2, "plainprint", {"/MS 12", "/FJ", "x<020>"}, {"--get", "pitch_units"});
    EXPECT_EQ(f.get("pitch_units"), "12");
}

TEST(PlainprintRun, LinkedPrintMenusAndPages) {
    const auto linked = [](const ScratchDir& dir, const std::string& program, const std::string& keys) {
        return run_torvale(dir, {"run", program, "--request", "0", "--file-name", "PRINT", "--keys", keys});
    };
    const auto files = [](const ScratchDir& dir) {
        dir.write("A.DOC", "/FJ\r\nA one\x14\r\nA two\x14\r\n");
        dir.write("B.DOC", "/FJ\r\nB one\x14\r\n");
    };
    // The keys go through the menus: 2 opens the file list, 1 with a name and Enter adds a file, 3
    // ends the list. The "11<Enter>NA" added later picks the regular link, one copy, no pause and
    // all pages; a last 1 starts the print.
    const std::string list = "21A.DOC<Enter>1B.DOC<Enter>3";
    ScratchDir dir;
    files(dir);
    EXPECT_EQ(linked(dir, "plainprint", "2").row(25).substr(0, 66),
              "<1> ENTER FILESPEC    <2> EDIT   <3> DONE    <4> DIR A:   <5> DIR ");
    EXPECT_EQ(linked(dir, "plainprint", list).row(25).find("  <1> REGULAR LINK     <2> MERGE LINK     <3> MENU"), 6u);
    EXPECT_EQ(linked(dir, "plainprint", list + "11<Enter>NA").row(25).substr(0, 14), " <1> DO PRINT ");
    // Both files printed, page for page as propprint prints them.
    ScratchDir p1, p2;
    files(p1);
    files(p2);
    const auto plain = linked(p1, "plainprint", list + "11<Enter>NA1");
    const auto prop = linked(p2, "propprint", list + "11<Enter>NA1");
    ASSERT_EQ(plain.status, 0) << plain.err;
    ASSERT_EQ(prop.status, 0) << prop.err;
    // Equal pages alone would also come out if both programs stopped after the first file, so the
    // second one is looked for by name.
    EXPECT_NE(plain.printer.find("B one"), std::string::npos);
    EXPECT_EQ(paper_lines(plain.printer), paper_lines(prop.printer));
}

TEST(PlainprintRun, AnswerFieldsFillWithBlanksNotTheBlankString) {
    // With blank_string "*", Enter fills the rest of a typed file name's
    // field: propprint with stars, plainprint with blanks.
    const struct {
        const char* program;
        char fill;
    } cases[] = {{"propprint", '*'}, {"plainprint", ' '}};
    for (const auto& c : cases) {
        ScratchDir dir;
        const auto r = run_torvale(dir, {"run", c.program, "--request", "0", "--file-name", "PRINT", "--set", "blank_string=*",
                                         "--keys", "21A.DOC<Enter>"});
        // The field is 25 characters wide: the 5 typed ones and 20 of fill.
        EXPECT_EQ(r.row(1).substr(0, 38), "1.A.DOC :[ A.DOC" + std::string(20, c.fill) + " ]") << c.program;
    }
}

TEST(PlainprintRun, MailMergePrintsTheRecordsPropprintPrints) {
    const auto merge = [](const ScratchDir& dir, const std::string& program, const std::string& keys) {
        dir.write("DATA.TXT", ",john,smith,NY,\r\n,mary,jones,CA,\r\n");
        dir.write("INS.TXT", "inserted\r\n");
        Args a{"run", program, "--request", "3", "--open", "1=DATA.TXT", "--keys", keys, "--set", "merge_names[0]=[name]",
               "--set", "merge_names[1]=[last]", "--set", "merge_names[2]=[state]", "--get", "last_line", "--get", "doc_lines[2]"};
        const Args doc = document({"/FJ", "Dear [Name] [LAST],<020>", "[greeting] from [city], [*mood] today. [@A]<020>"});
        a.insert(a.end(), doc.begin(), doc.end());
        return run_torvale(dir, a);
    };
    // The greeting and the city are answered once, before the print; [*mood] is asked again for
    // the second record, hence "happy" and then "sad".
    const std::string keys = "<Enter>Hello<Enter>Paris<Enter>NA" "<idle:400>xhappy<Enter><idle:5>" "xsad<Enter>";
    ScratchDir p1, p2;
    const auto plain = merge(p1, "plainprint", keys);
    const auto prop = merge(p2, "propprint", keys);
    ASSERT_EQ(plain.status, 0) << plain.err;
    ASSERT_EQ(prop.status, 0) << prop.err;
    // The way a field name is written in the letter sets the capitals of its value: [Name] turns
    // "mary" into "Mary", [LAST] turns "jones" into "JONES".
    EXPECT_NE(plain.printer.find("Dear Mary JONES,"), std::string::npos);
    EXPECT_EQ(paper_lines(plain.printer), paper_lines(prop.printer));
    // The document still holds its field names after the merge; the values went to the printer
    // alone. The mark typed as <020> is reported as <20>.
    EXPECT_EQ(plain.get("doc_lines[2]"), "Dear [Name] [LAST],<20>");
    // A test with an insert reads its value up to the "@": "NY[" never holds, and the record is skipped.
    ScratchDir p3;
    const auto skipped = merge(p3, "plainprint", "state=NY[@A] INS.TXT<Enter>Hello<Enter>Paris<Enter>NA<idle:400>");
    ASSERT_EQ(skipped.status, 0) << skipped.err;
    EXPECT_EQ(skipped.printer.find("Dear"), std::string::npos);
    ScratchDir p4;
    // The test holds for John's NY and not for Mary's CA, so one letter is printed and one mood
    // answer is enough.
    const auto held = merge(p4, "plainprint", "state=NY@<Enter>Hello<Enter>Paris<Enter>NA<idle:400>xhappy<Enter><idle:5>");
    ASSERT_EQ(held.status, 0) << held.err;
    EXPECT_NE(held.printer.find("Dear John SMITH,"), std::string::npos);
    EXPECT_EQ(held.printer.find("Dear Mary"), std::string::npos);
}

TEST(PlainprintRun, WheelExchangePrompt) {
    ScratchDir dir;
    // There are no keys, so the run stops at the prompt and ends with status 3. The blanks around
    // the star differ from propprint's prompt, which has one before it and three after.
    Args a{"run", "plainprint", "--request", "2", "--keys", ""};
    const Args doc = document({"a<020>", "/<237>", "b<020>"});
    a.insert(a.end(), doc.begin(), doc.end());
    const auto r = run_torvale(dir, a);
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.row(25).substr(0, 25), "EXCHANGE DAISY WHEEL  *  ");
}

TEST(PlainprintRun, PrinterFaultAtEveryByteOfAJobWithPasses) {
    const std::vector<std::string> doc = {"a <242>line<243> with underline", "and <246>low<246> text<020>", "next<020>"};
    ScratchDir whole_dir;
    const auto whole = print(whole_dir, "plainprint", doc);
    ASSERT_EQ(whole.status, 0) << whole.err;
    // The dashes show that the job really has an underline pass; without one the sweep would not
    // reach the case it is for.
    ASSERT_NE(whole.printer.find("----"), std::string::npos);
    for (std::size_t at = 0; at < whole.printer.size(); ++at) {
        SCOPED_TRACE("paper@" + std::to_string(at));
        ScratchDir dir;
        const auto r = print(dir, "plainprint", doc,
                             {"--printer-fault", "paper@" + std::to_string(at), "--get", "error_number", "--get", "last_line",
                              "--get", "doc_lines[2]", "--get", "request_code"});
        // Status 5 means that the editor got control back after a failure. The check is fatal, so
        // the sweep ends at the first byte that goes wrong.
        ASSERT_EQ(r.status, 5) << r.err;
        EXPECT_EQ(r.trace, (std::vector<std::string>{"TORVALEX.EXE", "TORVALE.EXE"}));
        EXPECT_EQ(r.get("error_number"), "27");
        EXPECT_EQ(r.row(25).substr(0, 31), "ERROR CODE: 27  -  OUT OF PAPER");
        // A fault at byte n leaves exactly the n bytes before it on paper, none at all for n = 0.
        EXPECT_EQ(r.printer, whole.printer.substr(0, at));
        EXPECT_EQ(r.get("last_line"), "3");
        // The codes for underlining and low text are still in the line, so a pass broken off
        // halfway leaves the user's document as it was.
        EXPECT_EQ(r.get("doc_lines[2]"), "and <246>low<246> text<20>");
        EXPECT_EQ(r.get("request_code"), "2");
    }
}

// Without an installed driver the block has no command prefix: the commands
// go out behind escape, byte for byte as with the prefix set.
TEST(PlainprintRun, NoCommandPrefixMeansEscape) {
    ScratchDir with_prefix, without;
    fs::copy_file(testing::examples_dir() / "PLAINDEMO.DOC", with_prefix / "PLAINDEMO.DOC");
    fs::copy_file(testing::examples_dir() / "PLAINDEMO.DOC", without / "PLAINDEMO.DOC");
    // The small sheet is left out here because it sets the command prefix itself, and both runs
    // would then have one.
    const Args a = {"run", "plainprint", "--doc", "PLAINDEMO.DOC", "--request", "2", "--keys", "<idle:1000>"};
    const TorvaleRun set = run_torvale(with_prefix, with(a, {"--set", "command_prefix=<027>"}));
    const TorvaleRun unset = run_torvale(without, a);
    ASSERT_EQ(set.status, 0) << set.err;
    ASSERT_EQ(unset.status, 0) << unset.err;
    // A command must be in the output, or two streams without any would pass as equal.
    EXPECT_NE(set.printer.find("\x1b" "A"), std::string::npos);
    EXPECT_EQ(unset.printer, set.printer);
}

}  // namespace
}  // namespace tv
