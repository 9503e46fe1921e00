#include "shared/field_entry.hpp"

#include <algorithm>

#include "shared/base/decimal.hpp"
#include "shared/base/keys.hpp"

namespace tv {
namespace {

constexpr char insert_glyph = '\xB1';  // character 177: insert mode
constexpr char overwrite_glyph = '_';
constexpr char empty_cell = '\x16';    // character 22 fills the empty part while editing
constexpr int field_fg = 7, bracket_fg = 6;

// Anything but the single insert glyph, an empty string included, counts as overwrite mode.
bool insert_mode(const SharedBlock& b) { return b.entry_cursor == std::string(1, insert_glyph); }

char apply_letter_case(const SharedBlock& b, LetterCase rule, char c) {
    const bool small = c >= 'a' && c <= 'z', capital = c >= 'A' && c <= 'Z';
    const auto up = [&] { return small ? static_cast<char>(c - 'a' + 'A') : c; };
    switch (rule) {
    case LetterCase::CapitalsWhileFunctionCode: return b.function_code != 0 ? up() : c;
    case LetterCase::CapitalsUnlessFunctionCode: return b.function_code == 0 ? up() : c;
    case LetterCase::AlwaysCapitals: return up();
    case LetterCase::DocumentFormat:
        // Tested first, so function_code has no say while lowercase_mode is set.
        if (b.lowercase_mode != 0) return capital ? static_cast<char>(c - 'A' + 'a') : c;
        return b.function_code == 0 ? up() : c;
    }
    return c;
}

// One run of the editor over `file_name`.
class FieldEditor {
public:
    FieldEditor(Machine& m, int width, const FieldVariant& v) : m_(m), b_(m.block), c_(m.console), v_(v), width_(width) {}

    double run() {
        draw_field();
        for (;;) {
            blink_step();
            const std::string key = c_.wait_key([this] { blink_step(); });
            if (key == "\r") return finish();
            handle(key);
            if (ended_) return finish();
            redraw();
            if (v_.position_display) {
                v_.position_display(m_, position_);
                c_.set_colors(field_fg, 0);
            }
        }
    }

private:
    bool ended_ = false;  // a special key ended the entry
    std::string& text() { return b_.file_name; }
    int length() { return static_cast<int>(text().size()); }

    void draw_field() {
        b_.draw_row = static_cast<int16_t>(c_.cursor_row());
        // Row and column must be read before the first write moves the cursor. With the cursor at
        // column 10 the bracket stands at 10 and the first text cell at 12.
        row_ = c_.cursor_row();
        column_ = c_.cursor_column() + 2;
        position_ = 1;
        c_.set_colors(bracket_fg, 0);
        c_.write("[ ");
        c_.set_colors(field_fg, 0);
        c_.write(std::string(static_cast<std::size_t>(width_), empty_cell));
        c_.set_colors(bracket_fg, 0);
        c_.write(" ]");
        c_.set_colors(field_fg, 0);
        c_.locate(row_, column_);
        c_.write(shown_text());
    }

    // What fits in the field; a longer initial text keeps its tail unseen.
    std::string shown_text() { return text().substr(0, static_cast<std::size_t>(width_)); }
    // The lower bound of 0 matters when the text is longer than the field: a negative count would
    // turn into a huge size.
    std::string padding(char fill) { return std::string(static_cast<std::size_t>(std::max(0, width_ - length())), fill); }

    void redraw() {
        c_.locate(row_, column_);
        c_.write(shown_text() + padding(empty_cell));
    }

    // With cycle 200 and glyph_after 100, counts 2 to 100 draw the text character, 101 to 200 the
    // glyph, and 201 restarts at 0. Counts 0 and 1 draw nothing.
    void blink_step() {
        ++counter_;
        if (counter_ > v_.cycle) {
            counter_ = 0;
            return;
        }
        if (counter_ <= 1) return;
        char ch;
        if (counter_ > v_.glyph_after) {
            if (b_.entry_cursor.empty()) return;  // no glyph to show
            ch = b_.entry_cursor[0];
        } else {
            ch = position_ <= length() ? text()[static_cast<std::size_t>(position_ - 1)] : empty_cell;
        }
        c_.locate(row_, column_ + position_ - 1);
        c_.write(std::string_view(&ch, 1));
    }

    // Needs a position no further than one past the text, or the insert would throw. In overwrite
    // mode a full field still accepts characters: with width 3, "ABC" and position 3, typing D
    // gives "ABD" and the position stays 3.
    void type(char ch) {
        auto& t = text();
        const auto at = static_cast<std::size_t>(position_ - 1);
        if (insert_mode(b_)) {
            if (length() >= width_) return;  // the field is full: the character is ignored
            t.insert(at, 1, ch);
            ++position_;
        } else {
            if (position_ > length())
                t.push_back(ch);
            else
                t[at] = ch;
            ++position_;
        }
        position_ = std::min(position_, width_);
    }

    void handle(std::string key) {
        if (v_.special_keys) {
            const SpecialKey s = v_.special_keys(m_, key);
            c_.set_colors(field_fg, 0);
            if (s.kind == SpecialKey::Kind::Swallow) return;
            if (s.kind == SpecialKey::Kind::End) {
                ended_ = true;
                return;
            }
            if (s.kind == SpecialKey::Kind::Insert) return type(static_cast<char>(s.ch));
        }
        if (v_.map_control_keys) {
            if (const uint8_t ch = control_key_char(key)) return type(static_cast<char>(ch));
        }
        if (v_.map_tab_and_f1) {
            if (key == "\t") return type('\xE7');                      // 231
            if (key::is_scan(key, key::f1_scan)) return type('\xFA');  // 250
        }
        if (key::is_scan(key, key::right_scan)) {
            counter_ = v_.after_move;
            ++position_;
            if (position_ > width_)
                position_ = width_;
            else if (position_ > length() + 1)
                --position_;
        } else if (key::is_scan(key, key::left_scan)) {
            counter_ = v_.after_move;
            position_ = std::max(1, position_ - 1);
        } else if (key::is_scan(key, key::ins_scan)) {
            b_.entry_cursor = insert_mode(b_) ? std::string(1, overwrite_glyph) : std::string(1, insert_glyph);
        } else if (key::is_scan(key, key::del_scan)) {
            if (!text().empty() && position_ <= length()) text().erase(static_cast<std::size_t>(position_ - 1), 1);
        } else if (key == "\b") {
            if (position_ != 1 && !text().empty() && position_ - 1 <= length()) {
                text().erase(static_cast<std::size_t>(position_ - 2), 1);
                position_ = std::max(1, position_ - 1);
            }
        } else if (key.size() == 1 && static_cast<unsigned char>(key[0]) >= 32) {
            type(apply_letter_case(b_, v_.letters, key[0]));
        }
        // Every other key (Esc, Home, Up, Down, control characters) is ignored.
    }

    double finish() {
        counter_ = 0;
        const double number = read_decimal(text());
        char fill = ' ';
        // Only the first character of blank_string is used; when the string is empty, the fill
        // stays a space.
        if (v_.fill == FinishFill::BlankString && !b_.blank_string.empty()) fill = b_.blank_string[0];
        c_.locate(row_, column_);
        c_.write(shown_text() + padding(fill));
        c_.set_colors(normal_fg, 0);
        return number;
    }

    Machine& m_;
    SharedBlock& b_;
    Console& c_;
    const FieldVariant& v_;
    const int width_;
    int row_ = 1, column_ = 1;
    // Counted from 1 and held within the field's width.
    int position_ = 1;
    int counter_ = 0;
};

}  // namespace

namespace field_variants {

FieldVariant propprint() { return {}; }

FieldVariant plainprint() {
    FieldVariant v;
    v.fill = FinishFill::Blank;
    return v;
}

FieldVariant docformat() {
    FieldVariant v;
    v.letters = LetterCase::DocumentFormat;
    v.cycle = 300;
    v.glyph_after = 150;
    // Must lie above glyph_after, because the next blink step compares the raised counter, here
    // 152, with 150.
    v.after_move = 151;
    return v;
}

FieldVariant filewindow() {
    FieldVariant v;
    v.letters = LetterCase::CapitalsUnlessFunctionCode;
    v.fill = FinishFill::Blank;
    // Without this mapping Tab, being below 32, is ignored like other unmapped control characters.
    v.map_tab_and_f1 = false;
    v.map_control_keys = true;
    return v;
}

FieldVariant calcindex() {
    FieldVariant v;
    v.letters = LetterCase::AlwaysCapitals;
    return v;
}

}  // namespace field_variants

uint8_t control_key_char(std::string_view key) {
    if (key.size() != 1) return 0;
    switch (key[0]) {
    case 6: return 21;
    case 14: return 247;
    case 20: return 237;
    case 10: return 175;
    default: return 0;
    }
}

// Leaves the console cursor after the number; the editor locates its own cell again before each
// later write.
void show_field_position(Machine& m, int position) {
    m.console.locate(22, 43);
    m.console.write(" POSITION");
    m.console.write_number(position);
}

double enter_field(Machine& m, int width, const FieldVariant& v) {
    // Happens before the width check, so a refused width still leaves file_name empty.
    m.block.file_name.clear();
    return edit_field(m, width, v);
}

double edit_field(Machine& m, int width, const FieldVariant& v) {
    // The editor relies on this check: it uses the width as a string size and as the upper limit
    // of a position that starts at 1.
    if (width < 1) throw RunError(err::bad_argument, "field width " + std::to_string(width));
    FieldEditor editor(m, width, v);
    return editor.run();
}

}  // namespace tv
