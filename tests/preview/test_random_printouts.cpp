// Properties of the preview over many random documents printed by both
// print formatters: the printer model knows every byte they send, and the
// text preview reads the same words as the PDF.
#include <gtest/gtest.h>

#include <map>

#include "preview/installed_printer.hpp"
#include "preview/printer_model.hpp"
#include "preview/profile.hpp"
#include "preview/render.hpp"
#include "preview/text_preview.hpp"
#include "preview_rig.hpp"
#include "random_documents.hpp"
#include "support/run_torvale.hpp"

namespace tv {
namespace {

using namespace preview_test;
using namespace tv::preview;

TEST(RandomPrintouts, ThePreviewKnowsEveryByteEitherFormatterSends) {
    testing::ScratchDir dir;
    DocumentMaker maker(20270102);
    long bytes = 0;
    for (int k = 0; k < 1000; ++k) {
        const RandomDocument d = maker.make(Mix::Any);
        const InstalledPrinter installed = installed_from(d.block);
        const std::string program = d.program;
        const std::string stream = print_in_process(d, dir / "PRINTER.OUT");
        bytes += static_cast<long>(stream.size());
        const Profile& profile = detect_profile(stream, installed.printer_type);
        const Printout p = interpret(stream, profile, installed.model);
        std::string where;
        for (const Skip& s : p.first_skips) where += " byte " + std::to_string(s.byte) + " at " + std::to_string(s.offset);
        EXPECT_EQ(p.skipped, 0) << "document " << k << " by " << program << " on the " << profile.name << " profile:" << where;
    }
    EXPECT_GT(bytes, 1000 * 100);
}

// The text preview and pdftotext -raw of the PDF read the same words in the
// same order, sheet by sheet, for documents of words: justified, centred,
// aligned right, in fixed pitch, with headers and footers, by either
// formatter and either driver. The printouts of one profile are drawn as
// one stream, a sheet of 66 lines each page.
TEST(RandomPrintouts, TheTextPreviewAndThePdfReadTheSameWords) {
    testing::ScratchDir dir;
    DocumentMaker maker(20270103);
    std::map<std::string, std::pair<std::string, InstalledPrinter>> streams;  // by profile
    for (int k = 0; k < 1000; ++k) {
        RandomDocument d = maker.make(Mix::Text);
        d.block.page_length = 66;
        d.block.lines_per_page = static_cast<int16_t>(std::min<int>(d.block.lines_per_page, 66 - d.block.top_margin - 2));
        const InstalledPrinter installed = installed_from(d.block);
        const std::string stream = print_in_process(d, dir / "PRINTER.OUT");
        auto& [all, printer] = streams[std::string(detect_profile(stream, installed.printer_type).name)];
        all += stream;
        printer = installed;
    }
    int sheets = 0;
    for (const auto& [name, job] : streams) {
        const Printout p = interpret(job.first, *find_profile(name), job.second.model);
        ASSERT_EQ(p.skipped, 0) << name;
        RenderOptions ro;
        ro.home_offset = home_offset_for(*find_profile(name));
        write_pdf(p, 0, p.sheets - 1, (dir / (name + ".pdf")).string(), ro);
        const auto text = words_by_page(text_preview(p, 0, p.sheets - 1, {0, ro.home_offset}));
        const auto pdf = pdf_raw_words(dir, name + ".pdf");
        ASSERT_EQ(text.size(), static_cast<std::size_t>(p.sheets)) << name;
        ASSERT_EQ(pdf.size(), static_cast<std::size_t>(p.sheets)) << name;
        int differing = 0;
        for (int s = 0; s < p.sheets; ++s) {
            if (text[static_cast<std::size_t>(s)] == pdf[static_cast<std::size_t>(s)]) continue;
            if (++differing > 3) continue;
            // Where they part, and a few words on either side.
            const auto& a = text[static_cast<std::size_t>(s)];
            const auto& b = pdf[static_cast<std::size_t>(s)];
            std::size_t at = 0;
            while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
            const auto around = [&](const std::vector<std::string>& w) {
                std::string out;
                for (std::size_t i = at >= 3 ? at - 3 : 0; i < std::min(w.size(), at + 6); ++i) out += (i == at ? " |" : " ") + w[i];
                return out;
            };
            ADD_FAILURE() << name << " sheet " << s + 1 << ", word " << at << ": the text preview reads" << around(a) << "\nthe PDF reads"
                          << around(b);
        }
        EXPECT_EQ(differing, 0) << name << ": sheets whose words differ, of " << p.sheets;
        sheets += p.sheets;
    }
    EXPECT_GT(sheets, 1000);
}

}  // namespace
}  // namespace tv
