// Helpers of the preview tests: printing a document with the real print
// formatter, previewing its bytes, and reading back the words of a PDF with
// their boxes (pdftotext -bbox) and the cells of a text preview.
#pragma once

#include <cmath>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/run_torvale.hpp"

namespace tv::preview_test {

using Args = std::vector<std::string>;

// --set arguments for a document of `lines` starting at `margin`, `length` columns long.
Args document(const std::vector<std::string>& lines, int margin = 10, int length = 60);
Args operator+(Args a, const Args& b);

// Prints with `torvale run propprint --request 2` into PRINTER.OUT of `dir`.
std::string print_stream(const testing::ScratchDir& dir, const Args& args);

struct Word {
    int page = 0;  // 1-based
    double x_min = 0, y_min = 0, x_max = 0, y_max = 0;  // pt
    std::string text;
};
struct PdfText {
    std::vector<Word> words;
    std::vector<std::pair<double, double>> pages;  // width, height in pt
    // The n-th word (0-based) with this text, or nullptr.
    const Word* find(const std::string& text, int n = 0) const;
};
// The words of a PDF in `dir`.
PdfText pdf_text(const testing::ScratchDir& dir, const std::string& pdf);
// The words of each page of a PDF in `dir` as pdftotext -raw reads them (in
// the order they were printed).
std::vector<std::vector<std::string>> pdf_raw_words(const testing::ScratchDir& dir, const std::string& pdf);

// The text preview split into sheets of lines.
std::vector<std::vector<std::string>> sheets_of(const std::string& text);
// The 1-based column of the first cell of `needle` in `line` (cells are UTF-8 glyphs), or 0.
int column_of(const std::string& line, const std::string& needle);
// The 1-based column of the last non-blank cell of `line`.
int last_column(const std::string& line);

// The text preview's column of a point (1/120 inch from the daisy wheel's
// carriage home, half a column in from the paper's edge) on a grid of
// `per_inch` columns (12: its default for proportional print).
inline int grid_column(int carriage, int per_inch = 12) { return static_cast<int>(std::floor((carriage + 6) * per_inch / 120.0)) + 1; }
// A proportional line that starts at column `column` of the base pitch: the
// text preview's column of its first letter (whose box starts 1/120 inch
// short of the column), and of its last when it is `length` columns long.
inline int proportional_start(int column) { return grid_column(12 * (column - 1) - 1); }
inline int proportional_end(int column, int length) { return grid_column(12 * (column - 1) - 1 + 12 * length - 1); }

// The words of a text (runs of characters between blanks, line ends and form feeds).
inline std::vector<std::string> words_of(const std::string& text) {
    std::vector<std::string> out;
    std::string word;
    for (const char c : text + " ") {
        if (c == ' ' || c == '\n' || c == '\f' || c == '\r') {
            if (!word.empty()) out.push_back(word);
            word.clear();
        } else {
            word += c;
        }
    }
    return out;
}

// The words of each page of a text with pages separated by form feeds.
inline std::vector<std::vector<std::string>> words_by_page(const std::string& text) {
    std::vector<std::vector<std::string>> out;
    std::size_t from = 0;
    while (from <= text.size()) {
        const auto ff = text.find('\f', from);
        out.push_back(words_of(text.substr(from, ff == std::string::npos ? std::string::npos : ff - from)));
        if (ff == std::string::npos) break;
        from = ff + 1;
    }
    return out;
}

// Points for a distance in 1/120 inch from the paper's left edge.
inline double pt(double carriage) { return carriage * 72.0 / 120.0; }
// Half of 1/120 inch: the placement a test asks for.
inline constexpr double tolerance = 72.0 / 240.0;

// Definitions.


inline Args document(const std::vector<std::string>& lines, int margin, int length) {
    Args a;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string n = std::to_string(i + 1);
        a.insert(a.end(), {"--set", "doc_lines[" + n + "]=" + lines[i], "--set", "line_attr[" + n + "][0]=" + std::to_string(margin),
                           "--set", "line_attr[" + n + "][1]=" + std::to_string(length)});
    }
    a.insert(a.end(), {"--set", "last_line=" + std::to_string(lines.size())});
    return a;
}

inline Args operator+(Args a, const Args& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

inline std::string print_stream(const testing::ScratchDir& dir, const Args& args) {
    const auto r = testing::run_torvale(dir, Args{"run", "propprint", "--request", "2", "--printer", "PRINTER.OUT"} + args);
    if (r.status != 0) throw std::runtime_error("propprint failed: " + r.err);
    return r.printer;
}

inline const Word* PdfText::find(const std::string& text, int n) const {
    for (const Word& w : words)
        if (w.text == text && n-- == 0) return &w;
    return nullptr;
}

// The number in attr="..." of a tag line, or NaN.
inline double attribute(const std::string& line, const std::string& attr) {
    const auto at = line.find(" " + attr + "=\"");
    return at == std::string::npos ? std::nan("") : std::stod(line.substr(at + attr.size() + 3));
}

inline PdfText pdf_text(const testing::ScratchDir& dir, const std::string& pdf) {
    const auto r = testing::run_command(dir, {"/usr/bin/pdftotext", "-bbox", pdf, "-"});
    if (r.status != 0) throw std::runtime_error("pdftotext failed: " + r.err);
    PdfText out;
    std::istringstream in(r.out);
    for (std::string line; std::getline(in, line);) {
        const auto tag = line.find_first_not_of(' ');
        if (tag == std::string::npos) continue;
        if (line.compare(tag, 6, "<page ") == 0) {
            out.pages.emplace_back(attribute(line, "width"), attribute(line, "height"));
        } else if (line.compare(tag, 6, "<word ") == 0) {
            const auto open = line.find('>'), close = line.rfind("</word>");
            out.words.push_back({static_cast<int>(out.pages.size()), attribute(line, "xMin"), attribute(line, "yMin"), attribute(line, "xMax"),
                                 attribute(line, "yMax"), line.substr(open + 1, close - open - 1)});
        }
    }
    return out;
}

inline std::vector<std::vector<std::string>> pdf_raw_words(const testing::ScratchDir& dir, const std::string& pdf) {
    const auto r = testing::run_command(dir, {"/usr/bin/pdftotext", "-raw", "-enc", "UTF-8", pdf, "-"});
    if (r.status != 0) throw std::runtime_error("pdftotext failed: " + r.err);
    auto pages = words_by_page(r.out);
    if (!pages.empty() && pages.back().empty()) pages.pop_back();  // after the last page's form feed
    return pages;
}

inline std::vector<std::vector<std::string>> sheets_of(const std::string& text) {
    std::vector<std::vector<std::string>> out(1);
    std::string line;
    for (const char c : text) {
        if (c == '\f') {
            out.emplace_back();
        } else if (c == '\n') {
            out.back().push_back(line);
            line.clear();
        } else {
            line += c;
        }
    }
    return out;
}

// Byte offsets of the cells of a UTF-8 line.
inline std::vector<std::size_t> cells(const std::string& line) {
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < line.size(); ++i)
        if ((static_cast<unsigned char>(line[i]) & 0xC0) != 0x80) out.push_back(i);
    return out;
}

inline int column_of(const std::string& line, const std::string& needle) {
    const auto at = line.find(needle);
    if (at == std::string::npos) return 0;
    const auto c = cells(line);
    for (std::size_t k = 0; k < c.size(); ++k)
        if (c[k] == at) return static_cast<int>(k) + 1;
    return 0;
}

inline int last_column(const std::string& line) {
    const auto c = cells(line);
    for (std::size_t k = c.size(); k-- > 0;)
        if (line[c[k]] != ' ') return static_cast<int>(k) + 1;
    return 0;
}

}  // namespace tv::preview_test
