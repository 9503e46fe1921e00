// Reading and writing block fields by name: "request_code", "doc_lines[3]",
// "line_attr[3][1]". Texts use the byte escapes ("<NNN>", "<<").
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

#include "shared/base/errors.hpp"
#include "shared/block/shared_block.hpp"

namespace tv {

struct FieldAccessError : UserError {
    using UserError::UserError;
};

// Sets a field from its text form. Integers accept -32768..65535 (values above
// 32767 wrap around to negative, as the 16-bit words do).
void set_field(SharedBlock& b, std::string_view name, std::string_view value);
// The field's value: an integer in decimal, or a text with byte escapes.
std::string get_field(const SharedBlock& b, std::string_view name);

}  // namespace tv
