// Bounded cost of a print job through `torvale run propprint`: the printer
// limit, the worst documents found (far columns, huge spacing and page
// lengths) ending in a clear state, and the longest-text limit of "/AD" and
// of the lines the formatter lengthens.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/run_names.hpp"

namespace tv {
namespace {

using testing::run_command;

Args with(Args a, const Args& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A print run without questions (request 2); a failure ends at the recovery
// screen, which the key "x" leaves (the idle reads are the formatter's looks
// at the keyboard before each line).
Args print_run(const Args& more) {
    return with({"run", "propprint", "--request", "2", "--keys", "<idle:100000>x", "--get", "error_number", "--get", "last_line", "--get",
                 "request_code"},
                more);
}

// Control came back to the editor (after an error screen, a run-time failure
// may be told apart by the exit status).
bool reached_editor(const TorvaleRun& r) {
    return (r.status == 0 || r.status == 5) && !r.trace.empty() && r.trace.back() == "TORVALE.EXE";
}

// `count` lines alternating `command` and `text` (the text lines with the
// given left margin and length), from line 1.
Args alternating(int count, const std::string& command, const std::string& text, int margin, int length) {
    Args a{"--set", "last_line=" + std::to_string(count)};
    for (int i = 1; i <= count; ++i) {
        const std::string n = std::to_string(i);
        a.insert(a.end(), {"--set", "doc_lines[" + n + "]=" + (i % 2 ? command : text), "--set",
                           "line_attr[" + n + "][0]=" + std::to_string(margin), "--set",
                           "line_attr[" + n + "][1]=" + std::to_string(length)});
    }
    return a;
}

TEST(PrinterLimit, AJobPastTheLimitEndsOutOfPaperWithTheDocumentIntact) {
    ScratchDir dir;
    const Args doc = alternating(40, "/LS 2", "Some text to print", 10, 60);
    const auto whole = run_torvale(dir, print_run(doc));
    ASSERT_TRUE(reached_editor(whole)) << whole.err;
    ASSERT_GT(whole.printer.size(), 500u);

    const auto r = run_torvale(dir, print_run(with(doc, {"--printer-limit", "500"})));
    EXPECT_TRUE(reached_editor(r)) << r.err;
    EXPECT_EQ(r.trace, (std::vector<std::string>{"TORVALEX.EXE", "TORVALE.EXE"}));
    EXPECT_EQ(r.get("error_number"), "27");
    EXPECT_EQ(r.row(25).substr(0, 32), "ERROR CODE: 27  -  OUT OF PAPER ");
    EXPECT_EQ(r.printer, whole.printer.substr(0, 500));
    EXPECT_EQ(r.get("last_line"), "40");

    // A limit the job stays under changes nothing.
    const auto under = run_torvale(dir, print_run(with(doc, {"--printer-limit", std::to_string(whole.printer.size())})));
    EXPECT_EQ(under.printer, whole.printer);
    EXPECT_EQ(under.get("error_number"), "0");
}

TEST(PrinterLimit, TheSettingAndTheOptionWhichWins) {
    ScratchDir dir;
    const Args doc = alternating(20, "/LS 3", "Text", 10, 60);
    const std::string bin = testing::torvale_binary();
    auto run_env = [&](const std::string& env, const Args& extra) {
        Args argv{"/usr/bin/env", "TORVALE_PRINTER_LIMIT=" + env, bin};
        return run_command(dir, with(argv, with(print_run(doc), extra)));
    };
    auto r = run_env("300", {});
    EXPECT_EQ(r.status == 0 || r.status == 5, true) << r.err;
    EXPECT_EQ(dir.read("PRINTER.OUT").size(), 300u);
    r = run_env("300", {"--printer-limit", "200"});
    EXPECT_EQ(dir.read("PRINTER.OUT").size(), 200u);
    // Bad values are bad usage, from the option and from the setting.
    for (const std::string bad : {"0", "-5", "12k", "abc", "99999999999999999999999"}) {
        EXPECT_EQ(run_torvale(dir, print_run(with(doc, {"--printer-limit", bad}))).status, 2) << bad;
        EXPECT_EQ(run_env(bad, {}).status, 2) << bad;
    }
}

// The worst documents found: each ends in a clear state, with no more
// printer bytes than the limit and the document as it was. (How long they
// take is measured by bench/worst_documents.sh.)
TEST(BoundedCost, WorstDocumentsEndInAClearState) {
    const std::string limit = "2000000";
    const struct {
        const char* name;
        Args args;
        const char* error;  // the error the job ends on
    } cases[] = {
        {"column commands with offset 32767",
         with(alternating(400, "/CL 32767 /TB 32767 /TS 32767", "x", 32767, 32767), {"--set", "lines_per_page=1"}), "27"},
        {"fixed-pitch columns with offset 32767",
         with(alternating(400, "/CL 32767 /TB 32767 /FJ", "x", 32767, 32767), {"--set", "lines_per_page=1"}), "27"},
        {"fixed column length 32767 and reverse feeds",
         with(alternating(400, "/CL 2 /CLL 32767 /LS 32767", "x y", 10, 60), {"--set", "lines_per_page=32767"}), "27"},
        {"/LS 32767 with page length 32767, one line a page",
         with(alternating(400, "/LS 32767", "one line", 10, 60),
              {"--set", "lines_per_page=1", "--set", "page_length=32767", "--set", "top_margin=32767"}),
         "27"},
        {"negative spacing and page length",
         with(alternating(400, "/LS -32768 /CL -32768 /TB -32768", "x", -32768, -32768),
              {"--set", "lines_per_page=-32768", "--set", "page_length=-32768", "--set", "top_margin=-32768"}),
         nullptr},
        {"a table of empty cells at a far column, justified",
         with(alternating(400, "/CS /TS 32767", "<179><179><179><179><179><179><179><179>", 32767, 32767),
              {"--set", "lines_per_page=1"}),
         "27"},
        {"right-aligned lines with a long blank",
         with(alternating(10, "/FR", "x", 10, 32767), {"--set", "blank_string=" + std::string(200, ' ')}), "14"},
        {"fixed blanks that print as a long blank",
         with(alternating(10, "/CS", std::string(400, 'a') + "<175><175><175><175><175><175>", 10, 32767),
              {"--set", "blank_string=" + std::string(8000, ' ')}),
         "14"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        const auto r = run_torvale(dir, print_run(with(c.args, {"--printer-limit", limit})));
        EXPECT_TRUE(reached_editor(r)) << r.status << " " << r.err;
        EXPECT_LE(r.printer.size(), 2000000u);
        if (c.error) {
            EXPECT_EQ(r.get("error_number"), c.error);
        } else {
            EXPECT_NE(r.get("error_number"), "<missing>");
        }
        EXPECT_NE(r.get("last_line"), "<missing>");
    }
}

TEST(BoundedCost, TheDefaultLimitEndsAJobOfFarColumns) {
    ScratchDir dir;
    const auto r = run_torvale(
        dir, print_run(with(alternating(400, "/CL 32767 /TB 32767 /TS 32767", "x", 32767, 32767), {"--set", "lines_per_page=1"})));
    EXPECT_TRUE(reached_editor(r)) << r.err;
    EXPECT_EQ(r.get("error_number"), "27");
    EXPECT_EQ(r.printer.size(), 64u * 1024 * 1024);
}

TEST(TextLimit, AdvancingANumberPastTheLongestTextIsErrorFourteenAndTheLineStays) {
    ScratchDir dir;
    const std::string filler(32767 - 7, 'x');
    const std::string full = filler + "No. 999";  // 32767 bytes: 1000 would make 32768
    const std::string room = std::string(32767 - 8, 'x') + "No. 999";
    for (const auto& [line, error, after] :
         {std::tuple{full, "14", full}, std::tuple{room, "0", std::string(32767 - 8, 'x') + "No. 1000"}}) {
        const auto r = run_torvale(dir, print_run({"--set", "last_line=2", "--set", "doc_lines[1]=/AD", "--set",
                                                   "doc_lines[2]=" + line, "--set", "line_attr[2][1]=60", "--get",
                                                   "doc_lines[2]"}));
        EXPECT_TRUE(reached_editor(r)) << r.err;
        EXPECT_EQ(r.get("error_number"), error);
        EXPECT_EQ(r.get("doc_lines[2]"), after);
        if (std::string(error) == "14") {
            const std::string shown = "ERROR CODE: 14  -  OUT OF STRING SPACE ";
            EXPECT_EQ(r.row(25).substr(0, shown.size()), shown);
        }
    }
}

}  // namespace
}  // namespace tv
