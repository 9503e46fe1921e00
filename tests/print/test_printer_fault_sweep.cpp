// A printer fault at every byte of a small print job, each of the four
// kinds, through `torvale run propprint`: the error screen shows the fault's
// number, the trace goes through the recovery program to the editor, the
// printer got exactly the bytes before the fault, and the document saved
// afterwards is the one loaded. (The full sweep over a three-page job is
// fuzz/printer_fault_sweep.sh.)
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/run_names.hpp"

namespace tv {
namespace {

struct FaultKind {
    const char* name;
    int number;
    const char* words;
};

// Two pages, proportional and fixed pitch, centring, a paragraph mark and a
// page-break line: a job of a few hundred bytes.
void write_job_document(const ScratchDir& dir) {
    Args a{"run", "TORVALEX", "--keys", "x", "--save", "IN.DOC", "--set", "last_line=8", "--set", "page_length=9", "--set",
           "lines_per_page=5", "--set", "top_margin=2"};
    const char* lines[] = {"A proportional line", "second<20>", "<247>", "/FJ", "No. 7 on page two", "/CT", "centred", "last<20>"};
    for (int i = 1; i <= 8; ++i) {
        const std::string n = std::to_string(i);
        a.insert(a.end(), {"--set", "doc_lines[" + n + "]=" + lines[i - 1]});
        if (lines[i - 1][0] != '/' && lines[i - 1][0] != '<')
            a.insert(a.end(), {"--set", "line_attr[" + n + "][0]=5", "--set", "line_attr[" + n + "][1]=30"});
    }
    ASSERT_EQ(run_torvale(dir, a).status, 0);
}

Args job(const std::string& fault) {
    Args a{"run", "propprint", "--request", "2", "--doc", "IN.DOC", "--keys", "<idle:100000>x", "--save", "OUT.DOC",
           "--get", "error_number"};
    if (!fault.empty()) a.insert(a.end(), {"--printer-fault", fault});
    return a;
}

class PrinterFaultSweep : public ::testing::TestWithParam<FaultKind> {};

TEST_P(PrinterFaultSweep, AtEveryByteOfASmallJob) {
    const FaultKind kind = GetParam();
    ScratchDir dir;
    write_job_document(dir);
    const std::string input = dir.read("IN.DOC");
    const auto whole = run_torvale(dir, job(""));
    ASSERT_EQ(whole.status, 0) << whole.err;
    ASSERT_GE(whole.printer.size(), 200u);
    ASSERT_EQ(dir.read("OUT.DOC"), input);

    const std::string row = "ERROR CODE: " + std::to_string(kind.number) + "  -  " + kind.words;
    for (std::size_t at = 0; at < whole.printer.size(); ++at) {
        SCOPED_TRACE(std::string(kind.name) + "@" + std::to_string(at));
        std::filesystem::remove(dir / "OUT.DOC");
        std::filesystem::remove(dir / "PRINTER.OUT");
        const auto r = run_torvale(dir, job(std::string(kind.name) + "@" + std::to_string(at)));
        ASSERT_TRUE(r.status == 0 || r.status == 5) << r.err;
        ASSERT_EQ(r.get("error_number"), std::to_string(kind.number));
        ASSERT_EQ(r.trace, (std::vector<std::string>{"TORVALEX.EXE", "TORVALE.EXE"}));
        ASSERT_EQ(r.row(25).substr(0, row.size()), row);
        ASSERT_EQ(r.printer, whole.printer.substr(0, at));
        ASSERT_EQ(dir.read("OUT.DOC"), input);
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, PrinterFaultSweep,
                         ::testing::Values(FaultKind{"paper", 27, "OUT OF PAPER "}, FaultKind{"timeout", 24, "DEVICE TIMEOUT - CHECK PRINTER "},
                                           FaultKind{"fault", 25, "DEVICE FAULT "}, FaultKind{"offline", 68, "DEVICE UNAVAILABLE "}),
                         [](const auto& kind) { return std::string(kind.param.name); });

}  // namespace
}  // namespace tv
