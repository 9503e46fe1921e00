// The print formatter run whole through `torvale run propprint`: requests,
// the copies dialogue, page choice, pauses, the End key, the hand-back and
// printer faults, on the exact printer bytes and the block.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host/editor_defaults.hpp"
#include "print/page_markers.hpp"
#include "shared/document_file.hpp"
#include "print_bytes.hpp"
#include "shared/base/escapes.hpp"
#include "run_args.hpp"
#include "support/run_names.hpp"

namespace tv {
namespace {

using print_test::crlf;
using print_test::prop_end;
using print_test::times;
using print_test::W;
using print_test::document;

// Every test below starts its run here, with a scratch directory of its own, so a PRINTER.OUT or
// document left by one run can't reach another. The keys are passed even when the string is empty:
// a run that then asks a question ends with status 3, so status 0 also shows that nothing was
// asked.
TorvaleRun propprint(const ScratchDir& dir, int request, const std::string& keys, Args more) {
    return run_torvale(dir, with({"run", "propprint", "--request", std::to_string(request), "--keys", keys}, more));
}

// The set-up line sent before the copies of a print.
const std::string setup_line = W(13) + std::string(9, ' ') + W(5) + " " + times(W(11) + " ", 59) + " ";
// A fixed-pitch sheet of 66 lines with one text line, after "/FJ" was read on an earlier page.
std::string fixed_sheet(const std::string& text) { return times(crlf, 6) + std::string(9, ' ') + text + crlf + times(crlf, 59); }

TEST(PropprintRun, Request9RemovesMarkersWithoutThePrinter) {
    ScratchDir dir;
    // The marker goes through the command line, so it is given in escaped form, like the other
    // special characters in these documents.
    const auto marker = format_byte_escapes(page_marker_text(1));
    const auto r = propprint(dir, 9, "", with(document({marker, "A", marker, "B"}), {"--get", "last_line", "--get", "doc_lines[1]",
                                                                                        "--get", "doc_lines[2]", "--get", "request_code"}));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fields_are(r, {{"last_line", "2"}, {"doc_lines[1]", "A"}, {"doc_lines[2]", "B"}, {"request_code", "2"}}));
    // A stronger check than an empty printer string: the output file was not even created.
    EXPECT_FALSE(std::filesystem::exists(dir / "PRINTER.OUT"));
    // Only the editor follows the formatter. After a failure TORVALEX.EXE would stand in front of
    // it.
    EXPECT_EQ(r.trace, std::vector<std::string>{"TORVALE.EXE"});
}

TEST(PropprintRun, PaginationPassWritesMarkersAndMovesTheEditorsLine) {
    ScratchDir dir;
    std::vector<std::string> lines;
    for (int k = 1; k <= 60; ++k) lines.push_back("L" + std::to_string(k));
    const auto old_marker = format_byte_escapes(page_marker_text(7));
    lines[10] = old_marker;  // a marker of an earlier pass is removed first
    const auto r = propprint(dir, 2, "",
                             with(document(lines), {"--set", "job_kind=2", "--set", "current_line=30", "--set", "cursor_row=5",
                                                    "--get", "last_line", "--get", "doc_lines[1]", "--get", "doc_lines[56]",
                                                    "--get", "job_kind", "--get", "current_line", "--get", "cursor_row"}));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fields_are(r, {{"last_line", "61"}, {"doc_lines[1]", format_byte_escapes(page_marker_text(1))},
                               {"doc_lines[56]", format_byte_escapes(page_marker_text(2))}, {"job_kind", "0"},
                               {"current_line", "31"},  // 61 + 30 - 60
                               {"cursor_row", "5"}}));
    EXPECT_FALSE(std::filesystem::exists(dir / "PRINTER.OUT"));
}

// A page that is not printed is still read. That is why page 2 has CR LF in its top margin too:
// the "/FJ" on the skipped page 1 was obeyed. In the odd run page 1 is printed itself, so its
// margin goes out before "/FJ" takes effect.
TEST(PropprintRun, EvenPagesOnly) {
    const std::vector<std::string> doc{"/FJ", "P1", "<247>", "P2", "<247>", "P3"};
    ScratchDir dir;
    const auto r = propprint(dir, 1, "2<Enter>NE1", document(doc));
    ASSERT_EQ(r.status, 0) << r.err;
    // Page 2 of each copy; pages 1 and 3 advance the number but are not printed.
    EXPECT_EQ(r.printer, std::string(1, '\0') + setup_line + fixed_sheet("P2") + fixed_sheet("P2"));

    ScratchDir odd;
    const auto o = propprint(odd, 1, "1<Enter>Nop1", document(doc));  // small letters taken as capitals; "p" ignored
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.printer, std::string(1, '\0') + setup_line + times(prop_end, 6) + std::string(9, ' ') + "P1" + crlf + times(crlf, 59) +
                             fixed_sheet("P3"));
}

// The odd or even choice works inside the page range. With pages 2 to 4, "O" leaves only page 3,
// since page 1 is out of range. Page 1 is still read for its "/FJ", so each expected sheet is in
// fixed pitch from its first line.
TEST(PropprintRun, OddOrEvenPagesOfARange) {
    const Args doc = with(document({"/FJ", "P1", "<247>", "P2", "<247>", "P3", "<247>", "P4"}),
                          {"--set", "pages_only=1", "--set", "page_from=2", "--set", "page_to=4"});
    const struct {
        const char* choice;
        std::vector<std::string> printed;
    } cases[] = {
        {"A", {"P2", "P3", "P4"}},
        {"E", {"P2", "P4"}},
        {"O", {"P3"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.choice);
        ScratchDir dir;
        // The first literal is made a std::string because two char pointers can't be added.
        const auto r = propprint(dir, 1, std::string("1<Enter>N") + c.choice + "1", doc);
        ASSERT_EQ(r.status, 0) << r.err;
        std::string expected = std::string(1, '\0') + setup_line;
        for (const auto& page : c.printed) expected += fixed_sheet(page);
        EXPECT_EQ(r.printer, expected);
    }
}

TEST(PropprintRun, PauseBeforeTheFirstPageOfTheSecondCopyOnly) {
    const Args doc = document({"/FJ", "A"});
    ScratchDir waiting;
    // No key for the pause: the run waits there after one whole copy.
    const auto w = propprint(waiting, 1, "2<Enter>YA1", doc);
    EXPECT_EQ(w.status, 3);
    EXPECT_EQ(w.row(25).substr(0, 6), "PAUSE ");
    // Colour 30 is 16 + 14: the 16 becomes the blink bit 0x80 and the 14 is yellow, 0x0E.
    EXPECT_EQ(w.attr(25, 1), 0x8E);  // colour 30: yellow, blinking
    const std::string one_copy = times(prop_end, 6) + std::string(9, ' ') + "A" + crlf + times(crlf, 59);
    EXPECT_EQ(w.printer, std::string(1, '\0') + setup_line + one_copy);

    ScratchDir going;
    // The keyboard reads while printing find nothing; Enter in the pause goes on.
    const auto g = propprint(going, 1, "2<Enter>YA1<idle:20>x<Enter>", doc);
    ASSERT_EQ(g.status, 0) << g.err;
    EXPECT_EQ(g.printer, std::string(1, '\0') + setup_line + one_copy + one_copy);
}

// Nothing, zero, a negative number and a fraction below a half all count as no copies. The keys
// stop after the first answer, so status 0 shows that the later questions were not asked. The zero
// byte has gone out by then, the set-up line has not.
TEST(PropprintRun, NoCopiesHandsBackAtOnce) {
    for (const std::string keys : {"<Enter>", "0<Enter>", "-3<Enter>", ".4<Enter>"}) {
        SCOPED_TRACE(keys);
        ScratchDir dir;
        const auto r = propprint(dir, 1, keys, with(document({"A"}), {"--get", "request_code"}));
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.printer, std::string(1, '\0'));
        EXPECT_EQ(r.get("request_code"), "2");
    }
}

TEST(PropprintRun, DialogueScreens) {
    ScratchDir dir;
    // Stops at the "<1> PRINT" choice: the last prompt stays on row 25.
    const auto r = propprint(dir, 1, "1<Enter>NA", document({"A"}));
    EXPECT_EQ(r.status, 3);
    std::string row = "<1> PRINT" + std::string(19, ' ') + "<2> REDO ";
    // Padded to the full 80 columns, so remains of an earlier, longer prompt on the row would fail
    // the comparison.
    row.resize(80, ' ');
    EXPECT_EQ(r.row(25), row);
    // Attribute 0x70 is reverse video, black on a light background.
    EXPECT_EQ(r.attr(25, 1), 0x70);

    ScratchDir redo;
    // "2" asks everything again; the second answer counts.
    const auto d = propprint(redo, 1, "1<Enter>NA2" "2<Enter>NA1", document({"/FJ", "A"}));
    ASSERT_EQ(d.status, 0) << d.err;
    const std::string copy = times(prop_end, 6) + std::string(9, ' ') + "A" + crlf + times(crlf, 59);
    // The set-up line goes out once for each round of questions, the redone one included, while
    // the zero byte is sent once for the whole run.
    EXPECT_EQ(d.printer, std::string(1, '\0') + setup_line + setup_line + copy + copy);
}

TEST(PropprintRun, StatusLine) {
    ScratchDir dir;
    const auto r = propprint(dir, 1, "1<Enter>YA1",
                             with(document({"A"}), {"--set", "source_name=LETTER.DOC", "--set", "first_page_number=12", "--set",
                                                    "pages_only=1", "--set", "page_from=10", "--set", "page_to=30"}));
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string row = "PRINT:LETTER.DOC" + std::string(15, ' ') + " █ Page:  12 █ Pause: ON  █ Page(s): 10 - 30 ";
    // The block character takes several bytes in UTF-8, so the size here counts bytes and not
    // columns; the cut works because the screen row is held in the same encoding.
    EXPECT_EQ(r.row(25).substr(0, row.size()), row);
}

TEST(PropprintRun, WheelExchangePrompt) {
    ScratchDir dir;
    const auto r = propprint(dir, 1, "1<Enter>NA1", document({"/<237>", "A"}));
    EXPECT_EQ(r.status, 3);  // waiting for Enter
    EXPECT_EQ(r.row(25).substr(0, 25), "EXCHANGE DAISY WHEEL *   ");
    // Colour 20 is 16 + 4, so blink bit 0x80 plus red, 0x04.
    EXPECT_EQ(r.attr(25, 1), 0x84);  // colour 20: red, blinking

    ScratchDir on;
    // The first keyboard read, before the command line is taken, finds nothing.
    const auto o = propprint(on, 1, "1<Enter>NA1<idle:1><Enter>", document({"/<237>", "A"}));
    EXPECT_EQ(o.status, 0) << o.err;
}

TEST(PropprintRun, OtherRequests) {
    // The replace calls swap the first 12 bytes of the sheet, six CR LF pairs, for proportional
    // line ends, since "/FJ" stands on this same page and is read after the top margin. Neither
    // request sends the set-up line.
    const struct {
        int request;
        std::string printer;
    } cases[] = {
        {6, std::string(1, '\0') + fixed_sheet("A").replace(0, 12, times(prop_end, 6))},  // the document, once, no questions
        {2, fixed_sheet("A").replace(0, 12, times(prop_end, 6))},                         // one run, no printer check
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.request);
        ScratchDir dir;
        const auto r = propprint(dir, c.request, "", with(document({"/FJ", "A"}), {"--get", "request_code"}));
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.printer, c.printer);
        EXPECT_EQ(r.get("request_code"), "2");
        EXPECT_EQ(r.trace, std::vector<std::string>{"TORVALE.EXE"});
    }
}

TEST(PropprintRun, PrinterFaultsEndAtTheRecoveryScreen) {
    // The bytes of a whole print of this document: faults are injected
    // before the first byte, inside it, and at the last one.
    const std::vector<std::string> lines{"/CT", "Centred", "a i a", "/FJ", "No. 4", "<247>", "x"};
    ScratchDir probe;
    const auto whole = propprint(probe, 1, "1<Enter>NA1", document(lines));
    ASSERT_EQ(whole.status, 0) << whole.err;
    // The number in a fault argument is the count of bytes that get through: with total - 1 only
    // the last byte is lost, with 0 the printer gets nothing.
    const long total = static_cast<long>(whole.printer.size());

    const struct {
        const char* kind;
        int number;
        const char* message;
    } kinds[] = {
        {"paper", 27, "OUT OF PAPER "},
        {"timeout", 24, "DEVICE TIMEOUT - CHECK PRINTER "},
        {"fault", 25, "DEVICE FAULT "},
        {"offline", 68, "DEVICE UNAVAILABLE "},
    };
    for (const auto& k : kinds) {
        // The first offsets are written 0L, 1L and 2L because a braced list in a range loop needs
        // one type for all its values.
        for (const long at : {0L, 1L, 2L, total / 3, total / 2, total - 1}) {
            SCOPED_TRACE(std::string(k.kind) + "@" + std::to_string(at));
            ScratchDir dir;
            const auto r = propprint(dir, 1, "1<Enter>NA1<idle:50>x",
                                     with(document(lines), {"--printer-fault", std::string(k.kind) + "@" + std::to_string(at), "--get",
                                                            "error_number", "--get", "request_code", "--get", "last_line", "--get",
                                                            "doc_lines[5]", "--get", "doc_lines[1]"}));
            ASSERT_EQ(r.status, 5) << r.err;  // the editor got control back after a failure
            EXPECT_EQ(r.trace, (std::vector<std::string>{"TORVALEX.EXE", "TORVALE.EXE"}));
            EXPECT_EQ(r.get("error_number"), std::to_string(k.number));
            EXPECT_EQ(r.get("request_code"), "2");
            std::string row = "ERROR CODE: " + std::to_string(k.number) + "  -  " + k.message;
            EXPECT_EQ(r.row(25).substr(0, row.size()), row);
            EXPECT_EQ(r.printer, whole.printer.substr(0, static_cast<std::size_t>(at)));
            // The document is the one the user had.
            EXPECT_EQ(r.get("last_line"), "7");
            EXPECT_EQ(r.get("doc_lines[1]"), "/CT");
            EXPECT_EQ(r.get("doc_lines[5]"), "No. 4");
        }
    }
}

// Here the document has already been changed when the fault comes: three lines became two before
// the first byte was printed. The recovery has to hand back that shortened document, not the one
// loaded.
TEST(PropprintRun, FaultDuringThePrintOfRequest2) {
    ScratchDir dir;
    const auto marker = format_byte_escapes(page_marker_text(1));
    const auto r = propprint(dir, 2, "<idle:50>x",
                             with(document({marker, "A", "B"}), {"--printer-fault", "paper@40", "--get", "last_line", "--get",
                                                                  "doc_lines[1]", "--get", "error_number"}));
    ASSERT_EQ(r.status, 5) << r.err;
    EXPECT_EQ(r.trace, (std::vector<std::string>{"TORVALEX.EXE", "TORVALE.EXE"}));
    EXPECT_EQ(r.get("error_number"), "27");
    EXPECT_EQ(r.get("last_line"), "2");  // the marker was removed before printing, no line lost
    EXPECT_EQ(r.get("doc_lines[1]"), "A");
}

// Request 9 is used because it reaches the hand-back without printing. In the first case 60 lines
// become 57, and 57 + 40 - 60 = 37 is the new line. In the other cases no line is removed, so only
// the limits at the top and the end change the position.
TEST(PropprintRun, HandBackKeepsTheEditorsLineInsideTheDocument) {
    const auto marker = format_byte_escapes(page_marker_text(1));
    const struct {
        int markers, current_line, cursor_row;
        std::string line, row;
    } cases[] = {
        {3, 40, 5, "37", "5"},  // moves up with the three marker lines removed
        {0, 10, 5, "0", "1"},   // near the top: the first screen
        {0, 70, 5, "59", "5"},  // past the end: the last line
        {0, 30, 40, "0", "1"},  // a cursor row below the line: the first screen
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.current_line);
        std::vector<std::string> lines;
        for (int k = 1; k <= 60; ++k) lines.push_back(k <= c.markers ? marker : "L" + std::to_string(k));
        ScratchDir dir;
        const auto r = propprint(dir, 9, "",
                                 with(document(lines), {"--set", "current_line=" + std::to_string(c.current_line), "--set",
                                                        "cursor_row=" + std::to_string(c.cursor_row), "--get", "current_line", "--get",
                                                        "cursor_row"}));
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.get("current_line"), c.line);
        EXPECT_EQ(r.get("cursor_row"), c.row);
    }
}

// Entry 0 of the list stands for the document in memory: no file MEMO exists here, yet the run
// succeeds. Afterwards the block holds the last file read, and the list index is back at 0.
TEST(PropprintRun, LinkedFilesFollowTheDocument) {
    ScratchDir dir;
    SharedBlock next = fresh_block();
    next.doc_lines[1] = "/FJ";
    next.doc_lines[2] = "From the file";
    // Text lines start at index 1, so index 0 is cleared and last_line is 2, not 3.
    next.doc_lines[0] = "";
    next.last_line = 2;
    dir.write("B.QV", format_document(next, "B.QV"));
    // Request 6: the document in memory, then the files after it in the list.
    const auto r = propprint(dir, 6, "",
                             with(document({"/FJ", "In memory"}),
                                  {"--set", "link_files[0]=MEMO", "--set", "link_files[1]=B.QV", "--set", "link_last=1", "--get",
                                   "doc_name", "--get", "link_index", "--get", "doc_lines[2]", "--get", "page_counter"}));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.printer.find("In memory"), std::string::npos);
    EXPECT_NE(r.printer.find("From the file"), std::string::npos);
    EXPECT_TRUE(fields_are(r, {{"doc_name", "B.QV"}, {"doc_lines[2]", "From the file"}, {"link_index", "0"},
                               {"page_counter", "2"}}));  // page numbers run on from file to file

    // A file of the list that is missing ends at the recovery screen.
    ScratchDir missing;
    // Request 5 opens entry 0 of the list as a file, unlike request 6 above, so a single missing
    // name is enough to fail. The error takes the same way through the recovery program as a
    // printer fault.
    const auto m = propprint(missing, 5, "x", with(document({"A"}), {"--set", "link_files[0]=GONE.QV", "--get", "error_number"}));
    ASSERT_EQ(m.status, 5) << m.err;
    EXPECT_NE(m.err.find("torvale: propprint: error 53 FILE NOT FOUND: "), std::string::npos) << m.err;
    EXPECT_EQ(m.trace, (std::vector<std::string>{"TORVALEX.EXE", "TORVALE.EXE"}));
    EXPECT_EQ(m.get("error_number"), "53");
}

}  // namespace
}  // namespace tv
