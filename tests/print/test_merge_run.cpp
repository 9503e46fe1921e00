// Mail merge through `torvale run propprint --request 3 --open 1=DATA`: the
// record loop with field, constant and prompted variables, conditions and
// inserts, disk mode, the End key, and the user's document after every way
// the merge can end.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "shared/document_file.hpp"
#include "print_bytes.hpp"
#include "run_args.hpp"
#include "support/run_names.hpp"

namespace tv {
namespace {

using print_test::count;
using print_test::document;

// Runs one merge in a scratch directory, with data written to DATA.TXT and opened as file 1, and
// keys as the whole typed script. The fields nearly all the tests check are requested here, so
// they can call r.get on these without asking. Anything else, such as doc_lines[200] or
// error_number, must be requested through more.
TorvaleRun merge(const ScratchDir& dir, const std::string& data, const std::string& keys, Args more) {
    dir.write("DATA.TXT", data);
    const Args a = with({"run", "propprint", "--request", "3", "--open", "1=DATA.TXT", "--keys", keys},
                        get_args({"reload_flag", "request_code", "last_line", "doc_lines[2]", "doc_lines[3]", "merge_names[16]"}));
    return run_torvale(dir, with(a, more));
}

// Sets the names of the first three fields. Each record starts with a comma, and the field after
// it belongs to merge_names[0]: in ",john,smith,NY," [name] is john, [last] is smith and [state]
// is NY.
const Args names{"--set", "merge_names[0]=[name]", "--set", "merge_names[1]=[last]", "--set", "merge_names[2]=[state]"};
const std::string two_records = ",john,smith,NY,\r\n,mary,jones,CA,\r\n";

TEST(MergeRun, FormLetterWithEveryKindOfVariable) {
    ScratchDir dir;
    // The letter case of a name shapes its value: [Name] prints John, [LAST] prints SMITH. The
    // token with an s right behind its bracket is not replaced and prints as written.
    const std::vector<std::string> doc{"/FJ", "Dear [Name] [LAST], [name]s<20>", "[greeting] from [city], [*mood] today.<20>"};
    // No conditions; the two constants; no pause, all pages; then the prompted
    // variable of each record: a key stops its blinking, then its value. The
    // print reads the keyboard before every line: those reads find no key.
    const std::string keys = "<Enter>Hello<Enter>Paris<Enter>NA" "<idle:400>xhappy<Enter><idle:5>" "xsad<Enter>";
    const auto r = merge(dir, two_records, keys, with(with(names, document(doc)), {"--save", "OUT.DOC"}));
    ASSERT_EQ(r.status, 0) << r.err;
    // A merge that ends normally runs TORVALE.EXE alone. The fault and error tests further down
    // expect TORVALEX.EXE ahead of it.
    EXPECT_EQ(r.trace, std::vector<std::string>{"TORVALE.EXE"});
    EXPECT_EQ(count(r.printer, "Dear John SMITH, [name]s"), 1);
    EXPECT_EQ(count(r.printer, "Hello from Paris, happy today."), 1);
    EXPECT_EQ(count(r.printer, "Dear Mary JONES, [name]s"), 1);
    EXPECT_EQ(count(r.printer, "Hello from Paris, sad today."), 1);
    // One sheet of 66 lines for each of the two records: a letter of three document lines is still
    // fed out to the end of its sheet.
    EXPECT_EQ(count(r.printer, "\r\n"), 2 * 66);
    // The user's document comes back, and is what --save writes.
    EXPECT_TRUE(fields_are(r, {{"doc_lines[2]", "Dear [Name] [LAST], [name]s<20>"},
                               {"doc_lines[3]", "[greeting] from [city], [*mood] today.<20>"}, {"last_line", "3"},
                               {"reload_flag", "0"}, {"request_code", "2"}, {"merge_names[16]", ""}}));
    // The saved file must hold the tokens, not Hello, Paris or the mood of the last record.
    EXPECT_NE(dir.read("OUT.DOC").find("[greeting] from [city], [*mood] today."), std::string::npos);
}

// Mary's state is CA, so state=NY fails for her. Alone, that test drops her letter; followed by
// [@A] and a file name, it drops only the insert and her letter still prints. With no insert
// named, [@A] prints as written in John's letter.
TEST(MergeRun, ConditionsSkipRecordsOrLeaveTheInsertOut) {
    const std::vector<std::string> doc{"/FJ", "To [name] [@A] end<20>"};
    const struct {
        const char* name;
        std::string conditions;
        long mary;  // times the second record prints
        // The blanks matter. "text  end" has two: the one that follows each insert line and the
        // one before "end" in the document. With no insert, one of the blanks around [@A] goes
        // with it, giving "To john end".
        std::string john;
    } cases[] = {
        {"a failed test skips the record", "state=NY", 0, "To john [@A] end"},
        // Each line of the insert is followed by a blank.
        {"with an insert it only leaves the insert out", "state=NY[@A] INS.TXT", 1, "To john inserted text  end"},
        {"a missing insert file inserts nothing", "[@A] NONE.TXT", 1, "To john end"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        // The literal is cut after each \xFE because a hex escape takes every hex digit that
        // follows: "\xFE1" would be read as one oversized character. Only "inserted" and "text"
        // are expected in print.
        dir.write("INS.TXT", "inserted\xFE" "1\xFE" "2\xFE" "0\xFE\r\ntext\x14\r\n");
        const auto r = merge(dir, two_records, c.conditions + "<Enter>NA", with(names, document(doc)));
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(count(r.printer, c.john), 1);
        EXPECT_EQ(count(r.printer, "To mary"), c.mary);
        // When Mary's letter does print, the token must be gone from it, not left as text.
        EXPECT_EQ(count(r.printer, "To mary [@A]"), 0);
        EXPECT_EQ(r.get("doc_lines[2]"), "To [name] [@A] end<20>");
    }
}

TEST(MergeRun, OnlyNineOwnVariables) {
    ScratchDir dir;
    std::string line;
    // Builds "[v1] [v2] " and so on up to "[v10] " as a single document line.
    for (int k = 1; k <= 10; ++k) line += "[v" + std::to_string(k) + "] ";
    std::string keys = "<Enter>";
    // Only nine values are typed. If [v10] were asked for too, it would swallow the NA meant for
    // the later questions and the script would run out of step.
    for (int k = 1; k <= 9; ++k) keys += "x" + std::to_string(k) + "<Enter>";
    const auto r = merge(dir, ",a,\r\n", keys + "NA", document({"/FJ", line, "[*p] [p]"}));
    // "[*p]" and "[p]" would be the tenth and eleventh: both print as written.
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(count(r.printer, "x1 x2 x3 x4 x5 x6 x7 x8 x9 [v10]"), 1);
    EXPECT_EQ(count(r.printer, "[*p] [p]"), 1);
}

TEST(MergeRun, PromptedAndConstantWithTheSameNameAreTwoVariables) {
    ScratchDir dir;
    // The constant is asked for before printing starts, the prompted variable while the record
    // prints, so "fixed" comes before NA and "asked" after it. The x ahead of "asked" only stops
    // the blinking and is not part of the value.
    const auto r = merge(dir, ",a,\r\n", "<Enter>fixed<Enter>NA" "xasked<Enter><idle:5>", document({"/FJ", "[x] [*x]"}));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(count(r.printer, "fixed asked"), 1);
}

TEST(MergeRun, PromptedVariableIsAskedWhereItStands) {
    ScratchDir dir;
    // 75 letters and a blank put the token at columns 77 to 82, past column 79, which forces the
    // shifted view. The 20 characters before it are then 19 letters and the blank.
    const std::string far = std::string(75, 'w') + " [*far] end";
    // No key yet: the token blinks; after 400 polls it shows as blocks.
    const auto blinking = merge(dir, ",ann,smith,\r\n", "<Enter>NA<idle:400>", with(names, document({"/FJ", far})));
    // Both scripts run out while the variable is still being asked for; such a run ends with
    // status 3, and its screen can be examined.
    ASSERT_EQ(blinking.status, 3) << blinking.err;
    // Beyond column 79 the line is shown from 20 characters before the token.
    EXPECT_EQ(blinking.row(1).substr(0, 20), std::string(19, 'w') + " ");
    // Six blocks, one for each character of "[*far]".
    EXPECT_NE(blinking.row(1).find("\u2588\u2588\u2588\u2588\u2588\u2588 end"), std::string::npos) << blinking.row(1);
    EXPECT_NE(blinking.row(25).find("ann, smith"), std::string::npos) << blinking.row(25);
    EXPECT_NE(blinking.row(25).find(": Press <ENTER> for Variable"), std::string::npos);
    EXPECT_NE(blinking.row(25).find("Line:   2"), std::string::npos);
    // Same run, but with a key in place of the idle time: the token is shown as text again and row
    // 25 becomes the input line.
    const auto asked = merge(dir, ",ann,smith,\r\n", "<Enter>NAx", with(names, document({"/FJ", far})));
    EXPECT_EQ(asked.status, 3);
    EXPECT_EQ(asked.row(25).substr(0, 10), "VARIABLE: ");
    EXPECT_NE(asked.row(1).find("[*far] end"), std::string::npos);
}

TEST(MergeRun, LongDocumentMergesInDiskMode) {
    ScratchDir dir;
    std::string file = "/FJ\r\nHi [name]\r\n";
    // Each line from 3 on carries its own number, so doc_lines[200] must read x200 and last_line
    // must be 501 once the document is back.
    for (int k = 3; k <= 501; ++k) file += "x" + std::to_string(k) + "\r\n";
    dir.write("BIG.DOC", file);
    const auto r = merge(dir, two_records, "<Enter>NA", with(names, {"--doc", "BIG.DOC", "--get", "doc_lines[200]"}));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(count(r.printer, "Hi john"), 1);
    EXPECT_EQ(count(r.printer, "Hi mary"), 1);
    // Once per record: the last line of the document is reached in both passes.
    EXPECT_EQ(count(r.printer, "x501"), 2);
    EXPECT_EQ(r.get("last_line"), "501");
    EXPECT_EQ(r.get("doc_lines[2]"), "Hi [name]");
    EXPECT_EQ(r.get("doc_lines[200]"), "x200");
}

TEST(MergeRun, EndKeyInThePauseEndsTheMerge) {
    ScratchDir dir;
    // Y in place of N turns the pause on. End is pressed at the pause before the second record, so
    // neither mary nor third prints.
    const auto r = merge(dir, two_records + ",third,x,\r\n", "<Enter>YA<idle:5><End>", with(names, document({"/FJ", "Hi [name]"})));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(count(r.printer, "Hi john"), 1);  // the first record prints without a pause
    EXPECT_EQ(count(r.printer, "Hi mary"), 0);
    EXPECT_EQ(count(r.printer, "\x7F"), 1);
    EXPECT_EQ(r.get("doc_lines[2]"), "Hi [name]");
}

TEST(MergeRun, AbortLeavesEverythingAsItWas) {
    ScratchDir dir;
    const auto r = merge(dir, two_records, "ABORT<Enter>", with(names, document({"/FJ", "Hi [name]"})));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.trace, std::vector<std::string>{"TORVALE.EXE"});
    // The printer receives a single zero byte and no text. The count constructor is needed, since
    // a string built from the literal "\0" would be empty.
    EXPECT_EQ(r.printer, std::string(1, '\0'));
    EXPECT_EQ(r.get("doc_lines[2]"), "Hi [name]");
}

TEST(MergeRun, TheUsersDocumentSurvivesEveryEnd) {
    const struct {
        const char* name;
        // The binary case passes its length of 14 explicitly, because its first byte is zero and
        // would otherwise end the string at once.
        std::string data;
        Args more;
    } cases[] = {
        {"an empty data file", "", {}},
        {"a binary data file", std::string("\x00\xFF,\x01\x02,\xFE\r\n\x1A\x00,,,", 14), {}},
        {"a printer fault in the first record", two_records, {"--printer-fault", "paper@20"}},
        {"a printer fault in the second record", two_records, {"--printer-fault", "fault@200"}},
        {"a printer that is off", two_records, {"--printer-fault", "offline@0"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        // "fix" is the value of the constant [k]. The idle time and the last x provide a key for a
        // run that stops at a screen and waits.
        const auto r = merge(dir, c.data, "<Enter>fix<Enter>NA<idle:50>x",
                             with(with(names, document({"/FJ", "Hi [name] [k] [state]s"})), with(c.more, {"--save", "OUT.DOC"})));
        // Either way of ending is accepted here; what the test pins down is the document, in
        // memory and in the saved file.
        EXPECT_TRUE(r.status == 0 || r.status == 5) << r.err;
        EXPECT_EQ(r.get("doc_lines[2]"), "Hi [name] [k] [state]s");
        EXPECT_EQ(r.get("last_line"), "2");
        EXPECT_EQ(r.get("reload_flag"), "0");
        EXPECT_NE(dir.read("OUT.DOC").find("Hi [name] [k] [state]s"), std::string::npos);
    }
}

TEST(MergeRun, APrinterFaultAtAnyByteGivesTheDocumentBack) {
    const Args doc = with(names, document({"/FJ", "Hi [name] [state]s", "[last] and [k] here"}));
    ScratchDir probe;
    const auto whole = merge(probe, two_records, "<Enter>v<Enter>NA", doc);
    ASSERT_EQ(whole.status, 0) << whole.err;
    // The fault positions come from the length of an undisturbed run with the same input, so they
    // follow the output if its size changes: the first bytes, a fifth of the way, either side of
    // the middle, and the last two.
    const long total = static_cast<long>(whole.printer.size());
    for (const long at : {1L, 2L, total / 5, total / 2 - 1, total / 2 + 1, total - 2, total - 1}) {
        SCOPED_TRACE(at);
        ScratchDir dir;
        const auto r = merge(dir, two_records, "<Enter>v<Enter>NA<idle:50>x",
                             with(doc, {"--printer-fault", "fault@" + std::to_string(at), "--save", "OUT.DOC"}));
        EXPECT_TRUE(r.status == 0 || r.status == 5) << r.err;
        // The extra parentheses keep the comma inside the braces from splitting the macro's
        // arguments.
        EXPECT_EQ(r.trace, (std::vector<std::string>{"TORVALEX.EXE", "TORVALE.EXE"}));
        // A fault at byte n lets exactly n bytes through, and they must equal the start of the
        // undisturbed output.
        EXPECT_EQ(r.printer, whole.printer.substr(0, static_cast<std::size_t>(at)));
        EXPECT_TRUE(fields_are(r, {{"doc_lines[2]", "Hi [name] [state]s"}, {"doc_lines[3]", "[last] and [k] here"},
                                   {"last_line", "3"}, {"reload_flag", "0"}}));
        EXPECT_NE(dir.read("OUT.DOC").find("[last] and [k] here"), std::string::npos);
    }
}

TEST(MergeRun, WithoutADataFileEndsAtTheErrorScreen) {
    ScratchDir dir;
    // Calls run_torvale directly because merge() would open file 1.
    const auto r = run_torvale(dir, with({"run", "propprint", "--request", "3", "--keys", "<Enter>v<Enter>NA<idle:50>x", "--get",
                                          "error_number", "--get", "doc_lines[1]", "--get", "reload_flag"},
                                         document({"Hi [x]"})));
    EXPECT_TRUE(r.status == 0 || r.status == 5) << r.err;
    EXPECT_EQ(r.trace, (std::vector<std::string>{"TORVALEX.EXE", "TORVALE.EXE"}));
    EXPECT_EQ(r.get("error_number"), "52");  // file 1 is not open
    EXPECT_EQ(r.get("doc_lines[1]"), "Hi [x]");
    EXPECT_EQ(r.get("reload_flag"), "0");
}

// A value that holds its own variable would grow the document on every
// pass: it stops at the longest text, or with blanks in the value (the
// growth spread over new lines) when the values have added the 20000 bytes a
// merge keeps free; error 14 either way, with the user's document back.
TEST(MergeRun, AValueHoldingItsOwnVariableEndsAtErrorFourteen) {
    // Without a blank the value cannot be spread over lines. Each pass puts 56 characters in place
    // of the 6 of "[name]", so the text grows by 50 every time.
    const std::string dashes(50, '-');
    const struct {
        const char* name;
        // The value that repeats itself comes from the record in the first case and from the
        // keyboard in the other two. "more and [k] and more" is 21 characters for 3, a growth of
        // 18 a pass.
        std::string data, keys;
    } cases[] = {
        {"a field of the record", "," + dashes + "[name],smith,NY,\r\n", "<Enter>v<Enter>NA<idle:50>x"},
        {"a constant typed for the document", two_records, "<Enter>" + dashes + "[k]<Enter>NA<idle:50>x"},
        {"a value with blanks", two_records, "<Enter>more and [k] and more<Enter>NA<idle:50>x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        const auto r = merge(dir, c.data, c.keys,
                             with(with(names, document({"/FJ", "Dear [name] and [k], hello"})),
                                  {"--get", "error_number", "--save", "OUT.DOC"}));
        EXPECT_EQ(r.status, 5) << r.err;
        EXPECT_EQ(r.trace, (std::vector<std::string>{"TORVALEX.EXE", "TORVALE.EXE"}));
        EXPECT_EQ(r.get("error_number"), "14");
        const std::string shown = "ERROR CODE: 14  -  OUT OF STRING SPACE ";
        EXPECT_EQ(r.row(25).substr(0, shown.size()), shown);
        EXPECT_EQ(r.get("doc_lines[2]"), "Dear [name] and [k], hello");
        EXPECT_EQ(r.get("last_line"), "2");
        EXPECT_EQ(r.get("reload_flag"), "0");
        EXPECT_NE(dir.read("OUT.DOC").find("Dear [name] and [k], hello"), std::string::npos);
    }
}

TEST(MergeRun, ExampleFormLetter) {
    ScratchDir dir;
    for (const std::string f : {"FORM.DOC", "MERGE.TXT", "PS.TXT"}) std::filesystem::copy_file(testing::examples_dir() / f, dir / f);
    // The example has its own data file and a fourth field, so merge() does not fit. Boston and
    // Ann Lee are typed once; today, tomorrow and on Monday are one answer for each of the three
    // records.
    const auto r = run_torvale(
        dir, {"run", "propprint", "--doc", "FORM.DOC", "--request", "3", "--open", "1=MERGE.TXT", "--set", "merge_names[0]=[title]",
              "--set", "merge_names[1]=[last]", "--set", "merge_names[2]=[state]", "--set", "merge_names[3]=[item]", "--keys",
              "state=NY[@P] PS.TXT<Enter>Boston<Enter>Ann Lee<Enter>NA<idle:999>xtoday<Enter><idle:20>xtomorrow<Enter>"
              "<idle:20>xon Monday<Enter>",
              "--get", "doc_lines[4]"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(count(r.printer, "\r\n"), 3 * 66);
    std::vector<std::string> rows = print_test::printer_rows(r.printer.substr(1));
    // For a row of blanks the search returns npos, and npos + 1 wraps to 0, so the whole row is
    // erased.
    for (auto& row : rows) row.erase(row.find_last_not_of(' ') + 1);
    // Each letter fills 66 rows, so the second starts at row 66 and the third at 132. Row 6 is the
    // first one below the six lines of top margin.
    EXPECT_EQ(rows[6], "Dear Mrs BELL,");
    EXPECT_EQ(rows[7], "");  // the blank line after the salutation stays: it is a paragraph of its own
    EXPECT_EQ(rows[66 + 6], "Dear Mr GREY,");
    EXPECT_EQ(rows[66 + 9], "and should reach you in CA within a week.");  // not in New York: no insert
    EXPECT_EQ(rows[66 + 10], "");
    EXPECT_EQ(rows[66 + 11], "Yours sincerely,");
    EXPECT_EQ(rows[132 + 6], "Dear Dr STONE,");
    // In the letter to Dr STONE the insert takes up row 10, which is blank in the letter without
    // it.
    EXPECT_EQ(rows[132 + 10], "free delivery.");
    EXPECT_EQ(r.get("doc_lines[4]"), "and should reach you in [state] within a week. [@P]<20>");
}

}  // namespace
}  // namespace tv
