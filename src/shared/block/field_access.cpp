/*
 * Turns a field name such as "doc_lines[3]" into a layout entry and an element index, then reads
 * or writes that element through the entry's accessor. Reading and writing share one lookup, so
 * they accept the same names. A bad name, index or value is thrown as FieldAccessError before the
 * block is changed.
 */
#include "shared/block/field_access.hpp"

#include <charconv>

#include "shared/base/escapes.hpp"

namespace tv {
namespace {

struct FieldRef {
    const FieldInfo* field;
    std::size_t index;  // element within the field
};

// Everything between the brackets must be digits: "", "-1" and "3x" are refused, and so is a
// number too large for size_t. `whole` serves only the message.
std::size_t parse_index(std::string_view s, std::string_view whole) {
    std::size_t v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (s.empty() || ec != std::errc() || p != s.data() + s.size())
        throw FieldAccessError("bad index in field name '" + std::string(whole) + "'");
    return v;
}

FieldRef locate_field(std::string_view whole) {
    const auto open = whole.find('[');
    const std::string_view name = whole.substr(0, open);
    const FieldInfo* f = find_field(name);
    if (!f) throw FieldAccessError("no block field named '" + std::string(name) + "'");
    if (open == std::string_view::npos) {
        if (f->count != 1)
            throw FieldAccessError("'" + std::string(name) + "' is a table of " + std::to_string(f->count) +
                                   " entries: give an index, as " + std::string(name) + "[0]");
        return {f, 0};
    }
    std::vector<std::size_t> idx;
    std::size_t at = open;
    // Runs to the end of the name, so anything after a "]" other than another "[" is an error.
    while (at < whole.size()) {
        if (whole[at] != '[') throw FieldAccessError("bad field name '" + std::string(whole) + "'");
        const auto close = whole.find(']', at);
        if (close == std::string_view::npos) throw FieldAccessError("bad field name '" + std::string(whole) + "'");
        idx.push_back(parse_index(whole.substr(at + 1, close - at - 1), whole));
        at = close + 1;
    }
    if (name == "line_attr") {
        if (idx.size() != 2 || idx[0] >= static_cast<std::size_t>(doc_line_count) || idx[1] > 2)
            throw FieldAccessError("line_attr takes two indexes, line_attr[0..1083][0..2]");
        // The table is stored one attribute column after another: line_attr[3][1] is element 3 +
        // 1084 * 1 = 1087.
        return {f, idx[0] + static_cast<std::size_t>(doc_line_count) * idx[1]};
    }
    // A field with one element refuses even "[0]"; it is reached by its bare name only.
    if (idx.size() != 1 || f->count == 1 || idx[0] >= f->count)
        throw FieldAccessError("'" + std::string(whole) + "': " + std::string(name) +
                               (f->count == 1 ? " takes no index" : " has entries 0.." + std::to_string(f->count - 1)));
    return {f, idx[0]};
}

}  // namespace

void set_field(SharedBlock& b, std::string_view name, std::string_view value) {
    const FieldRef r = locate_field(name);
    // Editor byte ranges have no name to be found by, so a field that is not an integer here is a
    // text.
    if (r.field->kind == FieldKind::Integer) {
        long v = 0;
        auto [p, ec] = std::from_chars(value.data(), value.data() + value.size(), v);
        if (value.empty() || ec != std::errc() || p != value.data() + value.size() || v < -32768 || v > 65535)
            throw FieldAccessError(std::string(name) + ": '" + std::string(value) +
                                   "' is not an integer of -32768..65535");
        // 65535 is stored as -1, and get_field then gives back "-1".
        r.field->ints(b)[r.index] = wrap16(v);
        return;
    }
    std::string text;
    try {
        text = parse_byte_escapes(value);
    } catch (const EscapeError& e) {
        throw FieldAccessError(std::string(name) + ": " + e.what());
    }
    // Measured after the escapes are decoded, so the limit is on the stored bytes and not on the
    // typed form.
    if (text.size() > max_text_length) throw FieldAccessError(std::string(name) + ": text longer than 32767 bytes");
    r.field->texts(b)[r.index] = std::move(text);
}

std::string get_field(const SharedBlock& block, std::string_view name) {
    auto& b = const_cast<SharedBlock&>(block);  // the accessors are shared with set_field; nothing is written
    const FieldRef r = locate_field(name);
    if (r.field->kind == FieldKind::Integer) return std::to_string(r.field->ints(b)[r.index]);
    return format_byte_escapes(r.field->texts(b)[r.index]);
}

}  // namespace tv
