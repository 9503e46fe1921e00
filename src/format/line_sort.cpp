#include "format/line_sort.hpp"

#include <algorithm>
#include <array>
#include <vector>

#include "shared/base/decimal.hpp"

namespace tv::format {
namespace {

struct SortLine {
    Text text;
    std::array<int16_t, 3> attrs{};
    Text key_text;
    double key_number = 0;
};

// The number at the front of a key; a number too large for the reader counts as 0.
double key_value(const Text& key) {
    try {
        return read_decimal(key);
    } catch (const RunError&) {
        return 0;
    }
}

}  // namespace

Text record_field(const Text& line, int field) {
    if (field < 1) return line;
    // p (counted from 1) moves to the next comma once for every earlier field.
    std::size_t p = 1;
    for (int f = 1; f < field; ++f) {
        const auto comma = line.find(',', p);
        if (comma == Text::npos) return {};
        p = comma + 1;
    }
    // The field is the text after p up to the next comma; field 1 of a line
    // that does not begin with a comma starts at its first character.
    const std::size_t start = field == 1 && (line.empty() || line[0] != ',') ? 0 : p;
    if (start > line.size()) return {};
    const auto end = line.find(',', start);
    return line.substr(start, end == Text::npos ? Text::npos : end - start);
}

void sort_lines(SharedBlock& b, LineRange block, SortOrder order, int field) {
    if (block.size() < 2) return;
    std::vector<SortLine> lines;
    lines.reserve(static_cast<std::size_t>(block.size()));
    for (int i = block.first; i <= block.last; ++i) {
        SortLine l{std::move(line(b, i)), {b.attr(i, 0), b.attr(i, 1), b.attr(i, 2)}, {}, 0};
        l.key_text = field > 0 ? record_field(l.text, field) : l.text;
        if (order == SortOrder::Numeric) l.key_number = key_value(l.key_text);
        lines.push_back(std::move(l));
    }
    // Byte order (capitals before small letters), or by value; ties keep their order.
    if (order == SortOrder::Alphabetic)
        std::stable_sort(lines.begin(), lines.end(), [](const SortLine& x, const SortLine& y) {
            return std::lexicographical_compare(x.key_text.begin(), x.key_text.end(), y.key_text.begin(), y.key_text.end(),
                                                [](char p, char q) {
                                                    return static_cast<unsigned char>(p) < static_cast<unsigned char>(q);
                                                });
        });
    else
        std::stable_sort(lines.begin(), lines.end(),
                         [](const SortLine& x, const SortLine& y) { return x.key_number < y.key_number; });
    int i = block.first;
    for (auto& l : lines) {
        line(b, i) = std::move(l.text);
        for (int j = 0; j < 3; ++j) b.attr(i, j) = l.attrs[static_cast<std::size_t>(j)];
        ++i;
    }
}

void sort_block(Machine& m, FormatState& s) {
    SharedBlock& b = m.block;
    Console& con = m.console;

    // A data file of records may be sorted by one of its fields.
    int field = 0;
    if (b.lowercase_mode != 0) {
        con.locate(25, 14);
        set_normal_colors(con);
        con.write("FIELD ");
        enter(m, s, 9);
        const Text name = "[" + b.file_name + "]";
        for (int k = 0; k < 16; ++k)
            if (b.merge_names[static_cast<std::size_t>(k)] == name) field = k + 1;
    }

    con.locate(25, 14);
    set_normal_colors(con);
    con.write("ALPHA <Y/N>");
    con.set_colors(23, 0);
    con.write("?    ");
    set_normal_colors(con);
    const bool alphabetic = wait_choice(m, "YN") == 'Y';
    con.locate(25, 14);
    con.write(alphabetic ? "ALPHA ***   " : "NUMERIC *** ");

    if (b.block_last == 1) return;
    sort_lines(b, marked_block(b), alphabetic ? SortOrder::Alphabetic : SortOrder::Numeric, field);
}

}  // namespace tv::format
