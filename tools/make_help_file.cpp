// Builds the help file HELP.QV (fixed records of 80 bytes, no line ends) from
// its readable source. Source lines:
//   "#..."       a comment, not a record
//   "@page N"    the next record must be the first record of help page N
//   anything else: one record, padded with blanks to 80 bytes; "<NNN>" is the
//   byte NNN (for box characters and other CP437 glyphs), "<<" a literal "<".
#include <array>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "shared/escapes.hpp"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: make_help_file SOURCE HELP.QV\n";
        return 2;
    }
    // First record of each of the eight help pages.
    constexpr std::array<int, 9> page_start = {0, 1, 17, 41, 61, 81, 104, 128, 152};
    constexpr int record_total = 176;
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::cerr << argv[1] << ": cannot be opened\n";
        return 1;
    }
    std::string out, line;
    int records = 0, line_no = 0;
    auto fail = [&](const std::string& why) {
        std::cerr << argv[1] << ":" << line_no << ": " << why << "\n";
        return 1;
    };
    while (std::getline(in, line)) {
        ++line_no;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty() && line[0] == '#') continue;
        if (line.rfind("@page ", 0) == 0) {
            const int page = std::stoi(line.substr(6));
            if (page < 1 || page > 8) return fail("no such page");
            if (records + 1 != page_start[static_cast<std::size_t>(page)])
                return fail("page " + std::to_string(page) + " must start at record " +
                            std::to_string(page_start[static_cast<std::size_t>(page)]) + ", not " +
                            std::to_string(records + 1));
            continue;
        }
        std::string bytes;
        try {
            bytes = tv::parse_byte_escapes(line);
        } catch (const std::exception& e) {
            return fail(e.what());
        }
        if (bytes.size() > 80) return fail("record is " + std::to_string(bytes.size()) + " bytes, at most 80");
        bytes.resize(80, ' ');
        out += bytes;
        ++records;
    }
    if (records != record_total)
        return fail("the help file needs " + std::to_string(record_total) + " records, the source has " +
                    std::to_string(records));
    std::ofstream o(argv[2], std::ios::binary | std::ios::trunc);
    o.write(out.data(), static_cast<std::streamsize>(out.size()));
    if (!o) {
        std::cerr << argv[2] << ": cannot be written\n";
        return 1;
    }
    return 0;
}
