// Properties of the preview over many random documents printed by both
// print formatters: the printer model knows every byte they send.
#include <gtest/gtest.h>

#include "preview/installed_printer.hpp"
#include "preview/printer_model.hpp"
#include "preview/profile.hpp"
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
    for (int k = 0; k < 300; ++k) {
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
    EXPECT_GT(bytes, 300 * 100);
}

}  // namespace
}  // namespace tv
