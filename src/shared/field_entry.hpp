// The field entry editor: every typed answer of the suite (a file name, a
// number of copies, a margin, a search text) is edited in a bracketed field
// drawn at the cursor. The text is edited in the block's `file_name`; the
// insert/overwrite mode is the block's `entry_cursor`, so it carries from one
// field and one program to the next. The programs differ in a few points,
// which are the parameters of FieldVariant; each program takes its preset.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "shared/runtime.hpp"

namespace tv {

// What a program's special-character handler makes of a key.
struct SpecialKey {
    enum class Kind {
        PassOn,   // not one of its keys: the ordinary field keys apply
        Swallow,  // taken, nothing to insert: the field is only redrawn
        Insert,   // insert (or overwrite) `ch`, without the letter-case rule
        End,      // ends the entry as Enter does (the handler may change `file_name` first)
    };
    Kind kind = Kind::PassOn;
    uint8_t ch = 0;
};
using SpecialKeyHandler = std::function<SpecialKey(Machine&, const std::string& key)>;

// Called after every key but Enter with the cursor position in the field (1
// for the first cell); the colours are put back to the field's afterwards.
using PositionDisplay = std::function<void(Machine&, int position)>;

// How typed small and capital letters are changed.
enum class LetterCase {
    CapitalsWhileFunctionCode,    // a-z to A-Z while `function_code` is not 0
    CapitalsUnlessFunctionCode,   // a-z to A-Z while `function_code` is 0
    AlwaysCapitals,               // a-z to A-Z always
    DocumentFormat,               // `lowercase_mode` not 0: A-Z to a-z; otherwise as CapitalsUnlessFunctionCode
};

// The character written into the empty part of the field when Enter ends it.
enum class FinishFill { Blank, BlankString };

struct FieldVariant {
    LetterCase letters = LetterCase::CapitalsWhileFunctionCode;
    FinishFill fill = FinishFill::BlankString;
    // The blinking cursor: the counter counts keyboard polls; above `cycle`
    // it starts again from 0, above `glyph_after` the cursor glyph shows,
    // otherwise the text. Left and Right set it to `after_move` so that the
    // glyph shows at once.
    int cycle = 200;
    int glyph_after = 100;
    int after_move = 101;
    // Tab enters character 231 and F1 character 250.
    bool map_tab_and_f1 = true;
    // Ctrl-F, Ctrl-N, Ctrl-T and Ctrl-J enter 21, 247, 237 and 175 (file window).
    bool map_control_keys = false;
    SpecialKeyHandler special_keys;    // the document format program's handler
    PositionDisplay position_display;  // the document format program's " POSITION" display
};

// The presets of the programs.
namespace field_variants {
FieldVariant propprint();
FieldVariant plainprint();
FieldVariant docformat();  // the caller adds its special-character handler and position display
FieldVariant filewindow();  // the file window only takes fresh answers (enter_field)
FieldVariant calcindex();
}  // namespace field_variants

// The characters the control keys enter in the file window's fields and the
// document format program's: Ctrl-F 21 (footnote reference), Ctrl-N 247
// (page break), Ctrl-T 237 (wheel exchange), Ctrl-J 175 (fixed blank); 0 for
// any other key.
uint8_t control_key_char(std::string_view key);

// The document format program's position display: " POSITION" and the
// position as a signed number at row 22, column 43.
void show_field_position(Machine& m, int position);

// Empties `file_name`, then edits it in a field of `width` cells at the
// cursor until Enter; returns the entered number (see edit_field).
double enter_field(Machine& m, int width, const FieldVariant& v);

// Edits the present `file_name` in a field of `width` cells drawn at the
// cursor until Enter (there is no way to cancel). The field row is left in
// `draw_row`, the text in `file_name`, colours at 2 on 0; returns the entered
// number: read_decimal of the text. Callers that need a whole number take
// whole_number() of it, which rounds halves away from zero.
// A width below 1 is run-time error 5. An initial text longer than the
// field is kept whole (Enter returns it with its tail unchanged) but only its
// first `width` characters are shown and editable.
double edit_field(Machine& m, int width, const FieldVariant& v);

}  // namespace tv
