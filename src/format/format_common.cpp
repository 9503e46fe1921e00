/*
 * Supplies the document format functions with their shared line operations, key handling and
 * status row output. A line's text and its three attributes live in the shared block and have to
 * move or be cleared together, with last_line kept in step. Field entry gets its special keys
 * through the variant built here, while the single-key prompts read the console directly. Messages
 * overwrite part of row 25, which is then redrawn from the block's current state.
 */
#include "format/format_common.hpp"

#include <algorithm>

#include "shared/base/keys.hpp"

namespace tv::format {

// The count is taken from the text as it stands, so call this after the text has changed, not
// before.
void refresh_width_free(SharedBlock& b, int i) { b.attr(i, 2) = word(width_free_count(b, line(b, i))); }

bool proportional_document(const SharedBlock& b) {
    if (b.last_line < 1 || b.last_line >= doc_line_count) return false;
    return line(b, b.last_line).starts_with("/PS");
}

Units measured_width(char c) {
    if (c == soft_hyphen) return Units(4);
    return char_width(static_cast<uint8_t>(c));
}

Units measured_width(std::string_view text) {
    Units w;
    for (char c : text) w += measured_width(c);
    return w;
}

Units capacity(int line_length) { return Units(line_length * 60 / 10); }

int document_end(const SharedBlock& b) { return std::clamp<int>(b.last_line, 0, max_text_lines); }

// With bounds 12 and 5 and a last line of 9 this gives 5 to 9; bounds that are both 0 give 1 to 0,
// which is empty.
LineRange marked_block(const SharedBlock& b) {
    const int lo = std::min(b.block_first, b.block_last), hi = std::max(b.block_first, b.block_last);
    return LineRange{std::max(lo, 1), std::min(hi, document_end(b))};
}

void clear_line(SharedBlock& b, int i) {
    line(b, i).clear();
    for (int j = 0; j < 3; ++j) b.attr(i, j) = 0;
}

void delete_lines(SharedBlock& b, int first, int n) {
    const int last = document_end(b);
    if (n <= 0 || first < 1 || first > last) return;
    n = std::min(n, last - first + 1);
    // Going upwards, each line is read before it is overwritten. Deleting 2 lines at 3 from a
    // document of 10 moves 5 to 10 into 3 to 8, then clears 9 and 10.
    for (int i = first; i + n <= last; ++i) {
        line(b, i) = std::move(line(b, i + n));
        for (int j = 0; j < 3; ++j) b.attr(i, j) = b.attr(i + n, j);
    }
    for (int i = last - n + 1; i <= last; ++i) clear_line(b, i);
    b.last_line = word(last - n);
}

// F7 and F8 wait for a second key and enter the character of its row.
namespace {

struct PrefixRow {
    int key;  // a capital letter or digit, or the scan code of Up and Down (negated)
    uint8_t after_f7, after_f8;
};
// Scan codes are negated so that they cannot match a character code, which is positive here; 0
// from prefix_key matches no row.
constexpr PrefixRow prefix_rows[] = {
    {'U', 242, 243}, {'B', 2, 1},     {-key::up_scan, 24, 24}, {-key::down_scan, 25, 25}, {'I', 16, 17},
    {'C', 249, 248}, {'D', 225, 232}, {'1', 230, 230},         {'2', 252, 252},           {'3', 245, 245},
    {'4', 244, 244}, {'E', 238, 239}, {'T', 227, 240},         {'5', 234, 234},           {'6', 236, 236},
};
constexpr int f7_scan = 65, f8_scan = 66;

int prefix_key(const std::string& k) {
    if (key::is_scan(k, key::up_scan)) return -key::up_scan;
    if (key::is_scan(k, key::down_scan)) return -key::down_scan;
    if (k.size() != 1) return 0;
    char c = k[0];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return static_cast<unsigned char>(c);
}

}  // namespace

// Control keys are tried first, and a 0 from control_key_char means there is no character to
// insert. F7 and F8 then block until a second key arrives; if that key has no row, both are
// swallowed so neither reaches the field. Any other key returns the default result.
SpecialKey special_key(Machine& m, const std::string& k) {
    if (const uint8_t ch = control_key_char(k)) return {SpecialKey::Kind::Insert, ch};
    const bool f7 = key::is_scan(k, f7_scan), f8 = key::is_scan(k, f8_scan);
    if (!f7 && !f8) return {};
    const int second = prefix_key(m.console.wait_key());
    for (const auto& r : prefix_rows)
        if (r.key == second) return {SpecialKey::Kind::Insert, f7 ? r.after_f7 : r.after_f8};
    return {SpecialKey::Kind::Swallow, 0};
}

FieldVariant field_variant(FormatState& s) {
    FieldVariant v = field_variants::docformat();
    v.special_keys = special_key;
    // The state is captured by reference: the flag is read at each call, and the state must
    // outlive the variant.
    v.position_display = [&s](Machine& m, int position) {
        if (s.position_display) show_field_position(m, position);
    };
    return v;
}

double enter(Machine& m, FormatState& s, int width) { return enter_field(m, width, field_variant(s)); }
double edit(Machine& m, FormatState& s, int width) { return edit_field(m, width, field_variant(s)); }

// The key is raised to a capital before the comparison, so letters in `accepted` must be capitals.
// Keys that arrive as more than one character are skipped, and an empty `accepted` would wait
// forever.
char wait_choice(Machine& m, std::string_view accepted) {
    for (;;) {
        const std::string k = m.console.wait_key();
        if (k.size() != 1) continue;
        char c = k[0];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (accepted.find(c) != std::string_view::npos) return c;
    }
}

char ask_yes_no(Machine& m, std::string_view label, int row) {
    Console& con = m.console;
    con.locate(row, 1);
    set_prompt_colors(con, m.block);
    con.write(label);
    con.set_colors(6, 0);
    con.write(" <Y/N>");
    con.set_colors(23, 0);
    con.write("?");
    set_normal_colors(con);
    return wait_choice(m, "YN");
}

void status_line_number(Machine& m) {
    Console& con = m.console;
    con.locate(25, 77);
    con.set_colors(6, 0);
    con.write_picture(m.block.current_line + 1, 4);
    set_normal_colors(con);
}

void editor_status_row(Machine& m) {
    SharedBlock& b = m.block;
    Console& con = m.console;
    const auto entry = [](const auto& table, int i) -> const Text& {
        // Static, because the lambda returns a reference that has to stay valid after the call; an
        // index outside the table writes nothing.
        static const Text none;
        return i >= 0 && static_cast<std::size_t>(i) < table.size() ? table[static_cast<std::size_t>(i)] : none;
    };
    const int cursor_line = std::clamp(b.current_line + 1, 0, doc_line_count - 1);
    con.locate(25, 1);
    set_prompt_colors(con, b);
    con.write(entry(b.mode_names, b.function_code));
    con.set_colors(6, 0);
    con.locate(25, 45);
    con.write("[");
    con.write_picture(b.attr(cursor_line, 0), 3);
    con.locate(25, 50);
    con.write_picture(b.attr(cursor_line, 1), 3);
    con.write(" ]");
    con.locate(25, 56);
    con.write(b.mode_flag_text);
    con.write(entry(b.status_texts_a, b.status_index_a));
    con.write(entry(b.status_texts_b, b.status_index_b));
    con.locate(25, 60);
    con.write(" <");
    con.write_picture(static_cast<double>(free_string_space(m) - 5104), 5);
    con.write(">");
    con.locate(25, 72);
    con.write("Line:");
    set_normal_colors(con);
    status_line_number(m);
}

void buffer_full(Machine& m) {
    Console& con = m.console;
    con.locate(25, 13);
    con.blanks(26);
    con.beep();
    con.locate(25, 13);
    con.set_colors(4, 0);
    con.write("BUFFER*FULL     ");
    set_normal_colors(con);
    // The message stays up until a key is pressed; that key is discarded, and only then is the row
    // redrawn.
    con.wait_key();
    editor_status_row(m);
}

}  // namespace tv::format
