// The shared block: the one body of data that the editor and every tool have in
// common. Its layout (fields, order, types, sizes) is fixed because the editor
// reads and writes it too; see block_layout() for the field table.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tv {

// A text value of the block: CP437 bytes, at most 32767 of them.
using Text = std::string;

inline constexpr int doc_line_count = 1084;   // entries 0..1083 of doc_lines
inline constexpr int max_text_lines = 1083;   // entry 0 is the format record
inline constexpr std::size_t block_size = 12884;
inline constexpr std::size_t max_text_length = 32767;

template <std::size_t N> using Ints = std::array<int16_t, N>;
template <std::size_t N> using Texts = std::array<Text, N>;
template <std::size_t N> using EditorBytes = std::array<uint8_t, N>;

struct SharedBlock {
    Texts<1084> doc_lines;
    Ints<10> header_numbers{};
    EditorBytes<14> editor_1104{};
    Texts<20> mode_names;
    Text mode_flag_text;
    EditorBytes<16> editor_1166{};
    Texts<20> link_files;
    Ints<22> code_chars{};
    Texts<22> code_strings;
    Ints<4> printer_bytes{};
    EditorBytes<2> editor_1252{};
    int16_t back_color = 0;
    EditorBytes<8> editor_1256{};
    int16_t entry_count = 0;
    EditorBytes<2> editor_1260{};
    int16_t format_word4 = 0;
    int16_t format_word5 = 0;
    EditorBytes<4> editor_1266{};
    int16_t free_space_base = 0;
    EditorBytes<2> editor_126c{};
    int16_t error_number = 0;
    EditorBytes<2> editor_1270{};
    int16_t lowercase_mode = 0;
    EditorBytes<2> editor_1274{};
    int16_t help_menu_mode = 0;
    EditorBytes<6> editor_1278{};
    Ints<17> format_values{};
    Texts<2> status_texts_a;
    Texts<2> status_texts_b;
    // Stored column by column: entry (i, j) is element i + 1084 * j.
    Ints<1084 * 3> line_attr{};
    Texts<32> header_fields;
    Ints<18> slot_attrs{};
    Text drive_flag;
    Text entry_cursor;
    EditorBytes<4> editor_2cc4{};
    Texts<10> group3_texts;
    Ints<3> print_words{};
    Ints<25> pair_find_lengths{};
    Ints<25> pair_code_differences{};
    Ints<25> pair_replace_lengths{};
    Texts<75> pair_find_texts;
    Ints<25> pair_has_forms{};
    Texts<75> pair_replace_texts;
    Ints<24> control_codes{};
    Ints<6> control_print_codes{};
    Ints<26> pair_marks{};
    Texts<25> merge_names;
    Texts<25> merge_values;
    int16_t current_line = 0;
    int16_t cursor_row = 0;
    int16_t draw_row = 0;
    int16_t last_line = 0;
    int16_t line_spacing = 0;
    int16_t spacing_extra = 0;
    int16_t lines_per_page = 0;
    int16_t top_margin = 0;
    int16_t line_length = 0;
    int16_t left_margin = 0;
    int16_t page_length = 0;
    int16_t reset_word = 0;
    int16_t print_type = 0;
    int16_t first_column = 0;
    Text author;
    Text text_setting2;
    Texts<9> header_texts;
    Text text_setting6;
    int16_t pages_only = 0;
    Text text_setting4;
    Text text_setting5;
    Text text_setting7;
    Text blank_string;
    Text ruler_tabs;
    Text work_text_a;
    Text work_text_b;
    EditorBytes<4> editor_31b8{};
    int16_t link_mode = 0;
    int16_t job_kind = 0;
    int16_t request_code = 0;
    Text doc_name;
    Text source_name;
    int16_t pitch_units = 0;
    Text driver_suffix;
    Text driver_name;
    int16_t cursor_column = 0;
    int16_t function_code = 0;
    Text ruler_line;
    int16_t alternate_left_margin = 0;
    int16_t alternate_line_length = 0;
    int16_t active_line_length = 0;
    int16_t reload_flag = 0;
    Text entry_file_name;
    int16_t link_last = 0;
    int16_t active_left_margin = 0;
    int16_t printer_type = 0;
    int16_t driver_value = 0;
    int16_t page_from = 0;
    int16_t page_to = 0;
    int16_t page_range_flag = 0;
    int16_t page_counter = 0;
    int16_t first_page_number = 0;
    int16_t status_index_a = 0;
    int16_t status_index_b = 0;
    int16_t footnote_lines = 0;
    EditorBytes<4> editor_3200{};
    Text command_prefix;
    Texts<9> footer_texts;
    int16_t format_word1 = 0;
    Text window_frame_2;
    Text window_frame_1;
    int16_t reverse_feed_code = 0;
    Text operation_label;
    int16_t entry_page = 0;
    int16_t link_index = 0;
    int16_t return_line = 0;
    int16_t return_row = 0;
    int16_t block_last = 0;
    int16_t block_first = 0;
    int16_t range_line = 0;
    int16_t range_end = 0;
    int16_t block_column = 0;
    int16_t block_width = 0;
    Text file_name;

    // Line attribute (i, j): j = 0 left margin, 1 line length, 2 width-free count.
    int16_t& attr(int line, int j) { return line_attr.at(static_cast<std::size_t>(line + doc_line_count * j)); }
    int16_t attr(int line, int j) const { return line_attr.at(static_cast<std::size_t>(line + doc_line_count * j)); }
    // Attribute j (0..2) of every line, lines 0 to 1083 in order: the
    // attributes are stored column by column, so a run of lines' attribute
    // is one run of numbers.
    int16_t* attr_column(int j) { return &line_attr.at(static_cast<std::size_t>(doc_line_count * j)); }
    // Attribute j (0..2) of lines `from` to `to`, both within 0..1083, set to `value`.
    void fill_attr(int j, int from, int to, int16_t value) {
        int16_t* column = attr_column(j);
        if (from < 0 || to >= doc_line_count) throw std::out_of_range("fill_attr: lines " + std::to_string(from) + " to " + std::to_string(to));
        if (from > to) return;
        // Filled by doubling what is set: a few block copies, not a store a line.
        int16_t* first = column + from;
        const auto n = static_cast<std::size_t>(to - from + 1);
        first[0] = value;
        for (std::size_t done = 1; done < n; done *= 2) std::memcpy(first + done, first, std::min(done, n - done) * sizeof(int16_t));
    }

    bool operator==(const SharedBlock&) const = default;
};

// 16-bit wrap-around, as the block's integers behave.
constexpr int16_t wrap16(long long v) { return static_cast<int16_t>(static_cast<uint16_t>(static_cast<unsigned long long>(v) & 0xFFFFu)); }

enum class FieldKind { Integer, String, EditorBytes };

// One row of the layout table. `count` is the number of elements (1 for a
// scalar); for EditorBytes it is the number of bytes.
struct FieldInfo {
    std::string_view name;   // empty for the editor's own ranges
    std::size_t offset;
    FieldKind kind;
    std::size_t count;
    int16_t* (*ints)(SharedBlock&);
    Text* (*texts)(SharedBlock&);
    uint8_t* (*bytes)(SharedBlock&);

    constexpr std::size_t size() const {
        switch (kind) {
        case FieldKind::Integer: return 2 * count;
        case FieldKind::String: return 4 * count;
        case FieldKind::EditorBytes: return count;
        }
        return 0;
    }
};

// The layout table in image order; consecutive, covering all 12884 bytes.
std::span<const FieldInfo> block_layout();
const FieldInfo* find_field(std::string_view name);

// Calls visit on every text slot of the block in image order, in place
// (as the block file's heap holds them).
template <class Visit> void each_text(const SharedBlock& b, Visit&& visit) {
    SharedBlock& slots = const_cast<SharedBlock&>(b);
    for (const auto& f : block_layout()) {
        if (f.kind != FieldKind::String) continue;
        Text* t = f.texts(slots);
        for (std::size_t i = 0; i < f.count; ++i) visit(t[i]);
    }
}

// Every text slot of the block in image order (the index used by the block file).
std::vector<Text*> text_slots(SharedBlock& b);
std::vector<const Text*> text_slots(const SharedBlock& b);

// Bytes of all texts held in the block (the string-space gauge counts these).
std::size_t text_bytes(const SharedBlock& b);
// The length of the longest text in the block.
std::size_t longest_text(const SharedBlock& b);

}  // namespace tv
