#include "shared/document_file.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include "shared/base/decimal.hpp"
#include "shared/base/errors.hpp"
#include "shared/base/chars.hpp"

namespace tv {
namespace {

constexpr char line_mark = chars::end_of_line_mark;
using chars::record_mark;
constexpr int record_fields = 18;

std::size_t at(int i) { return static_cast<std::size_t>(i); }

// A text the block can hold; a longer one cannot be loaded. `what` gives
// the name a failure reports (made only when there is one).
template <class Name> std::string_view checked_block_text(std::string_view s, const Name& what) {
    if (s.size() > max_text_length)
        throw RunError(err::out_of_string_space, std::string(what()) + " is longer than 32767 bytes");
    return s;
}
template <class Name> Text named_block_text(std::string_view s, const Name& what) {
    return Text(checked_block_text(s, what));
}
Text block_text(std::string_view s, std::string_view what) {
    return named_block_text(s, [&] { return what; });
}

int16_t number_of(std::string_view field) {
    // Most fields are a few plain digits: read here as read_decimal and
    // whole_number would read them.
    if (!field.empty() && field.size() <= 4 &&
        std::all_of(field.begin(), field.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        int n = 0;
        for (const char c : field) n = n * 10 + (c - '0');
        return static_cast<int16_t>(n);
    }
    return whole_number(read_decimal(field));
}

// The next character 254 from `from`: looked at byte by byte first, as an
// attribute field is a few digits long.
std::size_t next_mark(std::string_view line, std::size_t from) {
    for (std::size_t i = from; i < line.size() && i < from + 8; ++i)
        if (line[i] == line_mark) return i;
    return from + 8 < line.size() ? line.find(line_mark, from + 8) : std::string_view::npos;
}

// A document line taken apart, its text still where the line lies.
struct LineParts {
    std::string_view text;
    std::array<int16_t, 3> attrs{};
    bool has_attrs = false;
    std::size_t tail_start = 0;
};

// A document line split into its text and attributes; `what` as for
// named_block_text; `text_end` is where its first character 254 is.
template <class Name> LineParts split_line(std::string_view line, const Name& what, std::size_t text_end) {
    LineParts out;
    if (text_end == std::string_view::npos) {
        out.text = checked_block_text(line, what);
        out.tail_start = line.size();
        return out;
    }
    out.has_attrs = true;
    std::size_t open = text_end;
    for (int j = 0; j < 3; ++j) {
        const std::size_t close = next_mark(line, open + 1);
        if (close == std::string_view::npos)
            throw RunError(err::bad_argument, std::string(what()) + " has fewer than four characters 254");
        out.attrs[at(j)] = number_of(line.substr(open + 1, close - open - 1));
        open = close;
    }
    out.text = checked_block_text(line.substr(0, text_end), what);
    out.tail_start = open + 1;
    return out;
}

// The six setting groups of the first line: delimiter g and its fields.
struct Group {
    char delimiter;
    int count;
    bool numbers;
};
// Delimiter, number of fields, and whether they are numbers. Reader and writer both walk this
// table, so a change here changes the file format.
constexpr std::array<Group, 6> groups = {{{3, 10, false}, {4, 17, true}, {5, 5, true}, {6, 7, false}, {7, 7, false}, {8, 1, false}}};

// Where field k of a group lives in the block (for a const or a mutable block).
template <class Block> auto& group_text(Block& b, const Group& g, int k) {
    switch (g.delimiter) {
    case 3: return b.group3_texts[at(k)];
    // Seven fields fill entries 2 to 8; entry 1 of the footer and header texts travels in the
    // format record.
    case 6: return b.footer_texts[at(k + 2)];
    case 7: return b.header_texts[at(k + 2)];
    default: return b.ruler_tabs;
    }
}
template <class Block> auto& group_number(Block& b, const Group& g, int k) {
    // Reached for number groups only, so anything but delimiter 4 is the group of five single
    // fields.
    if (g.delimiter == 4) return b.format_values[at(k)];
    switch (k) {
    case 0: return b.format_word1;
    case 1: return b.alternate_left_margin;
    case 2: return b.alternate_line_length;
    case 3: return b.format_word4;
    default: return b.format_word5;
    }
}
std::string group_field_name(const Group& g, int k) {
    switch (g.delimiter) {
    case 3: return "group3_texts[" + std::to_string(k) + "]";
    case 6: return "footer_texts[" + std::to_string(k + 2) + "]";
    case 7: return "header_texts[" + std::to_string(k + 2) + "]";
    default: return "ruler_tabs";
    }
}

// The fields of one group in the tail of the first line: field k lies
// strictly between the (k+1)-th and (k+2)-th delimiter counted from the start
// of the tail. A field whose delimiters are not both there is not set.
void read_group(SharedBlock& b, const Group& g, std::string_view tail) {
    // One delimiter closes a field and opens the next, so ten fields need eleven. The search
    // starts at the beginning of the tail for every group, so the first such character found must
    // be the group's own; setting_groups() orders its output for this.
    std::size_t open = tail.find(g.delimiter);
    for (int k = 0; k < g.count && open != std::string_view::npos; ++k) {
        const std::size_t close = tail.find(g.delimiter, open + 1);
        if (close == std::string_view::npos) return;
        const std::string_view field = tail.substr(open + 1, close - open - 1);
        if (g.numbers)
            group_number(b, g, k) = number_of(field);
        else
            group_text(b, g, k) = block_text(field, group_field_name(g, k) + " of the first line");
        open = close;
    }
}

// `slot` made an empty text with room for `size` bytes and a quarter more,
// rounded up to what the allocator hands out for it anyway (blocks of 16
// bytes, 8 of them its own), rather than twice the old room. The quarter is
// for the next document: its line in this slot is as long give or take a
// few characters, and then fits. Out of line: most lines fit the room they
// have.
[[gnu::noinline]] void make_room(Text& slot, std::size_t size) {
    Text room;
    room.reserve(((size + size / 4 + 1 + 8 + 15) & ~std::size_t{15}) - 8 - 1);
    slot.swap(room);
}

// `text` into `slot`, in the room the slot has when it fits: a block that
// takes document after document then stores most lines without
// allocating, in little more memory than the texts.
inline void store_text(Text& slot, std::string_view text) {
    if (text.size() > slot.capacity()) make_room(slot, text.size());
    slot.clear();
    slot.append(text);
}

// One line of the file into document line i; `text_end` is where its
// first character 254 is (npos: none, or a plain file).
void store_line(SharedBlock& b, int i, std::string_view line, std::size_t text_end) {
    if (text_end == std::string_view::npos) {
        if (line.size() > max_text_length) block_text(line, "line " + std::to_string(i));  // refused there
        store_text(b.doc_lines[at(i)], line);
        return;
    }
    const LineParts parts = split_line(line, [i] { return "line " + std::to_string(i); }, text_end);
    store_text(b.doc_lines[at(i)], parts.text);
    for (int j = 0; j < 3; ++j) b.attr(i, j) = parts.attrs[at(j)];
    if (i != 1) return;  // after the fourth 254 only the first line carries more
    const std::string_view tail = line.substr(parts.tail_start);
    for (const Group& g : groups) read_group(b, g, tail);
    const std::size_t record = tail.find(record_mark);
    if (record != std::string_view::npos) b.doc_lines[0] = block_text(tail.substr(record + 1), "the format record");
}

// The file is closed however the load ends.
struct CloseOnExit {
    Files& files;
    int number = 1;
    // A destructor that lets an exception out ends the program, so a RunError from closing stops
    // here.
    ~CloseOnExit() {
        try {
            files.close(number);
        } catch (const RunError&) {  // an input file has nothing to flush
        }
    }
};

}  // namespace

DocumentLine split_document_line(std::string_view line, std::string_view what) {
    const LineParts parts = split_line(line, [&] { return what; }, line.find(line_mark));
    return {Text(parts.text), parts.attrs, parts.has_attrs, parts.tail_start};
}

// Looks anywhere in the name and minds case: "MENU.BAS" is plain, "menu.bas" is not.
bool is_plain_name(std::string_view name) {
    return name.find(".BAS") != std::string_view::npos || name.find(".BAT") != std::string_view::npos;
}

LoadReport load_document(SharedBlock& b, Files& files, ReaderKind kind) { return load_document(b, files, kind, 1); }

LoadReport load_document(SharedBlock& b, Files& files, ReaderKind kind, int number) {
    // Opened first: a name that cannot be opened leaves the document as it was.
    files.open(number, b.source_name, FileMode::Input);
    CloseOnExit closer{files, number};
    reset_document(b, kind);
    b.doc_name = b.source_name;
    const bool plain = is_plain_name(b.source_name);
    LoadReport report;
    b.range_line = 0;
    std::string_view line;
    Files::InputLines lines = files.input_lines(number);
    while (lines.next(line)) {
        ++report.lines_in_file;
        // The block holds lines 1 to 1083; later lines are counted, never
        // stored, and only up to a bound.
        if (report.lines_in_file > max_text_lines) {
            if (files.bytes_read(number) > max_counted_bytes) {
                report.counted_all = false;
                break;
            }
            continue;
        }
        const int i = static_cast<int>(report.lines_in_file);
        b.range_line = static_cast<int16_t>(i);  // counted as read, so a line that fails is counted too
        store_line(b, i, line, plain ? std::string_view::npos : lines.find(line, line_mark));
        report.lines_loaded = i;
    }
    files.close(number);
    b.last_line = static_cast<int16_t>(report.lines_loaded);
    b.cursor_row = 1;
    const bool empty_record = b.doc_lines[0].empty();
    parse_format_record(b, kind);
    b.active_left_margin = b.left_margin;
    b.active_line_length = b.line_length;
    if (empty_record) {
        b.alternate_left_margin = b.left_margin;
        b.alternate_line_length = b.line_length;
    }
    rebuild_ruler(b);
    return report;
}

LoadReport load_document(Machine& m, ReaderKind kind) {
    const LoadReport report = load_document(m.block, m.files, kind);
    // Row 23 is blanked only after a load that succeeded; an error leaves by exception before
    // this.
    if (kind == ReaderKind::FileWindow) {
        m.console.locate(23, 1);
        m.console.blanks(80);
    }
    return report;
}

void parse_format_record(SharedBlock& b, ReaderKind kind) {
    const std::string record = b.doc_lines[0];
    if (record.empty()) {
        b.left_margin = 1;
        b.line_length = 255;
        if (kind == ReaderKind::FileWindow) return;
        b.line_spacing = 1;
        b.spacing_extra = 0;
        b.first_page_number = 0;
        b.lines_per_page = 54;
        b.top_margin = 1;
        b.print_type = 0;
        b.page_length = 66;
        const int last = std::min<int>(b.last_line, doc_line_count - 1);
        b.fill_attr(0, 1, last, 1);
        b.fill_attr(1, 1, last, 255);
        b.fill_attr(2, 1, last, 0);
        return;
    }
    // Fields between ">" characters; a field without its closing ">" is not taken.
    int taken = 0;
    std::size_t open = record.find('>');
    while (open != std::string::npos && taken < record_fields && open + 1 < record.size()) {
        const std::size_t close = record.find('>', open + 1);
        if (close == std::string::npos) break;
        b.header_fields[at(taken++)] = record.substr(open + 1, close - open - 1);
        open = close;
    }
    int16_t* numbers[] = {nullptr, &b.left_margin, &b.line_spacing, &b.spacing_extra, &b.first_page_number,
                          &b.lines_per_page, &b.line_length, &b.top_margin, &b.print_type, &b.page_length};
    Text* texts[] = {&b.header_texts[1], &b.author, &b.text_setting2, &b.footer_texts[1],
                     &b.text_setting4, &b.text_setting5, &b.text_setting6, &b.text_setting7};
    for (int k = 1; k <= 9 && k < taken; ++k) {
        b.header_numbers[at(k)] = number_of(b.header_fields[at(k)]);
        *numbers[k] = b.header_numbers[at(k)];
    }
    for (int k = 10; k < taken; ++k) *texts[k - 10] = b.header_fields[at(k)];
    for (auto& f : b.header_fields) f = b.blank_string;
}

// Column c is character c - 1 of a 255-character string; marks outside columns 1 to 255 are
// dropped.
void rebuild_ruler(SharedBlock& b) {
    std::string ruler(255, '-');
    const auto mark = [&](int column, char ch) {
        if (column >= 1 && column <= 255) ruler[at(column - 1)] = ch;
    };
    // Margin 10 and length 60 put "[" in column 10 and "]" in column 69.
    const int lm = b.left_margin, right = b.left_margin + b.line_length - 1;
    mark(lm, '[');
    // Margin 1 with length 255 adds up to 256, so that full-width ruler shows no "]".
    if (lm + b.line_length <= 255) mark(right, ']');
    // Entries 5 to 10 and 11 to 16 form six pairs, and both columns of a pair get the same digit,
    // "1" to "6". A value of 0 means no mark. Only the second of a pair gives way to the right
    // margin; the first overwrites a bracket.
    for (int k = 5; k <= 10; ++k) {
        const char digit = static_cast<char>('0' + k - 4);
        if (const int c = b.format_values[at(k)]; c != 0) mark(c, digit);
        if (const int c = b.format_values[at(k + 6)]; c != 0 && c != right) mark(c, digit);
    }
    b.ruler_line = ruler;
}

// ---- Writing ----------------------------------------------------------------

namespace {

[[noreturn]] void cannot_carry(const std::string& field, int ch) {
    throw RunError(err::bad_argument, field + " holds character " + std::to_string(ch) + ", which a document file cannot carry there");
}

void check_text(std::string_view text, const std::string& field, std::string_view forbidden) {
    for (char c : forbidden)
        if (text.find(c) != std::string_view::npos) cannot_carry(field, static_cast<unsigned char>(c));
}

// Mirrors read_group(): a delimiter in front and one after each field. Empty fields are written as
// well, since the reader knows a field only by its position.
std::string group_bytes(const SharedBlock& b, const Group& g) {
    std::string out(1, g.delimiter);
    for (int k = 0; k < g.count; ++k) {
        out += g.numbers ? std::to_string(group_number(b, g, k)) : group_text(b, g, k);
        out += g.delimiter;
    }
    return out;
}

bool holds(const SharedBlock& b, const Group& g, char ch) {
    for (int k = 0; k < g.count; ++k)
        if (group_text(b, g, k).find(ch) != std::string::npos) return true;
    return false;
}

// The setting groups in an order the reader takes apart again: the number
// groups first (their digits hold no delimiter), then each text group before
// any group whose delimiter its texts hold. A group whose texts hold its own
// delimiter, or groups whose texts need each other first, cannot be written.
std::string setting_groups(const SharedBlock& b) {
    std::string out;
    std::vector<const Group*> pending;
    for (const Group& g : groups) {
        // Written first, these groups are complete before a text can bring in a character 4 or 5.
        if (g.numbers) {
            out += group_bytes(b, g);
            continue;
        }
        // A newline would end the line and 255 would start the format record too early.
        for (int k = 0; k < g.count; ++k) check_text(group_text(b, g, k), group_field_name(g, k), "\n\xFF");
        pending.push_back(&g);
    }
    while (!pending.empty()) {
        auto next = pending.begin();
        for (; next != pending.end(); ++next) {
            bool free = true;
            // A group is free when its texts hold no delimiter still pending, its own included. If
            // a header text holds character 3, group 7 waits until group 3 is written; the reader
            // then has all ten fields of group 3 before it meets that character.
            for (const Group* later : pending) free = free && !holds(b, **next, later->delimiter);
            if (free) break;
        }
        // No group is free, so the first one holds some pending delimiter. The loops find it and
        // throw, which means next is a valid position whenever the code below runs.
        if (next == pending.end()) {
            const Group& g = *pending.front();
            for (const Group* other : pending)
                for (int k = 0; k < g.count; ++k)
                    if (group_text(b, g, k).find(other->delimiter) != std::string::npos)
                        cannot_carry(group_field_name(g, k), other->delimiter);
        }
        out += group_bytes(b, **next);
        pending.erase(next);
    }
    return out;
}

// Ten numbers and eight texts, the 18 fields parse_format_record() takes. A 120-line document with
// default settings starts ">120>10>1>0>1>54>60>6>0>66>".
std::string format_record(const SharedBlock& b, int lines) {
    const int numbers[] = {lines, b.left_margin, b.line_spacing, b.spacing_extra, b.first_page_number,
                           b.lines_per_page, b.line_length, b.top_margin, b.print_type, b.page_length};
    const std::pair<const Text*, const char*> texts[] = {
        {&b.header_texts[1], "header_texts[1]"}, {&b.author, "author"},
        {&b.text_setting2, "text_setting2"},     {&b.footer_texts[1], "footer_texts[1]"},
        {&b.text_setting4, "text_setting4"},     {&b.text_setting5, "text_setting5"},
        {&b.text_setting6, "text_setting6"},     {&b.text_setting7, "text_setting7"}};
    std::string out = ">";
    for (int n : numbers) out += std::to_string(n) + ">";
    for (const auto& [text, name] : texts) {
        // ">" would split the field and a newline would end the line. Character 255 may stand here
        // because the reader has already passed the first one.
        check_text(*text, name, "\n>");
        out += *text + ">";
    }
    return out;
}

}  // namespace

std::string format_document(const SharedBlock& b, std::string_view name) {
    const int lines = std::max(0, std::min<int>(b.last_line, max_text_lines));
    const bool plain = is_plain_name(name);
    std::string out;
    for (int i = 1; i <= lines; ++i) {
        const Text& text = b.doc_lines[at(i)];
        const std::string field = "doc_lines[" + std::to_string(i) + "]";
        // The reader ends the text at the first 254, so only plain files may hold that character.
        check_text(text, field, plain ? std::string_view("\n") : std::string_view("\n\xFE"));
        out += text;
        if (!plain) {
            for (int j = 0; j < 3; ++j) out += line_mark + std::to_string(b.attr(i, j));
            out += line_mark;
            // This order is fixed: the reader looks for the record behind the first 255 after the
            // attributes.
            if (i == 1) out += setting_groups(b) + record_mark + format_record(b, lines);
        }
        out += "\r\n";
    }
    return out;
}

}  // namespace tv
