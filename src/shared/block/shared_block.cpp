/*
 * Describes the block's binary layout as a compile-time table and offers lookups and walks over
 * it. Each row ties a SharedBlock member to its offset, with kind and element count worked out
 * from the member's type, so the table cannot disagree with the struct about them. A static
 * assertion then checks the offsets against the sizes. The functions at the end hand out the
 * table, find a row by name, and list or measure the texts through each_text.
 */
#include "shared/block/shared_block.hpp"

#include <algorithm>

namespace tv {
namespace {

// Maps a member's type to its field kind and element count. The general template has no body, so a
// member of a type without a specialization below stops the build instead of getting a wrong
// layout row.
template <class T> struct Shape;
template <> struct Shape<int16_t> {
    static constexpr FieldKind kind = FieldKind::Integer;
    static constexpr std::size_t count = 1;
};
template <std::size_t N> struct Shape<Ints<N>> {
    static constexpr FieldKind kind = FieldKind::Integer;
    static constexpr std::size_t count = N;
};
template <> struct Shape<Text> {
    static constexpr FieldKind kind = FieldKind::String;
    static constexpr std::size_t count = 1;
};
template <std::size_t N> struct Shape<Texts<N>> {
    static constexpr FieldKind kind = FieldKind::String;
    static constexpr std::size_t count = N;
};
template <std::size_t N> struct Shape<EditorBytes<N>> {
    static constexpr FieldKind kind = FieldKind::EditorBytes;
    static constexpr std::size_t count = N;
};

// These overloads give the address of the first element for single values and arrays alike, so an
// accessor's result can be indexed from 0 up to the field's count without knowing which it is.
inline int16_t* first_int(int16_t& v) { return &v; }
template <std::size_t N> int16_t* first_int(Ints<N>& v) { return v.data(); }
inline Text* first_text(Text& v) { return &v; }
template <std::size_t N> Text* first_text(Texts<N>& v) { return v.data(); }
template <std::size_t N> uint8_t* first_byte(EditorBytes<N>& v) { return v.data(); }

// Builds one layout row from a member pointer. Only the name and offset are given by hand; the
// offset is not checked here but by layout_is_contiguous. Exactly one of the three accessors is
// set, the one matching the kind, and the other two stay null, so callers must look at `kind`
// before calling one.
template <auto Member> constexpr FieldInfo field(std::string_view name, std::size_t offset) {
    using T = std::remove_reference_t<decltype(std::declval<SharedBlock&>().*Member)>;
    FieldInfo f{name, offset, Shape<T>::kind, Shape<T>::count, nullptr, nullptr, nullptr};
    // `Member` is a template argument, so the lambdas need no capture. `if constexpr` drops the
    // other branches, which would not compile for this member's type.
    if constexpr (Shape<T>::kind == FieldKind::Integer)
        f.ints = [](SharedBlock& b) { return first_int(b.*Member); };
    else if constexpr (Shape<T>::kind == FieldKind::String)
        f.texts = [](SharedBlock& b) { return first_text(b.*Member); };
    else
        f.bytes = [](SharedBlock& b) { return first_byte(b.*Member); };
    return f;
}

#define TV_FIELD(name, offset) field<&SharedBlock::name>(#name, offset)
// Editor ranges get an empty name, which keeps them in the layout while find_field cannot reach
// them.
#define TV_EDITOR(name, offset) field<&SharedBlock::name>("", offset)

// Rows must stand in offset order. An integer takes 2 bytes and a text slot 4: doc_lines has 1084
// texts, 4336 bytes, so header_numbers starts at 0x10F0. Changing the size of a member moves the
// offset of every row after it.
constexpr FieldInfo layout[] = {
    TV_FIELD(doc_lines, 0x0000),
    TV_FIELD(header_numbers, 0x10F0),
    TV_EDITOR(editor_1104, 0x1104),
    TV_FIELD(mode_names, 0x1112),
    TV_FIELD(mode_flag_text, 0x1162),
    TV_EDITOR(editor_1166, 0x1166),
    TV_FIELD(link_files, 0x1176),
    TV_FIELD(code_chars, 0x11C6),
    TV_FIELD(code_strings, 0x11F2),
    TV_FIELD(printer_bytes, 0x124A),
    TV_EDITOR(editor_1252, 0x1252),
    TV_FIELD(back_color, 0x1254),
    TV_EDITOR(editor_1256, 0x1256),
    TV_FIELD(entry_count, 0x125E),
    TV_EDITOR(editor_1260, 0x1260),
    TV_FIELD(format_word4, 0x1262),
    TV_FIELD(format_word5, 0x1264),
    TV_EDITOR(editor_1266, 0x1266),
    TV_FIELD(free_space_base, 0x126A),
    TV_EDITOR(editor_126c, 0x126C),
    TV_FIELD(error_number, 0x126E),
    TV_EDITOR(editor_1270, 0x1270),
    TV_FIELD(lowercase_mode, 0x1272),
    TV_EDITOR(editor_1274, 0x1274),
    TV_FIELD(help_menu_mode, 0x1276),
    TV_EDITOR(editor_1278, 0x1278),
    TV_FIELD(format_values, 0x127E),
    TV_FIELD(status_texts_a, 0x12A0),
    TV_FIELD(status_texts_b, 0x12A8),
    TV_FIELD(line_attr, 0x12B0),
    TV_FIELD(header_fields, 0x2C18),
    TV_FIELD(slot_attrs, 0x2C98),
    TV_FIELD(drive_flag, 0x2CBC),
    TV_FIELD(entry_cursor, 0x2CC0),
    TV_EDITOR(editor_2cc4, 0x2CC4),
    TV_FIELD(group3_texts, 0x2CC8),
    TV_FIELD(print_words, 0x2CF0),
    TV_FIELD(pair_find_lengths, 0x2CF6),
    TV_FIELD(pair_code_differences, 0x2D28),
    TV_FIELD(pair_replace_lengths, 0x2D5A),
    TV_FIELD(pair_find_texts, 0x2D8C),
    TV_FIELD(pair_has_forms, 0x2EB8),
    TV_FIELD(pair_replace_texts, 0x2EEA),
    TV_FIELD(control_codes, 0x3016),
    TV_FIELD(control_print_codes, 0x3046),
    TV_FIELD(pair_marks, 0x3052),
    TV_FIELD(merge_names, 0x3086),
    TV_FIELD(merge_values, 0x30EA),
    TV_FIELD(current_line, 0x314E),
    TV_FIELD(cursor_row, 0x3150),
    TV_FIELD(draw_row, 0x3152),
    TV_FIELD(last_line, 0x3154),
    TV_FIELD(line_spacing, 0x3156),
    TV_FIELD(spacing_extra, 0x3158),
    TV_FIELD(lines_per_page, 0x315A),
    TV_FIELD(top_margin, 0x315C),
    TV_FIELD(line_length, 0x315E),
    TV_FIELD(left_margin, 0x3160),
    TV_FIELD(page_length, 0x3162),
    TV_FIELD(reset_word, 0x3164),
    TV_FIELD(print_type, 0x3166),
    TV_FIELD(first_column, 0x3168),
    TV_FIELD(author, 0x316A),
    TV_FIELD(text_setting2, 0x316E),
    TV_FIELD(header_texts, 0x3172),
    TV_FIELD(text_setting6, 0x3196),
    TV_FIELD(pages_only, 0x319A),
    TV_FIELD(text_setting4, 0x319C),
    TV_FIELD(text_setting5, 0x31A0),
    TV_FIELD(text_setting7, 0x31A4),
    TV_FIELD(blank_string, 0x31A8),
    TV_FIELD(ruler_tabs, 0x31AC),
    TV_FIELD(work_text_a, 0x31B0),
    TV_FIELD(work_text_b, 0x31B4),
    TV_EDITOR(editor_31b8, 0x31B8),
    TV_FIELD(link_mode, 0x31BC),
    TV_FIELD(job_kind, 0x31BE),
    TV_FIELD(request_code, 0x31C0),
    TV_FIELD(doc_name, 0x31C2),
    TV_FIELD(source_name, 0x31C6),
    TV_FIELD(pitch_units, 0x31CA),
    TV_FIELD(driver_suffix, 0x31CC),
    TV_FIELD(driver_name, 0x31D0),
    TV_FIELD(cursor_column, 0x31D4),
    TV_FIELD(function_code, 0x31D6),
    TV_FIELD(ruler_line, 0x31D8),
    TV_FIELD(alternate_left_margin, 0x31DC),
    TV_FIELD(alternate_line_length, 0x31DE),
    TV_FIELD(active_line_length, 0x31E0),
    TV_FIELD(reload_flag, 0x31E2),
    TV_FIELD(entry_file_name, 0x31E4),
    TV_FIELD(link_last, 0x31E8),
    TV_FIELD(active_left_margin, 0x31EA),
    TV_FIELD(printer_type, 0x31EC),
    TV_FIELD(driver_value, 0x31EE),
    TV_FIELD(page_from, 0x31F0),
    TV_FIELD(page_to, 0x31F2),
    TV_FIELD(page_range_flag, 0x31F4),
    TV_FIELD(page_counter, 0x31F6),
    TV_FIELD(first_page_number, 0x31F8),
    TV_FIELD(status_index_a, 0x31FA),
    TV_FIELD(status_index_b, 0x31FC),
    TV_FIELD(footnote_lines, 0x31FE),
    TV_EDITOR(editor_3200, 0x3200),
    TV_FIELD(command_prefix, 0x3204),
    TV_FIELD(footer_texts, 0x3208),
    TV_FIELD(format_word1, 0x322C),
    TV_FIELD(window_frame_2, 0x322E),
    TV_FIELD(window_frame_1, 0x3232),
    TV_FIELD(reverse_feed_code, 0x3236),
    TV_FIELD(operation_label, 0x3238),
    TV_FIELD(entry_page, 0x323C),
    TV_FIELD(link_index, 0x323E),
    TV_FIELD(return_line, 0x3240),
    TV_FIELD(return_row, 0x3242),
    TV_FIELD(block_last, 0x3244),
    TV_FIELD(block_first, 0x3246),
    TV_FIELD(range_line, 0x3248),
    TV_FIELD(range_end, 0x324A),
    TV_FIELD(block_column, 0x324C),
    TV_FIELD(block_width, 0x324E),
    TV_FIELD(file_name, 0x3250),
};

#undef TV_FIELD
#undef TV_EDITOR

// The table is the layout: each field starts where the one before it ends.
constexpr bool layout_is_contiguous() {
    // `at` is the end of the rows seen so far, so a gap, an overlap and a row out of order all
    // fail the same comparison. The last row, file_name at 0x3250, takes 4 bytes and ends at
    // 0x3254, which is 12884, the size of the block image.
    std::size_t at = 0;
    for (const auto& f : layout) {
        if (f.offset != at) return false;
        at += f.size();
    }
    return at == block_size;
}
static_assert(layout_is_contiguous(), "shared block layout has a gap or an overlap");

}  // namespace

// The span views a constant table with static storage, so it stays valid for the whole run.
std::span<const FieldInfo> block_layout() { return layout; }

const FieldInfo* find_field(std::string_view name) {
    // Without this test an empty name would match the first editor range, since those rows all
    // have an empty name.
    if (name.empty()) return nullptr;
    for (const auto& f : layout)
        if (f.name == name) return &f;
    return nullptr;
}

// The pointers lead into `b` itself, in the order each_text visits the slots; they must not be
// used after the block is gone.
std::vector<Text*> text_slots(SharedBlock& b) {
    std::vector<Text*> out;
    // Only a size hint that spares regrowth; the list may become longer.
    out.reserve(1600);
    each_text(b, [&](Text& t) { out.push_back(&t); });
    return out;
}

std::vector<const Text*> text_slots(const SharedBlock& b) {
    // The cast lets the other overload do the walk. It only collects addresses, and they are
    // handed out as pointers to const.
    auto slots = text_slots(const_cast<SharedBlock&>(b));
    return {slots.begin(), slots.end()};
}

// Both in place: programs ask for the free string space line by line, and a
// list of every slot each time would cost an allocation of thousands of
// pointers a call.
std::size_t text_bytes(const SharedBlock& b) {
    std::size_t n = 0;
    each_text(b, [&](const Text& t) { n += t.size(); });
    return n;
}

std::size_t longest_text(const SharedBlock& b) {
    // Stays 0 when every text is empty.
    std::size_t n = 0;
    each_text(b, [&](const Text& t) { n = std::max(n, t.size()); });
    return n;
}

}  // namespace tv
