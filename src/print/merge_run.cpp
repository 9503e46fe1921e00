// Mail merge: the document once for every record of the data file.
#include "print/print_run.hpp"
#include "shared/block/job_codes.hpp"

namespace tv::print {

Text read_plain_line(Console& con) {
    Text line;
    for (;;) {
        const std::string k = con.wait_key();
        if (k == "\r") return line;
        if (k == "\b") {
            if (line.empty()) continue;
            line.pop_back();
            const int row = con.cursor_row(), col = con.cursor_column();
            if (col > 1) {
                con.locate(row, col - 1);
                con.write(" ");
                con.locate(row, col - 1);
            }
            continue;
        }
        if (k.size() == 1 && static_cast<uint8_t>(k[0]) >= 32) {
            line += k;
            con.write(k);
        }
    }
}

// Mail merge (request 3): the document once for every record of the data
// file the editor opened as file 1, its variables replaced by the record's
// fields, the values typed for its own variables, and the files that
// conditions insert.
void PropPrint::mail_merge() {
    substitution_.reset();
    b_.function_code = 0;
    for (auto& v : b_.merge_values) v.clear();
    for (auto& h : b_.header_fields) h.clear();

    // The conditions, typed on row 2 under the title.
    set_normal_colors(con_);
    con_.locate(1, 1);
    con_.blanks(80);
    con_.locate(1, 1);
    set_prompt_colors(con_, b_);
    con_.write("MAIL MERGE - IF: ");
    con_.set_colors(6, 0);
    for (const int row : {2, 3}) {
        con_.locate(row, 1);
        con_.blanks(80);
    }
    con_.locate(4, 1);
    con_.write(std::string(79, '\xCD'));
    set_normal_colors(con_);
    con_.locate(2, 1);
    b_.file_name = read_plain_line(con_);
    if (b_.file_name == "ABORT") {
        m_.files.close_all();
        hand_back();
    }
    conditions_ = split_conditions(b_.file_name);
    for (std::size_t k = 0; k < conditions_.size() && k < b_.header_fields.size(); ++k) b_.header_fields[k] = conditions_[k];

    own_variables();

    b_.operation_label = "MAIL ";
    b_.page_counter = b_.first_page_number;
    print_options();
    user_document_ = std::make_unique<SharedBlock>(b_);
    disk_mode_ = b_.last_line > 500 || free_string_space(m_) < max_merge_growth || !make_master_copy(b_);

    for (;;) {
        restore_for_record();
        for (int f = 0; f < record_fields; ++f) b_.merge_values[static_cast<std::size_t>(f)].clear();
        if (m_.files.at_end(1) || end_taken_) end_merge();
        const std::vector<Text> fields = record_field_values(m_.files.read_line(1));
        if (!conditions_.empty() && !conditions_[0].empty() && !conditions_pass(fields)) continue;
        for (std::size_t f = 0; f < fields.size(); ++f) b_.merge_values[f] = fields[f];

        // The record's fields and the document's own values.
        substitution_.reset();
        for (int k = 0; k < record_fields + own_count_ && k < max_pairs; ++k) {
            const auto i = static_cast<std::size_t>(k);
            if (!b_.merge_names[i].empty())
                substitution_.add_pair(b_.merge_names[i] + pair_separator + b_.merge_values[i], PairMode::Collect);
        }
        substitution_.replace_pairs(1);

        if (!pause_before_record()) continue;
        b_.page_counter = wrap16(b_.first_page_number - 1);
        engine_.run_document();
        end_of_run();
        b_.reload_flag = 2;
    }
}

// The document's own variables (at most nine): a value typed for each
// constant one, used for every record; a prompted one ("[*") is asked for
// where it stands, record by record.
void PropPrint::own_variables() {
    set_normal_colors(con_);
    con_.clear_status_row();
    const int width = std::clamp<int>(b_.line_length, 1, 54);
    const std::vector<Text> tokens = own_variable_tokens(b_);
    own_count_ = static_cast<int>(tokens.size());
    for (std::size_t n = 0; n < tokens.size(); ++n) {
        const std::size_t slot = static_cast<std::size_t>(record_fields) + n;
        b_.merge_names[slot] = tokens[n];
        if (tokens[n].rfind("[*", 0) == 0) {
            b_.merge_values[slot] = tokens[n];
            continue;
        }
        set_normal_colors(con_);
        con_.locate(24, 1);
        con_.blanks(80);
        con_.locate(24, 1);
        set_prompt_colors(con_, b_);
        con_.write("VARIABLE: " + tokens[n].substr(0, 40));
        show_prompt(con_, b_, "INSERT  : ");
        enter_field(m_, width, flavour_.fields());
        b_.merge_values[slot] = trim_right(b_.file_name);
    }
    set_normal_colors(con_);
    con_.locate(24, 1);
    con_.blanks(80);
}

// A fresh document for the next record: from the master copy held after the
// document, or read again from its file.
void PropPrint::restore_for_record() {
    if (!disk_mode_) {
        if (!renew_master_copy(b_)) end_merge();
        return;
    }
    for (int i = 1; i <= b_.last_line && i < doc_line_count; ++i) b_.doc_lines[static_cast<std::size_t>(i)].clear();
    m_.files.close(3);
    load_document(b_, m_.files, ReaderKind::Standard, 3);
}

// The conditions for one record, in order: a test that fails skips the
// record, unless the condition inserts a file, which is then only left out.
bool PropPrint::conditions_pass(const std::vector<Text>& fields) {
    substitution_.reset();
    for (const Text& condition : conditions_) {
        const ConditionOutcome c = evaluate_condition(condition, b_, fields, flavour_.merge_rules());
        if (!c.passed && (!c.insert_token || flavour_.merge_rules().failed_test_skips_record)) return false;
        if (!c.insert_token) continue;
        const Text text = c.passed ? read_insert_file(c.insert_file) : Text();
        substitution_.add_pair(*c.insert_token + pair_separator + text, PairMode::ReplaceAtOnce);
    }
    return true;
}

// The text of a "[@" file; a file that cannot be read inserts nothing.
Text PropPrint::read_insert_file(const Text& name) {
    std::vector<std::string> lines;
    const auto failed = trapped([&] {
        m_.files.close(2);
        m_.files.open(2, name, FileMode::Input);
        while (!m_.files.at_end(2)) lines.push_back(m_.files.read_line(2));
    });
    (void)trapped([&] { m_.files.close(2); });
    return failed ? Text() : insert_text(lines, b_.blank_string);
}

// Before every record after the first, with pause on: Enter prints it, End
// ends the merge. False when the record is not to be printed.
bool PropPrint::pause_before_record() {
    b_.page_counter = b_.first_page_number;
    if (b_.reload_flag != 2 || !pause_on_) {
        b_.reload_flag = 2;
        status_line();
        return true;
    }
    status_line();
    return pause() == Pause::Go;
}

// A prompted variable: the document from its line on, the record named on
// row 25, the token blinking in place until a key, then its value typed.
Text PropPrint::prompted_value(int line, std::size_t at, const Text& token) {
    const int start = b_.attr(line, 0);
    // A token beyond the screen's edge: the lines are shown from 20 characters before it.
    const int shift = start + static_cast<int>(at) > 79 ? std::max(static_cast<int>(at) - 20, 0) : 0;
    const int16_t editor_first_column = b_.first_column;
    b_.first_column = static_cast<int16_t>(shift);
    for (int row = 1; row <= 22; ++row) {
        const int k = line + row - 1;
        set_normal_colors(con_);
        con_.locate(row, 1);
        con_.blanks(80);
        if (k > b_.last_line || k >= doc_line_count) continue;
        const Text& t = b_.doc_lines[static_cast<std::size_t>(k)];
        const int column = std::max(1, b_.attr(k, 0) - (shift > 0 ? b_.attr(k, 0) - 1 : 0));
        const Text shown = static_cast<std::size_t>(shift) < t.size() ? t.substr(static_cast<std::size_t>(shift)) : Text();
        const int room = 81 - std::min(column, 80);
        con_.locate(row, std::min(column, 80));
        con_.write(shown.substr(0, static_cast<std::size_t>(room)));
        if (column + static_cast<int>(shown.size()) < 79) con_.write("\xFE");
    }
    set_normal_colors(con_);
    con_.locate(25, 1);
    con_.blanks(70);
    con_.locate(25, 72);
    con_.set_colors(6, 0);
    con_.write("Line:");
    con_.write_picture(line, 4);
    con_.locate(25, 1);
    set_prompt_colors(con_, b_);
    con_.write(b_.merge_values[0] + ", " + b_.merge_values[1]);
    next_print_zone(con_);
    con_.write(flavour_.texts().variable_prompt);

    // The token blinks where it stands until a key is pressed.
    const int column = (shift > 0 ? 1 : start) + static_cast<int>(at) - shift;
    const auto show_token = [&](bool glyphs) {
        if (column < 1 || column > 80) return;
        con_.locate(1, column);
        con_.set_colors(7, 0);
        const Text shown = token.substr(0, static_cast<std::size_t>(81 - column));
        con_.write(glyphs ? Text(shown.size(), '\xDB') : shown);
        set_normal_colors(con_);
    };
    int polls = 0;
    bool glyphs = false;
    (void)con_.wait_key([&] {
        if (++polls % 400 == 0) {
            glyphs = !glyphs;
            show_token(glyphs);
        }
    });
    show_token(false);
    show_prompt(con_, b_, "VARIABLE: ");
    enter_field(m_, 65, flavour_.fields());
    b_.first_column = editor_first_column;
    return trim_right(b_.file_name);
}

// The end of a merge (data used up, End, or the copy lost): files closed, the
// document the user had back in the block, and back to the editor.
void PropPrint::end_merge() {
    m_.files.close(1);
    m_.files.close(2);
    m_.files.close(3);
    for (int k = record_fields; k < max_pairs; ++k) b_.merge_names[static_cast<std::size_t>(k)].clear();
    substitution_.reset();
    b_.reload_flag = 0;
    give_back_user_document();
    b_.doc_name = b_.source_name;
    status_line();
    rebuild_ruler(b_);
    b_.request_code = to_editor::done;
    hand_back();
}

// The document as it was when the merge began, lines, attributes and
// settings: the stored document when the user had saved it, and nothing of
// an unsaved one lost.
void PropPrint::give_back_user_document() {
    if (!user_document_) return;
    const SharedBlock& u = *user_document_;
    b_.doc_lines = u.doc_lines;
    b_.line_attr = u.line_attr;
    b_.last_line = u.last_line;
    b_.header_texts = u.header_texts;
    b_.footer_texts = u.footer_texts;
    b_.format_values = u.format_values;
    b_.left_margin = u.left_margin;
    b_.line_length = u.line_length;
    b_.line_spacing = u.line_spacing;
    b_.lines_per_page = u.lines_per_page;
    b_.top_margin = u.top_margin;
    b_.page_length = u.page_length;
    b_.first_page_number = u.first_page_number;
    user_document_.reset();
}

}  // namespace tv::print
