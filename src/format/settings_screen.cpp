#include "format/settings_screen.hpp"

#include <array>

#include "format/header_footer.hpp"
#include "format/margins.hpp"
#include "shared/base/decimal.hpp"

namespace tv::format {
namespace {

// One row of the form: label, where its value lives, its field width.
struct FormRow {
    int row;
    const char* label;
    bool reverse_label;  // label in 0 on 7, otherwise in the value's colours
    int width;
    int16_t SharedBlock::*field;      // a scalar word of the block, or
    int format_value;                 // an entry of format_values (field null)
};

constexpr std::array<FormRow, 12> form_rows = {{
    {7, "LINE LENGTH       ", true, 3, &SharedBlock::line_length, 0},
    {8, "TOP MARGIN        ", false, 3, &SharedBlock::top_margin, 0},
    {9, "LINES PER PAGE    ", true, 3, &SharedBlock::lines_per_page, 0},
    {10, "PAGE LENGTH       ", false, 3, &SharedBlock::page_length, 0},
    {11, "LEFT MARGIN       ", true, 3, &SharedBlock::left_margin, 0},
    {12, "LINE SPACING      ", false, 1, &SharedBlock::line_spacing, 0},
    {14, "PAGE NUMBER       ", true, 4, &SharedBlock::first_page_number, 0},
    {15, "HEADER LEFT MARGIN", false, 2, nullptr, 0},
    {16, "HEADER LINE LENGTH", true, 3, nullptr, 1},
    {17, "FOOTER LEFT MARGIN", false, 2, nullptr, 2},
    {18, "FOOTER LINE LENGTH", true, 3, nullptr, 3},
    {19, "PRINT TYPE        ", false, 1, &SharedBlock::print_type, 0},
}};
constexpr int print_type_row = 19;

int16_t& value_of(SharedBlock& b, const FormRow& r) {
    return r.field ? b.*(r.field) : b.format_values[static_cast<std::size_t>(r.format_value)];
}

class SettingsScreen {
public:
    SettingsScreen(Machine& m, FormatState& s) : m_(m), b_(m.block), con_(m.console), s_(s) {}

    void run() {
        for (;;) {
            if (!screen_start()) return;  // the typography file: no questions
            value_step();
            if (ask_yes_no(m_, "REFORMAT ") == 'Y') continue;
            edit_page_texts(m_, s_, texts_);
            set_normal_colors(con_);
            run_margin_pass(m_, baseline_);
            con_.locate(25, 1);
            set_normal_colors(con_);
            con_.write("1 = RETURN         ");
            con_.set_colors(6, 0);
            con_.write("2 = REFORMAT");
            set_normal_colors(con_);
            const char c = wait_choice(m_, "12");
            if (c == '2') {
                con_.locate(25, 1);
                con_.blanks(40);
            }
            write_back_page_texts(b_, texts_);
            if (c == '1') return;
        }
    }

private:
    // The screen drawn afresh, the baseline margins noted, name and author
    // asked. False when the typography file is being edited.
    bool screen_start() {
        texts_ = split_page_texts(b_);
        b_.function_code = 0;
        baseline_ = MarginBaseline{b_.line_length, b_.left_margin, baseline_.left_margin_changed};

        con_.locate(1, 1);
        con_.clear();
        set_prompt_colors(con_, b_);
        con_.write("FORMAT:");
        con_.set_colors(7, 0);
        con_.locate(1, 25);
        con_.write("DRIVER:" + b_.driver_name);
        con_.locate(1, 64);
        con_.write("DATE: " + today(m_));
        con_.write_line();
        con_.set_colors(2, 0);
        con_.locate(2, 1);
        con_.write(std::string(80, '\xCD'));
        draw_form();

        // A new name is both the document's and the file's; a new author is dated.
        con_.locate(3, 45);
        enter(m_, s_, 25);
        if (!b_.file_name.empty()) b_.doc_name = b_.source_name = b_.file_name;
        draw_form();
        con_.locate(4, 45);
        enter(m_, s_, 23);
        if (!b_.file_name.empty()) b_.author = b_.file_name + " " + today(m_);
        draw_form();

        // The typography file takes the widest line from column 1.
        if (b_.source_name == "TYPO.QV" || b_.source_name == "typo.qv") {
            b_.line_length = b_.active_line_length = 255;
            b_.left_margin = b_.active_left_margin = 1;
            return false;
        }
        return true;
    }

    // Text written from the cursor, the rest of the row up to `end` blanked,
    // so that a shorter value wipes out a longer old one.
    void row_text(int row, const Text& text, int end) {
        con_.locate(row, 1);
        con_.set_colors(2, 0);
        con_.write(text);
        const int used = static_cast<int>(text.size());
        if (used < end) con_.blanks(end - used);
    }

    void draw_form() {
        row_text(3, "DOCUMENT NAME: " + b_.doc_name, 44);
        row_text(4, "CREATED BY: " + b_.author, 44);
        con_.locate(6, 1);
        con_.write(std::string(80, '\xCD'));
        for (const FormRow& r : form_rows) {
            if (r.row == print_type_row && b_.printer_type != 0) continue;
            con_.locate(r.row, 1);
            if (r.reverse_label)
                con_.set_colors(0, 7);
            else
                con_.set_colors(6, 0);
            con_.write(r.label);
            con_.set_colors(6, 0);
            con_.write_number(value_of(b_, r));
        }
        set_normal_colors(con_);
    }

    // The stored value shown again at column 19, with two blanks after it.
    void show_value(const FormRow& r) {
        con_.locate(r.row, 19);
        con_.set_colors(6, 0);
        con_.write_number(value_of(b_, r));
        con_.write("  ");
    }

    double ask(const FormRow& r) {
        con_.locate(r.row, 25);
        b_.file_name = std::to_string(value_of(b_, r)).substr(0, static_cast<std::size_t>(r.width));
        return edit(m_, s_, r.width);
    }

    void value_step() {
        for (const FormRow& r : form_rows) {
            if (r.row == print_type_row && b_.printer_type != 0) continue;
            int16_t& v = value_of(b_, r);
            double typed = ask(r);
            if (r.field == &SharedBlock::line_spacing) {
                // Only single or double spacing: asked again until one is typed.
                while (typed < 1 || typed > 2) {
                    show_value(form_rows[4]);
                    typed = ask(r);
                }
            }
            v = whole_number(typed);
            if (r.field == &SharedBlock::line_length && v < 10) v = 10;
            if (r.field == &SharedBlock::top_margin && v < 1) v = 1;
            if (r.field == &SharedBlock::page_length && b_.top_margin + b_.lines_per_page > v)
                v = word(b_.top_margin + b_.lines_per_page);
            if (r.field == &SharedBlock::left_margin) {
                if (typed != baseline_.left_margin) baseline_.left_margin_changed = true;
                v = std::clamp<int16_t>(v, 1, 55);
            }
            show_value(r);
        }
    }

    Machine& m_;
    SharedBlock& b_;
    Console& con_;
    FormatState& s_;
    PageTexts texts_;
    MarginBaseline baseline_;
};

}  // namespace

void run_settings_screen(Machine& m, FormatState& s) { SettingsScreen(m, s).run(); }

}  // namespace tv::format
