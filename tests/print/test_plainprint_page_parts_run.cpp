// plainprint and propprint put the same headers, footers and footnotes on
// the same pages of a fixed-pitch document: both are run through `torvale
// run` and the paper they fill is compared, line position by line position
// (in half lines, so that plainprint's extra passes land where they belong),
// ignoring what differs by design: width and spacing commands, and how
// blanks stretch a line.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/run_names.hpp"

namespace tv {
namespace {

using Paper = std::map<int, std::vector<std::string>>;  // half-line position: the words printed there

// Where the words of a printer byte stream stand on paper. Commands start
// with escape (the command prefix of these runs): escape, 31, n is a width
// or motion command, escape "A" n sets the line spacing to (n - 128) / 6
// half lines from the next escape "2" on; other escape pairs choose a pitch.
Paper paper(const std::string& bytes) {
    Paper out;
    int position = 0, spacing = 2, asked = 2;
    std::string row;
    const auto put = [&] {
        std::istringstream words(row);
        for (std::string w; words >> w;) out[position].push_back(w);
        row.clear();
    };
    for (std::size_t k = 0; k < bytes.size(); ++k) {
        const char c = bytes[k];
        if (c == '\x1B' && k + 1 < bytes.size()) {
            const char what = bytes[k + 1];
            if ((what == '\x1F' || what == 'A') && k + 2 < bytes.size()) {
                if (what == 'A') asked = (static_cast<unsigned char>(bytes[k + 2]) - 128) / 6;
                k += 2;
            } else {
                if (what == '2') spacing = asked;
                k += 1;
            }
        } else if (bytes.compare(k, 4, std::string("\x1F\x1B\x00 ", 4)) == 0) {
            k += 3;  // the proportional line end before its carriage return
        } else if (c == '\r') {
            put();
            if (k + 1 < bytes.size() && bytes[k + 1] == '\n') {
                position += spacing;
                ++k;
            }
        } else {
            row += c == '\x14' ? ' ' : c;
        }
    }
    put();
    return out;
}

std::string footnote_file(const std::vector<std::vector<std::string>>& notes) {
    int lines = 1;
    for (const auto& n : notes) lines += static_cast<int>(n.size());
    std::string out = "\xFE" "1\xFE" "60\xFE" "0\xFE\xFF>" + std::to_string(lines) + ">1>\r\n";
    for (std::size_t k = 0; k < notes.size(); ++k)
        for (std::size_t i = 0; i < notes[k].size(); ++i)
            out += (i == 0 ? "\x18" + std::to_string(k + 1) + " " : std::string()) + notes[k][i] + "\xFE" "5\xFE" "30\xFE" "0\xFE\r\n";
    return out;
}

// A sheet of 14 lines: 3 header lines, 8 for text, 3 footer lines.
const Args sheet = {"--set", "page_length=14", "--set", "lines_per_page=8", "--set", "top_margin=3", "--set",
                    "command_prefix=<027>", "--set", "format_values[0]=5", "--set", "format_values[1]=30", "--set",
                    "format_values[2]=5", "--set", "format_values[3]=30"};

Paper printed(const std::string& program, const std::vector<std::string>& doc, const Args& texts) {
    ScratchDir dir;
    dir.write("FN.DOC", footnote_file({{"first note", "its second line"},
                                       {"long note 1", "2", "3", "4", "5", "6", "7", "8", "9", "10"},
                                       {"third note"}}));
    Args a{"run", program, "--request", "2", "--keys", "<idle:60>x", "--get", "page_counter"};
    const Args d = testing::document_args(doc, 5, 30);
    a.insert(a.end(), d.begin(), d.end());
    a.insert(a.end(), sheet.begin(), sheet.end());
    a.insert(a.end(), texts.begin(), texts.end());
    const auto r = run_torvale(dir, a);
    EXPECT_EQ(r.status, 0) << program << ": " << r.err;
    Paper p = paper(r.printer);
    p[-1] = {"pages", r.get("page_counter")};
    return p;
}

std::vector<std::string> lines(const std::string& prefix, int n) {
    std::vector<std::string> out;
    for (int k = 1; k <= n; ++k) out.push_back(prefix + std::to_string(k));
    return out;
}
std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(PlainprintPageParts, SameHeadersFootersAndFootnotesAsPropprint) {
    const Args odd_even = {"--set", "header_texts[1]=Even page #<128>Odd page #", "--set",
                           "header_texts[2]=left\\right<128>left\\right", "--set", "footer_texts[1]=Page #<128>Page #"};
    const std::vector<std::string> fn = {"/FOOTNOTE [FN.DOC] /FJ"};
    const struct {
        const char* name;
        std::vector<std::string> doc;
        Args texts;
        int pages;
    } cases[] = {
        {"odd and even headers, a split header, a footer", Args{"/FJ"} + lines("t", 20), odd_even, 3},
        {"header and footer commands in the text",
         Args{"/FJ", "/HD 1 <<first head>", "/FT 2 <<foot #>"} + lines("a", 5) + Args{"/HD 1 <<later head>", "/FT 2 <<end foot>"} +
             lines("b", 9),
         {}, 2},
        {"two footnotes on a page", fn + Args{"x1 <21>1", "x2", "x3 <21>3<020>"} + lines("y", 10), odd_even, 3},
        {"a long footnote goes on at the foot of the next page", fn + Args{"x1 <21>2"} + lines("y", 12) + Args{"z <21>3"} +
                                                                      lines("w", 3),
         odd_even, 5},
        {"footnotes left at the end get pages of their own", fn + lines("y", 6) + Args{"last <21>2"}, odd_even, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Paper prop = printed("propprint", c.doc, c.texts);
        const Paper plain = printed("plainprint", c.doc, c.texts);
        EXPECT_EQ(prop.at(-1), (std::vector<std::string>{"pages", std::to_string(c.pages)}));
        EXPECT_EQ(plain, prop);
    }
}

}  // namespace
}  // namespace tv
