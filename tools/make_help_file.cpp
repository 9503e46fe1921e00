// Builds the help file HELP.QV (fixed records of 80 bytes, no line ends) from
// its readable source. Source lines:
//   "#..."       a comment, not a record
//   "@page N"    the next record must be the first record of help page N (1..8)
//   anything else: one record, padded with blanks to 80 bytes; "<NNN>" is the
//   byte NNN (for box characters and other CP437 glyphs), "<<" a literal "<".
// Exit status: 0 built; 2 bad usage or a source that does not fit the
// record layout (the message names the line); 1 a file that cannot be read
// or written.
#include <array>
#include <charconv>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

#include "shared/base/errors.hpp"
#include "shared/base/escapes.hpp"
#include "shared/base/safe_write.hpp"

namespace {

constexpr std::string_view usage =
    "usage: make_help_file SOURCE HELP.QV\n"
    "Builds the help file (176 records of 80 bytes) from its source: \"#\" lines are comments,\n"
    "\"@page N\" (N 1..8) marks where help page N starts, every other line is one record\n"
    "(<NNN> is byte NNN, << a \"<\").\n"
    "Exit status: 0 built; 2 bad usage or a source that does not fit the layout; 1 a file\n"
    "that cannot be read or written.\n";

// First record of each of the eight help pages.
constexpr std::array<int, 9> page_start = {0, 1, 17, 41, 61, 81, 104, 128, 152};
constexpr int record_total = 176;
constexpr std::size_t record_length = 80;

// The page number of "@page N": digits only, nothing after them.
std::optional<int> page_number(std::string_view text) {
    int page = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), page);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return page;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && (std::string_view(argv[1]) == "--help" || std::string_view(argv[1]) == "-h")) {
        std::cout << usage;
        return 0;
    }
    if (argc != 3) {
        std::cerr << usage;
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::cerr << argv[1] << ": cannot be opened\n";
        return 1;
    }
    std::string out, line;
    int records = 0, line_no = 0;
    auto fail = [&](const std::string& why) {
        std::cerr << argv[1] << ":" << line_no << ": " << why << "\n";
        return 2;
    };
    while (std::getline(in, line)) {
        ++line_no;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty() && line[0] == '#') continue;
        if (line == "@page" || line.rfind("@page ", 0) == 0) {
            const std::string_view text = std::string_view(line).substr(line.size() > 6 ? 6 : line.size());
            const std::optional<int> page = page_number(text);
            if (!page) return fail("\"" + line + "\": expected @page and a page number 1..8");
            if (*page < 1 || *page > 8) return fail("no help page " + std::to_string(*page) + " (pages are 1..8)");
            const int first = page_start[static_cast<std::size_t>(*page)];
            if (records + 1 != first)
                return fail("page " + std::to_string(*page) + " must start at record " + std::to_string(first) + ", not " +
                            std::to_string(records + 1));
            continue;
        }
        std::string bytes;
        try {
            bytes = tv::parse_byte_escapes(line);
        } catch (const std::exception& e) {
            return fail(e.what());
        }
        if (bytes.size() > record_length)
            return fail("record is " + std::to_string(bytes.size()) + " bytes, at most " + std::to_string(record_length));
        if (records == record_total) return fail("more than the " + std::to_string(record_total) + " records of the help file");
        bytes.resize(record_length, ' ');
        out += bytes;
        ++records;
    }
    if (in.bad()) {
        std::cerr << argv[1] << ": cannot be read\n";
        return 1;
    }
    if (records != record_total)
        return fail("the help file needs " + std::to_string(record_total) + " records, the source has " +
                    std::to_string(records));
    try {
        tv::write_file_safely(argv[2], out);
    } catch (const tv::RunError& e) {
        std::cerr << e.detail << (e.reason.empty() ? "" : ": " + e.reason) << "\n";
        return 1;
    }
    return 0;
}
