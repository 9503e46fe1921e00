// The field entry editor: editing keys, the blinking cursor, the mode that
// carries from field to field, and the differences between the programs.
#include <gtest/gtest.h>

#include <vector>

#include "host/editor_defaults.hpp"
#include "shared/base/decimal.hpp"
#include "shared/base/escapes.hpp"
#include "shared/field_entry.hpp"
#include "shared/base/keys.hpp"
#include "shared/console/scripted_backend.hpp"

namespace tv {
namespace {

constexpr char insert_cursor[] = "\xB1";

Machine machine(std::string_view keys) {
    return Machine(fresh_block(), std::make_unique<ScriptedBackend>(parse_key_script(keys)), std::make_unique<Printer>(),
                   MachineSettings{}, nullptr);
}

std::string row_text(const Machine& m, int row, int col, int n) {
    std::string s;
    for (int c = col; c < col + n; ++c) s += static_cast<char>(m.console.cell_char(row, c));
    return s;
}

// A field of `width` at row 25 after the prompt "P:" (so the text starts at column 5).
struct FieldRun {
    std::string text;
    double number = 0;
    std::vector<int> positions;  // the cursor position after every key but Enter
    std::string shown;           // the text cells of the field after the run
};

struct FieldSetup {
    std::string initial;  // empty: enter_field; otherwise edit_field
    std::string cursor = insert_cursor;
    int function_code = 0, lowercase_mode = 0;
    std::string blank_string = " ";

    FieldSetup& text(std::string t) { return initial = std::move(t), *this; }
    FieldSetup& overwrite() { return cursor = "_", *this; }
    FieldSetup& function(int f) { return function_code = f, *this; }
    FieldSetup& lowercase() { return lowercase_mode = 1, *this; }
    FieldSetup& blanks(std::string b) { return blank_string = std::move(b), *this; }
};

FieldRun run_field(FieldVariant v, int width, std::string_view keys, const FieldSetup& s = {}) {
    Machine m = machine(keys);
    m.block.entry_cursor = s.cursor;
    m.block.function_code = static_cast<int16_t>(s.function_code);
    m.block.lowercase_mode = static_cast<int16_t>(s.lowercase_mode);
    m.block.blank_string = s.blank_string;
    FieldRun r;
    v.position_display = [&](Machine&, int pos) { r.positions.push_back(pos); };
    m.console.locate(25, 1);
    m.console.write("P:");
    if (s.initial.empty()) {
        m.block.file_name = "stale";
        r.number = enter_field(m, width, v);
    } else {
        m.block.file_name = s.initial;
        r.number = edit_field(m, width, v);
    }
    r.text = m.block.file_name;
    r.shown = row_text(m, 25, 5, width);
    return r;
}

// The editing keys, the same in every program.
TEST(FieldEntry, EditingKeys) {
    const struct {
        const char* keys;
        int width;
        FieldSetup setup;
        const char* text;
        std::vector<int> positions;
    } cases[] = {
        // A full field in insert mode ignores a fourth digit; in overwrite mode it replaces the last.
        {"1234<Enter>", 3, {}, "123", {2, 3, 3, 3}},
        {"1234<Enter>", 3, FieldSetup().overwrite(), "124", {2, 3, 3, 3}},
        // Right stops on the last cell of a full field, one cell after a shorter text.
        {"123<Right><Enter>", 3, {}, "123", {2, 3, 3, 3}},
        {"12<Right><Right><Enter>", 5, {}, "12", {2, 3, 3, 3}},
        {"12<Left><Left><Left><Right><Enter>", 5, {}, "12", {2, 3, 2, 1, 1, 2}},
        // Insert in the middle; overwrite in the middle and appending after the end.
        {"ac<Left>b<Enter>", 5, {}, "abc", {2, 3, 2, 3}},
        {"ac<Left>b<Right>d<Enter>", 5, FieldSetup().overwrite(), "abd", {2, 3, 2, 3, 3, 4}},
        // Backspace at position 1 and Del after the end do nothing.
        {"<Backspace><Enter>", 5, FieldSetup().text("AB"), "AB", {1}},
        {"<Right><Right><Del><Enter>", 5, FieldSetup().text("AB"), "AB", {2, 3, 3}},
        {"<Right><Backspace><Enter>", 5, FieldSetup().text("AB"), "B", {2, 1}},
        {"<Del><Enter>", 5, FieldSetup().text("AB"), "B", {1}},
        // Ins switches to overwrite within the field.
        {"<Ins>X<Enter>", 5, FieldSetup().text("AB"), "XB", {1, 2}},
        // Keys without a role leave text and position unchanged.
        {"A<Home><Esc><Up><Down><Ctrl-B><Enter>", 5, {}, "A", {2, 2, 2, 2, 2, 2}},
        // An initial text longer than the field keeps its tail.
        {"<Del>Z<Enter>", 3, FieldSetup().text("ABCDEF"), "BCDEF", {1, 1}},
        {"<Ins>Z<Enter>", 3, FieldSetup().text("ABCDEF"), "ZBCDEF", {1, 2}},
    };
    for (const auto& c : cases) {
        const FieldRun r = run_field(field_variants::propprint(), c.width, c.keys, c.setup);
        EXPECT_EQ(r.text, c.text) << c.keys;
        EXPECT_EQ(r.positions, c.positions) << c.keys;
    }
}

TEST(FieldEntry, EnteredNumberAndTheFieldLeftOnScreen) {
    const struct {
        const char* keys;
        double number;
    } cases[] = {{"<Enter>", 0}, {"12AB<Enter>", 12}, {" 7<Enter>", 7}, {"2.5<Enter>", 2.5}, {"-4<Enter>", -4}};
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(run_field(field_variants::propprint(), 5, c.keys).number, c.number) << c.keys;
    EXPECT_EQ(whole_number(run_field(field_variants::propprint(), 5, "2.5<Enter>").number), 3);

    Machine m = machine("42<Enter>");
    m.console.locate(4, 10);
    EXPECT_DOUBLE_EQ(enter_field(m, 4, field_variants::propprint()), 42);
    EXPECT_EQ(m.block.draw_row, 4);
    EXPECT_EQ(row_text(m, 4, 10, 8), "[ 42   ]");
    EXPECT_EQ(m.console.cell_attr(4, 10), 0x06);  // brackets 6 on 0
    EXPECT_EQ(m.console.cell_attr(4, 12), 0x07);  // text 7 on 0
    EXPECT_EQ(m.console.cell_attr(4, 17), 0x06);
    EXPECT_EQ(m.console.current_attr(), 0x02);    // colours left at 2 on 0

    Machine w = machine("");
    EXPECT_THROW(enter_field(w, 0, field_variants::propprint()), RunError);
}

TEST(FieldEntry, WhileEditingTheEmptyCellsShowCharacter22) {
    Machine m = machine("AB");
    m.console.locate(25, 1);
    EXPECT_THROW(enter_field(m, 4, field_variants::propprint()), KeysExhausted);
    EXPECT_EQ(row_text(m, 25, 1, 8), "[ AB\x16\x16 ]");
}

TEST(FieldEntry, InsertOrOverwriteCarriesToTheNextFieldAndProgram) {
    Machine m = machine("<Ins><Enter>XY<Left>Z<Enter>");
    m.console.locate(25, 1);
    EXPECT_EQ(m.block.entry_cursor, insert_cursor);
    enter_field(m, 5, field_variants::propprint());
    EXPECT_EQ(m.block.entry_cursor, "_");
    enter_field(m, 5, field_variants::calcindex());  // the next program's field overwrites
    EXPECT_EQ(m.block.file_name, "XZ");
}

// Per program: letter case, the fill written when Enter ends the field, and
// the keys that enter special characters.
TEST(FieldEntry, VariantsOfThePrograms) {
    using field_variants::calcindex, field_variants::docformat, field_variants::filewindow, field_variants::plainprint,
        field_variants::propprint;
    const struct {
        const char* name;
        FieldVariant (*variant)();
        const char* keys;
        FieldSetup setup;
        const char* text;
    } cases[] = {
        {"propprint", propprint, "aB<Enter>", FieldSetup().function(0), "aB"},
        {"propprint", propprint, "aB<Enter>", FieldSetup().function(1), "AB"},
        {"plainprint", plainprint, "aB<Enter>", FieldSetup().function(1), "AB"},
        {"docformat", docformat, "aB<Enter>", FieldSetup().function(0), "AB"},
        {"docformat", docformat, "aB<Enter>", FieldSetup().function(1), "aB"},
        {"docformat", docformat, "aB<Enter>", FieldSetup().lowercase(), "ab"},
        {"docformat", docformat, "aB<Enter>", FieldSetup().function(1).lowercase(), "ab"},
        {"filewindow", filewindow, "aB<Enter>", FieldSetup().function(0), "AB"},
        {"filewindow", filewindow, "aB<Enter>", FieldSetup().function(1), "aB"},
        {"calcindex", calcindex, "aB<Enter>", FieldSetup().function(1), "AB"},
        {"calcindex", calcindex, "aB<Enter>", FieldSetup().function(0), "AB"},
        // Tab and F1 enter 231 and 250, except in the file window.
        {"propprint", propprint, "<Tab><F1><Enter>", {}, "\xE7\xFA"},
        {"docformat", docformat, "<Tab><F1><Enter>", {}, "\xE7\xFA"},
        {"calcindex", calcindex, "<Tab><F1><Enter>", {}, "\xE7\xFA"},
        {"filewindow", filewindow, "<Tab><F1>a<Enter>", {}, "A"},
        // The file window's control keys, inserted without the letter-case rule.
        {"filewindow", filewindow, "a<Ctrl-F><Ctrl-N><Ctrl-T><Ctrl-J><Enter>", {}, "A\x15\xF7\xED\xAF"},
        {"propprint", propprint, "a<Ctrl-F><Ctrl-N><Ctrl-T><Ctrl-J><Enter>", {}, "a"},
    };
    for (const auto& c : cases) EXPECT_EQ(run_field(c.variant(), 6, c.keys, c.setup).text, c.text) << c.name << " " << c.keys;

    const struct {
        const char* name;
        FieldVariant (*variant)();
        char fill;
    } fills[] = {{"propprint", propprint, '*'}, {"plainprint", plainprint, ' '}, {"docformat", docformat, '*'},
                 {"filewindow", filewindow, ' '}, {"calcindex", calcindex, '*'}};
    for (const auto& f : fills) {
        EXPECT_EQ(run_field(f.variant(), 4, "AB<Enter>", FieldSetup().blanks("*#")).shown, std::string("AB") + f.fill + f.fill) << f.name;
        // Without a blank_string the fill falls back to a blank.
        EXPECT_EQ(run_field(f.variant(), 4, "AB<Enter>", FieldSetup().blanks("")).shown, "AB  ") << f.name;
    }
}

// The document format program's special-character handler comes first for
// every key but Enter; what it inserts bypasses the letter-case rule.
TEST(FieldEntry, SpecialCharacterHandlerAndPositionDisplay) {
    std::vector<std::string> seen;
    FieldVariant v = field_variants::docformat();
    v.special_keys = [&](Machine&, const std::string& key) {
        seen.push_back(key);
        if (key == "x") return SpecialKey{SpecialKey::Kind::Insert, 'q'};
        if (key == "y") return SpecialKey{SpecialKey::Kind::Swallow, 0};
        return SpecialKey{};
    };
    Machine m = machine("xyz<Left><Enter>");
    m.console.locate(24, 1);
    v.position_display = show_field_position;
    enter_field(m, 10, v);
    EXPECT_EQ(m.block.file_name, "qZ");
    EXPECT_EQ(seen, (std::vector<std::string>{"x", "y", "z", key::extended(key::left_scan)}));
    EXPECT_EQ(row_text(m, 22, 43, 12), " POSITION 2 ");
}

// The cursor cell shows the text while the counter is at most the glyph
// threshold and the cursor glyph above it; Left and Right show the glyph at once.
TEST(FieldEntry, BlinkingCursorCountsKeyboardPolls) {
    using field_variants::docformat, field_variants::propprint;
    const struct {
        const char* name;
        FieldVariant (*variant)();
        const char* keys;  // the script ends while the field waits
        const char* cursor;
        char cell;         // the cursor cell (position 3, after "AB") when the keys ran out
    } cases[] = {
        {"propprint", propprint, "AB<idle:97>", insert_cursor, '\x16'},   // counter 100: text
        {"propprint", propprint, "AB<idle:98>", insert_cursor, '\xB1'},   // 101: glyph
        {"propprint", propprint, "AB<idle:98>", "_", '_'},
        {"propprint", propprint, "AB<idle:197>", insert_cursor, '\xB1'},  // 200: glyph
        {"propprint", propprint, "AB<idle:198>", insert_cursor, '\xB1'},  // 201: back to 0, nothing written
        {"propprint", propprint, "AB<idle:200>", insert_cursor, '\x16'},  // 2: text again
        {"docformat", docformat, "AB<idle:98>", insert_cursor, '\x16'},   // 101 is below 150
        {"docformat", docformat, "AB<idle:147>", insert_cursor, '\x16'},  // 150
        {"docformat", docformat, "AB<idle:148>", insert_cursor, '\xB1'},  // 151
        {"docformat", docformat, "AB<idle:297>", insert_cursor, '\xB1'},  // 300
        {"docformat", docformat, "AB<idle:300>", insert_cursor, '\x16'},  // 2
        {"propprint", propprint, "AB<Left><Right>", insert_cursor, '\xB1'},
        {"docformat", docformat, "AB<Left><Right>", insert_cursor, '\xB1'},
    };
    for (const auto& c : cases) {
        Machine m = machine(c.keys);
        m.block.entry_cursor = c.cursor;
        m.console.locate(25, 1);
        EXPECT_THROW(enter_field(m, 5, c.variant()), KeysExhausted);
        EXPECT_EQ(m.console.cell_char(25, 5), static_cast<uint8_t>(c.cell)) << c.name << " " << c.keys;
    }
}

}  // namespace
}  // namespace tv
