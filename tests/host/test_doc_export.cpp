// `torvale doc export` and `torvale doc show --utf8`: documents read as text.
#include <gtest/gtest.h>

#include "host/editor_defaults.hpp"
#include "shared/document_file.hpp"
#include "support/run_torvale.hpp"

namespace tv {
namespace {

using testing::run_torvale;
using testing::ScratchDir;

// A document with accents, box lines, markers and in-text characters; every
// line at margin 5 except the indented one at 9.
void write_document(const ScratchDir& dir) {
    SharedBlock b = fresh_block();
    const std::vector<std::string> lines = {
        "/. a comment",
        "/CT",
        "Caf\x82 M\x81ller, cr\x8Ame br\x96l\x82" "e\x14",  // paragraph mark at the end
        "",
        "\xDA\xC4\xC4\xBF",
        "\xB3" "ab\xB3",
        "\xC0\xC4\xC4\xD9",
        "\xF7",                  // page break
        "split\x16word hyphen\x16",  // soft hyphens: inside (left out) and at the end
        "a\xAF" "b\x02" "c",     // a fixed blank and a printer control
        "indented",
    };
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const int n = static_cast<int>(i) + 1;
        b.doc_lines[static_cast<std::size_t>(n)] = lines[i];
        b.attr(n, 0) = static_cast<int16_t>(n == 11 ? 9 : 5);
        b.attr(n, 1) = 60;
    }
    b.last_line = static_cast<int16_t>(lines.size());
    dir.write("DOC.QV", format_document(b, "DOC.QV"));
}

TEST(DocExport, TextWithMarginsGlyphsAndWithoutMarkers) {
    ScratchDir dir;
    write_document(dir);
    auto r = run_torvale(dir, {"doc", "export", "DOC.QV", "--text", "OUT.TXT"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(dir.read("OUT.TXT"),
              "    Café Müller, crème brûlée\n"
              "\n"
              "    ┌──┐\n"
              "    │ab│\n"
              "    └──┘\n"
              "    splitword hyphen-\n"
              "    a bc\n"
              "        indented\n");
    r = run_torvale(dir, {"doc", "export", "DOC.QV", "--keep-commands", "--text", "-"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.substr(0, 30), "    /. a comment\n    /CT\n    C");
    EXPECT_NE(r.out.find("    ≈\n"), std::string::npos) << r.out;
}

TEST(DocExport, RefusesAMissingDocumentOrAnOutputThatCannotBeWritten) {
    ScratchDir dir;
    write_document(dir);
    auto r = run_torvale(dir, {"doc", "export", "NONE.QV", "--text", "OUT.TXT"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("NONE.QV: FILE NOT FOUND (error 53): No such file or directory"), std::string::npos) << r.err;
    r = run_torvale(dir, {"doc", "export", "DOC.QV", "--text", "/nonexist/OUT.TXT"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("cannot be written"), std::string::npos) << r.err;
    EXPECT_EQ(run_torvale(dir, {"doc", "export", "DOC.QV"}).status, 2);  // --text is required
    const std::string before = dir.read("DOC.QV");
    r = run_torvale(dir, {"doc", "export", "DOC.QV", "--text", "./DOC.QV"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(dir.read("DOC.QV"), before);
}

TEST(DocShow, Utf8ShowsTheGlyphsOfTheLines) {
    ScratchDir dir;
    write_document(dir);
    const auto r = run_torvale(dir, {"doc", "show", "--utf8", "DOC.QV"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("line 3 [5,60,0] Café Müller, crème brûlée¶\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("line 5 [5,60,0] ┌──┐\n"), std::string::npos);
    // Without --utf8 the bytes are escapes, as --get writes them.
    const auto plain = run_torvale(dir, {"doc", "show", "DOC.QV"});
    EXPECT_NE(plain.out.find("line 5 [5,60,0] <218><196><196><191>\n"), std::string::npos) << plain.out;
}

}  // namespace
}  // namespace tv
