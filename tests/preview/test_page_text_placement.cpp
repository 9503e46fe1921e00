// Headers and footers of a proportional printout where the printer puts
// them, read back from the PDF (pdftotext -bbox): a footer split at "\"
// ends exactly at its line's right end, and the page number of a header on
// the twelfth sheet stands where the header line starts.
#include <gtest/gtest.h>

#include "preview_rig.hpp"

namespace tv {
namespace {

using namespace preview_test;
using testing::run_torvale;
using testing::ScratchDir;

TEST(PageTextPlacement, FooterEndsAtItsRightEndAndTheHeaderNumbersPageTwelve) {
    ScratchDir dir;
    std::vector<std::string> lines;
    for (int k = 1; k <= 12; ++k) {
        lines.push_back("Text of page " + std::to_string(k) + ".<20>");
        if (k < 12) lines.push_back("<247>");
    }
    // Header from column 10, 60 columns; footer from column 14, 50 columns.
    print_stream(dir, document(lines) + Args{"--set", "header_texts[1]=Page #<128>Page #", "--set", "format_values[0]=10",
                                            "--set", "format_values[1]=60", "--set", "footer_texts[1]=Report\\Torvale<128>Report\\Torvale",
                                            "--set", "format_values[2]=14", "--set", "format_values[3]=50"});
    const auto r = run_torvale(dir, {"preview", "PRINTER.OUT", "--pdf", "p12.pdf", "--pages", "12"});
    ASSERT_EQ(r.status, 0) << r.err;
    const PdfText pdf = pdf_text(dir, "p12.pdf");
    ASSERT_EQ(pdf.pages.size(), 1u);
    const Word *page = pdf.find("Page"), *number = pdf.find("12"), *text = pdf.find("Text");
    const Word *left = pdf.find("Report"), *right = pdf.find("Torvale");
    ASSERT_TRUE(page && number && text && left && right);

    // A line at column c starts (c - 1) columns of 12/120 inch in from the
    // carriage home, half a column from the edge, less the 1/120 inch the
    // first half-width move falls short.
    const auto start = [](int column) { return pt(6 + 12 * (column - 1) - 1); };
    EXPECT_NEAR(page->x_min, start(10), tolerance);
    EXPECT_NEAR(number->y_min, page->y_min, 0.01);
    EXPECT_GT(number->x_min, page->x_max);
    EXPECT_LT(number->x_min - page->x_max, 12.0);  // one blank between them, not stretched to the line's end
    EXPECT_NEAR(text->x_min, start(10), tolerance);
    // The header stands on the sheet's first line, 3 pt lower than the grid
    // (room for tall glyphs at the top edge).
    constexpr double first_line_drop = 3.0;
    EXPECT_NEAR(text->y_min - page->y_min, 6 * 12.0 - first_line_drop, 0.01);  // the top margin of six lines

    // The footer's two parts: the left one at the footer's start column,
    // the right one ending at its 50th column.
    EXPECT_NEAR(left->x_min, start(14), tolerance);
    EXPECT_NEAR(right->x_max, start(14) + pt(50 * 12), tolerance);
    EXPECT_NEAR(right->y_min, left->y_min, 0.01);
    // It stands on the first line of the bottom margin: line 61 of the sheet.
    EXPECT_NEAR(left->y_min - page->y_min, 60 * 12.0 - first_line_drop, 0.01);
}

}  // namespace
}  // namespace tv
