// Only the command lines of the host link the real terminal: torvale-preview
// (which draws printouts) carries no terminfo and no terminal backend, while
// torvale itself does (which shows that the check can see them).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

std::string binary(const std::string& name) {
    std::ifstream in(std::filesystem::path(TV_BIN_DIR) / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(TerminalLink, OnlyTheCommandLinesCarryTheTerminal) {
    const std::string torvale = binary("torvale");
    const std::string preview = binary("torvale-preview");
    ASSERT_FALSE(torvale.empty());
    ASSERT_FALSE(preview.empty());
    for (const char* symbol : {"setupterm", "make_terminal_backend"}) {
        EXPECT_NE(torvale.find(symbol), std::string::npos) << symbol;
        EXPECT_EQ(preview.find(symbol), std::string::npos) << symbol;
    }
}

// torvale-export (the document conversions) carries neither the terminal nor
// the drawing: it starts without loading them.
TEST(TerminalLink, TheConversionProgramCarriesNoTerminalAndNoDrawing) {
    const std::string converter = binary("torvale-export");
    ASSERT_FALSE(converter.empty());
    for (const char* symbol : {"setupterm", "make_terminal_backend", "cairo_create", "FcInit"})
        EXPECT_EQ(converter.find(symbol), std::string::npos) << symbol;
    EXPECT_NE(converter.find("zip_open_from_source"), std::string::npos);
}

}  // namespace
