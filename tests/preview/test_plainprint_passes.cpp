// The print passes of the plain-print formatter as the preview draws them:
// a job really printed by `torvale run plainprint`, with an underlined word
// and a lowered one, read back from the PDF (pdftotext -bbox) and the text
// preview.
#include <gtest/gtest.h>

#include "preview_rig.hpp"

namespace tv {
namespace {

using namespace preview_test;
using testing::run_torvale;
using testing::ScratchDir;
using testing::TorvaleRun;

// A line with "this" underlined and "2" lowered, then a last line, printed
// by plainprint on a dot-matrix printer (command prefix escape) into
// PRINTER.OUT.
std::string plain_job(const ScratchDir& dir, int spacing) {
    const Args args = Args{"run", "plainprint", "--request", "2", "--keys", "<idle:40>x", "--printer", "PRINTER.OUT", "--set",
                           "command_prefix=<027>", "--set", "line_spacing=" + std::to_string(spacing)} +
                      document({"see <242>this<243> word and x<246>2<246> low", "next line<20>"});
    const TorvaleRun r = run_torvale(dir, args);
    if (r.status != 0) throw std::runtime_error("plainprint failed: " + r.err);
    return r.printer;
}

TEST(PlainprintPasses, UnderlineAndLoweredPassesLieUnderTheirWords) {
    for (const int spacing : {1, 2}) {
        SCOPED_TRACE("line spacing " + std::to_string(spacing));
        ScratchDir dir;
        ASSERT_NE(plain_job(dir, spacing).find("----"), std::string::npos);
        const TorvaleRun r = run_torvale(dir, {"preview", "PRINTER.OUT", "--pdf", "out.pdf", "--text", "out.txt"});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");  // every command of the passes is known: nothing skipped

        const PdfText pdf = pdf_text(dir, "out.pdf");
        const Word *see = pdf.find("see"), *word = pdf.find("this"), *rule = pdf.find("----");
        const Word *x = pdf.find("x"), *low = pdf.find("2"), *next = pdf.find("next");
        ASSERT_TRUE(see && word && rule && x && low && next);
        // Fixed pitch from column 10: "this" covers columns 14 to 17.
        EXPECT_NEAR(see->x_min, 64.8, tolerance);
        EXPECT_NEAR(word->x_min, 13 * 7.2, tolerance);
        EXPECT_NEAR(rule->x_min, word->x_min, tolerance);
        EXPECT_NEAR(rule->x_max, word->x_max, tolerance);
        // The lower pass is half a line (1/12 inch) below the main pass.
        EXPECT_NEAR(rule->y_min - word->y_min, 6.0, 0.01);
        EXPECT_NEAR(low->y_min - x->y_min, 6.0, 0.01);
        EXPECT_NEAR(low->x_min, x->x_max, tolerance);
        // Both half-line feeds together make the line's own feed: the next
        // line stands `spacing` lines below.
        EXPECT_NEAR(next->y_min - see->y_min, 12.0 * spacing, 0.01);
        EXPECT_NEAR(next->x_min, 64.8, tolerance);

        const auto sheets = sheets_of(dir.read("out.txt"));
        ASSERT_EQ(sheets.size(), 1u);
        EXPECT_EQ(sheets[0].size(), 66u);  // the half-line feeds do not shorten or lengthen the sheet
        EXPECT_EQ(column_of(sheets[0][6], "see this word and x"), 10) << sheets[0][6];
        EXPECT_EQ(column_of(sheets[0][static_cast<std::size_t>(6 + spacing)], "next"), 10);
        if (spacing == 2) {
            // Half a line down is the row below, free here: the rule under
            // "this", the "2" after the "x".
            EXPECT_EQ(column_of(sheets[0][7], "----"), column_of(sheets[0][6], "this")) << sheets[0][7];
            EXPECT_EQ(column_of(sheets[0][7], "2"), column_of(sheets[0][6], "x") + 1) << sheets[0][7];
        }
    }
}

}  // namespace
}  // namespace tv
