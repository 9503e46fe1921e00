// Linked printing and the jobs on a list of files: the link menu, the file
// list, the questions before the job goes, and the word count.
#include "print/print_run.hpp"
#include "shared/block/job_codes.hpp"

namespace tv::print {

// The document in memory, then the following files of a linked print.
void PropPrint::print_linked_files() {
    for (;;) {
        load_page_texts();
        engine_.run_document();
        const bool last = end_taken_ || b_.link_index > 18 || b_.link_index == b_.link_last;
        if (b_.link_mode == 2 && !last) {
            // Under a merge link the page goes on into the next file, and
            // so do the footnotes referred to on it.
            m_.files.close(2);
            m_.files.close(3);
        } else {
            end_of_run();
        }
        if (last) finish_linked();
        b_.link_index = wrap16(b_.link_index + 1);
        next_file();
    }
}

// Loads the next file of the list and prints it and the files after it.
void PropPrint::next_file() {
    const std::size_t k = static_cast<std::size_t>(b_.link_index);
    b_.file_name = k < b_.link_files.size() ? b_.link_files[k] : Text();
    if (b_.file_name.empty() || b_.file_name == b_.blank_string) finish_linked();
    load_file(b_.file_name);
    b_.doc_name = b_.source_name;
    print_linked_files();
}

// Loads a file of the list in place of the document; the editor's line and
// the lines the job adds are counted from it.
void PropPrint::load_file(const Text& name) {
    b_.source_name = name;
    load_document(m_);
    b_.cursor_row = 1;
    saved_last_line_ = b_.last_line;
    saved_cursor_row_ = 1;
    b_.current_line = 0;
    remove_page_markers(b_);
}

void PropPrint::finish_linked() {
    end_of_run();
    b_.link_index = 0;
    b_.page_range_flag = 0;
    hand_back();
}

// Linked printing and the jobs on a list of files: the job word in
// `file_name` ("INDEX", "TABLE", "PAGES", "COUNT" or any print job's name).
void PropPrint::linked_entry() {
    list_count_ = 0;
    b_.pages_only = 0;
    b_.operation_label = b_.file_name;
    if (is_job("INDEX")) b_.job_kind = 3;
    if (is_job("PAGES")) b_.pages_only = 1;
    if (is_job("TABLE")) b_.job_kind = 4;
    if (!is_job("COUNT") && b_.job_kind == 0) {
        layout_.proportional = 2;
        out_.setup_line(JustifyModes{layout_.justify_all, layout_.right_mode});
    }
    set_normal_colors(con_);
    con_.clear_status_row();
    Menu next = Menu::Link;
    for (;;) {
        switch (next) {
        case Menu::Link: next = link_menu(); break;
        case Menu::FileList: next = file_list_menu(); break;
        case Menu::Proceed: next = proceed(); break;
        case Menu::Abort: abort_job();
        }
    }
}

// The link menu: the document in memory alone, a new list, or the list of the last job.
PropPrint::Menu PropPrint::link_menu() {
    show_prompt(con_, b_, b_.operation_label + ":");
    con_.set_colors(6, 0);
    con_.write("   <1> RESIDENT FILE ONLY       <2> LINK       <3> REPEAT      <4> ABORT");
    for (;;) {
        const std::string k = con_.wait_key();
        if (k == "1") {
            b_.link_files[0] = b_.doc_name;
            b_.link_last = 0;
            list_count_ = 1;
            return Menu::Proceed;
        }
        if (k == "2") {
            for (auto& f : b_.link_files) f.clear();
            list_count_ = 0;
            return Menu::FileList;
        }
        if (k == "3") {
            list_count_ = std::clamp<int>(b_.link_last + 1, 1, max_list);
            show_list(ListTitle::Without);
            return Menu::Proceed;
        }
        if (k == "4") return Menu::Abort;
    }
}

// The file list menu. Its own trap brings any failure (a drive that is not
// ready, a bad file name or pattern) back to this menu without a message.
PropPrint::Menu PropPrint::file_list_menu() {
    for (;;) {
        std::optional<Menu> next;
        const auto failed = trapped([&] {
            set_normal_colors(con_);
            con_.clear_status_row();
            con_.set_colors(6, 0);
            con_.write(std::string(flavour_.texts().file_list_menu) +
                       std::string(b_.drive_flag.empty() ? "C:" : "B:") + "   <6> ABORT");
            for (;;) {
                const std::string k = con_.wait_key();
                if (k.size() == 1 && k[0] >= '1' && k[0] <= '6') {
                    next = file_list_choice(k);
                    return;
                }
            }
        });
        b_.function_code = 0;
        if (failed) continue;
        if (next && *next != Menu::FileList) return *next;
    }
}

PropPrint::Menu PropPrint::file_list_choice(const std::string& key) {
    switch (key[0]) {
    case '1': return enter_filespec();
    case '2': edit_entry(); return Menu::FileList;
    case '3':
        if (list_count_ == 0) return Menu::Abort;
        show_list(ListTitle::Without);
        return Menu::Proceed;
    case '4': return browse("A:");
    case '5': return browse(b_.drive_flag.empty() ? "C:" : "B:");
    default: return Menu::Abort;
    }
}

// "<1> ENTER FILESPEC": a name typed below the list joins it at the end.
PropPrint::Menu PropPrint::enter_filespec() {
    if (list_count_ >= max_list) return Menu::Proceed;
    show_list(ListTitle::With);
    set_normal_colors(con_);
    con_.write("FILESPEC:");
    b_.function_code = 1;
    enter_field(m_, 25, flavour_.fields());
    b_.function_code = 0;
    const Text name = trim_right(b_.file_name);
    if (name.empty()) {
        show_list(ListTitle::Without);
        return back_to_menu();
    }
    add_to_list(name);
    show_list(ListTitle::Without);
    return Menu::FileList;
}

bool PropPrint::add_to_list(const Text& name) {
    if (list_count_ >= max_list || name.empty()) return false;
    b_.link_files[static_cast<std::size_t>(list_count_)] = name;
    ++list_count_;
    b_.link_last = static_cast<int16_t>(list_count_ - 1);
    return true;
}

// The directory of a drive: Enter adds the name under the bar and goes on
// browsing, with a bell; a full list, Home or a listed path end it.
PropPrint::Menu PropPrint::browse(const std::string& drive) {
    b_.file_name = drive;
    bool empty_name = false;
    browse_directory(m_, browser_callers::print_formatter(), [&](Machine&, const std::string&) {
        const Text name = trim_right(b_.file_name);
        if (name.empty()) {
            empty_name = true;
            return AfterEnter::Leave;
        }
        if (!add_to_list(name)) return AfterEnter::Leave;
        con_.beep();
        return list_count_ >= max_list ? AfterEnter::Leave : AfterEnter::KeepBrowsing;
    });
    show_list(ListTitle::Without);
    return empty_name ? back_to_menu() : Menu::FileList;
}

// "<2> EDIT": a new name for one entry of the list; an empty one removes it.
void PropPrint::edit_entry() {
    show_list(ListTitle::Without);
    show_prompt(con_, b_, "EDIT FILE NUMBER:");
    const int n = whole_number(enter_field(m_, 2, flavour_.fields()));
    if (n < 1 || n > list_count_) return;
    show_prompt(con_, b_, "NEW FILESPEC:");
    b_.function_code = 1;
    b_.file_name = b_.link_files[static_cast<std::size_t>(n - 1)];
    edit_field(m_, 25, flavour_.fields());
    const Text name = trim_right(b_.file_name);
    if (name.empty()) {
        for (int k = n - 1; k + 1 < max_list; ++k)
            b_.link_files[static_cast<std::size_t>(k)] = b_.link_files[static_cast<std::size_t>(k + 1)];
        b_.link_files[max_list - 1].clear();
        --list_count_;
        b_.link_last = static_cast<int16_t>(b_.link_last - 1);
    } else {
        b_.link_files[static_cast<std::size_t>(n - 1)] = name;
    }
    show_list(ListTitle::Without);
    b_.function_code = 0;
}

// The list from row 1: "1.NAME ", one file a row; the rows of a longer list
// shown before are cleared. The title form names the job on row 25 first.
void PropPrint::show_list(ListTitle title) {
    if (title == ListTitle::With) {
        con_.locate(1, 1);
        con_.write(" ");
        show_prompt(con_, b_, b_.operation_label + ":");
    }
    set_prompt_colors(con_, b_);
    for (int k = 0; k <= max_list && k < 24; ++k) {
        con_.locate(k + 1, 1);
        if (k < list_count_) {
            const Text line = std::to_string(k + 1) + "." + b_.link_files[static_cast<std::size_t>(k)] + " ";
            con_.write(line.substr(0, 80));
        } else {
            set_normal_colors(con_);
            con_.blanks(80);
            set_prompt_colors(con_, b_);
        }
    }
    con_.locate(std::min(list_count_ + 1, 24), 1);
}

// The questions before the job goes: regular or merge link, the page range,
// the first page number, pause and page choice, then "<1> DO".
PropPrint::Menu PropPrint::proceed() {
    con_.set_colors(6, 0);
    b_.source_name = b_.link_files[0];
    if (is_job("COUNT")) {
        word_count_ = 0;
        con_.clear_status_row();
        count_words();
    }
    if (list_count_ > 1) {
        show_prompt(con_, b_, b_.operation_label + ":");
        set_normal_colors(con_);
        con_.write(flavour_.texts().link_kind_menu);
        for (;;) {
            const std::string k = con_.wait_key();
            if (k == "1") break;
            if (k == "2") {
                b_.link_mode = 2;
                break;
            }
            if (k == "3") {
                show_list(ListTitle::Without);
                return back_to_menu();
            }
        }
    }
    if (b_.pages_only != 0) {
        show_prompt(con_, b_, "Print Page Number(s):");
        b_.function_code = 1;
        const double from = enter_field(m_, page_range_field_width, flavour_.fields());
        b_.function_code = 0;
        const Text range = trim_right(b_.file_name);
        b_.page_range_flag = !range.empty() && range.back() == 'A' ? 1 : 0;
        b_.page_from = whole_number(from);
        const auto dash = range.find('-');
        b_.page_to = dash == Text::npos ? b_.page_from : whole_number(read_decimal(std::string_view(range).substr(dash + 1)));
    }
    if (list_count_ > 1) {
        show_prompt(con_, b_, "Enter FIRST Page No. of FIRST File:");
        first_page_ = whole_number(enter_field(m_, 4, flavour_.fields()));
        b_.page_counter = static_cast<int16_t>(first_page_);
    } else {
        show_prompt(con_, b_, "Enter FIRST Page No. of THIS File:");
        b_.file_name = std::to_string(b_.first_page_number);
        first_page_ = whole_number(edit_field(m_, 4, flavour_.fields()));
        b_.page_counter = b_.first_page_number = static_cast<int16_t>(first_page_);
    }
    b_.source_name = b_.link_files[0];
    if (b_.job_kind != 3 && b_.job_kind != 4) print_options();

    show_prompt(con_, b_, std::string(flavour_.texts().do_prompt) + b_.operation_label);
    next_print_zone(con_);
    next_print_zone(con_);
    con_.write("<2> MENU");
    set_normal_colors(con_);
    for (;;) {
        const std::string k = con_.wait_key();
        if (k == "1") go();
        if (k == "2") {
            show_list(ListTitle::Without);
            return Menu::FileList;
        }
    }
}

// The job goes: the index scanner takes index and table jobs; the files
// are printed from the document in memory when it heads the list.
void PropPrint::go() {
    set_normal_colors(con_);
    con_.clear_status_row();
    status_line();
    b_.page_counter = wrap16(first_page_ - 1);
    b_.entry_page = wrap16(b_.page_counter + 1);
    if (b_.job_kind == 3 || b_.job_kind == 4) hand_off(m_, index_scanner);
    b_.cursor_row = 1;
    b_.current_line = 0;
    b_.request_code = b_.doc_name == b_.link_files[0] ? request::print::linked_from_memory : request::print::next_linked_file;
    dispatch();
}

// "COUNT": the words of every listed file, the total running on.
void PropPrint::count_words() {
    b_.cursor_row = 1;
    b_.current_line = 0;
    if (b_.doc_name != b_.link_files[0]) load_file(b_.link_files[0]);
    count_document();
    while (b_.link_index <= 18) {
        b_.link_index = wrap16(b_.link_index + 1);
        const Text& next = b_.link_files[static_cast<std::size_t>(b_.link_index)];
        if (next.empty() || next == b_.blank_string) break;
        load_file(next);
        count_document();
    }
    con_.beep();
    b_.link_index = 0;
    (void)con_.wait_key();
    b_.request_code = to_editor::done;
    hand_back();
}

void PropPrint::count_document() {
    con_.locate(25, 1);
    set_prompt_colors(con_, b_);
    con_.write(b_.operation_label + "     :" + cut_or_fill(b_.source_name, 16));
    set_normal_colors(con_);
    for (int i = 1; i <= b_.last_line && i < doc_line_count; ++i) {
        word_count_ += line_words(b_.doc_lines[static_cast<std::size_t>(i)], b_.blank_string);
        con_.locate(25, 54);
        con_.write_number(static_cast<long>(word_count_));
    }
}

void PropPrint::abort_job() {
    con_.locate(1, 1);
    set_normal_colors(con_);
    show_prompt(con_, b_, "ABORT");
    hand_back();
}

}  // namespace tv::print
