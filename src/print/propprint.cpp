#include "print/propprint.hpp"

#include "print/print_run.hpp"
#include "shared/block/job_codes.hpp"

namespace tv::print {

void PropPrint::run() {
    saved_last_line_ = b_.last_line;
    saved_cursor_row_ = b_.cursor_row;
    // The standard error trap: every run-time failure from here on ends at
    // the error-recovery screen. Hand-offs pass through it.
    if (const auto number = trapped_job(m_, [&] { start(); })) error_trap(*number);
}

void PropPrint::start() {
    // A printer that is off or not ready fails here, before anything is asked.
    const bool list_job = b_.file_name == "INDEX" || b_.file_name == "TABLE" || b_.file_name == "COUNT";
    if (b_.request_code != request::print::print_once && b_.request_code != request::print::remove_page_markers && !list_job) port_.send(std::string_view("\0", 1));
    copy_number_ = 1;
    m_.printer->set_width(255);  // printer lines are never broken
    if (b_.request_code == request::print::file_list_job) linked_entry();
    dispatch();
}

void PropPrint::dispatch() {
    for (;;) {
        if (b_.job_kind == 0) load_page_texts();
        switch (b_.request_code) {
        case request::print::copies_dialogue:
            copies_dialogue_and_print();
        case request::print::print_once:
            // One run without questions; with `job_kind` 2 the pagination pass.
            remove_page_markers(b_);
            one_run();
            hand_back();
        case request::print::remove_page_markers:
            remove_page_markers(b_);
            hand_back();
        case request::print::mail_merge:
            mail_merge();
        case request::print::next_linked_file:
            next_file();
        case request::print::linked_from_memory:
        default:
            print_linked_files();
        }
    }
}

void PropPrint::copies_dialogue_and_print() {
    for (;;) {
        show_prompt(con_, b_, "NUMBER of COPIES: ");
        const double entered = enter_field(m_, 3, flavour_.fields());
        b_.operation_label = "PRINT";
        copies_ = whole_number(entered);
        if (entered < 1) hand_back();

        if (b_.job_kind != 2 && flavour_.sends_setup_line()) {
            layout_.proportional = 2;
            out_.setup_line(JustifyModes{layout_.justify_all, layout_.right_mode});
        }
        print_options();

        show_prompt(con_, b_, "<1> " + b_.operation_label);
        next_print_zone(con_);
        next_print_zone(con_);
        con_.write("<2> REDO ");
        set_normal_colors(con_);
        std::string k;
        do k = con_.wait_key();
        while (k != "1" && k != "2");
        if (k == "1") break;
        // "<2> REDO": the whole dialogue is asked anew.
        dispatch();
    }

    for (;;) {
        if (end_taken_) hand_back();
        b_.page_counter = b_.first_page_number;
        one_run();
        if (end_taken_) hand_back();
        if (++copy_number_ > copies_) hand_back();
        // Before the first page of a further copy the pause is kept.
        if (b_.job_kind != 2 && !(pause_on_ && b_.job_kind == 1)) (void)pause();
    }
}

void PropPrint::print_options() {
    if (b_.reload_flag == 0 || b_.reload_flag == 1) {
        pause_on_ = false;
        show_prompt(con_, b_, "PAUSE <Y/N>?");
        for (;;) {
            const std::string k = con_.wait_key();
            if (k == "Y" || k == "y") {
                pause_on_ = true;
                break;
            }
            if (k == "N" || k == "n") break;
        }
    }
    if (b_.reload_flag == 0) {
        show_prompt(con_, b_,
                    std::string("PRINT:  <A> ALL") + (b_.pages_only != 0 ? " SPECIFIED" : "") +
                        " PAGES    <O> ODD PAGES    <E> EVEN PAGES");
        for (;;) {
            const std::string k = con_.wait_key();
            if (k.size() != 1) continue;
            const char c = static_cast<char>(k[0] >= 'a' && k[0] <= 'z' ? k[0] - 'a' + 'A' : k[0]);
            if (c == 'A' || c == 'O' || c == 'E') {
                page_choice_ = c;
                break;
            }
        }
    } else if (b_.reload_flag != 1) {
        status_line();
    }
}

// One run of the document from `first_page_number` on.
void PropPrint::one_run() {
    b_.page_counter = wrap16(b_.first_page_number - 1);
    engine_.run_document();
    end_of_run();
    if (b_.job_kind == 2) {
        b_.job_kind = 0;
        hand_back();
    }
}

LayoutHost::Pause PropPrint::pause_between_pages(int line_pointer) {
    const bool first_page_of_job = line_pointer == 1 && b_.link_index == 0;
    if (first_page_of_job || b_.job_kind == 2 || (pause_on_ && b_.job_kind == 1)) return Pause::Go;
    return pause();
}

LayoutHost::Pause PropPrint::pause() {
    if (!pause_on_) return Pause::Go;
    con_.locate(25, 1);
    con_.set_colors(30, 0);
    con_.write("PAUSE ");
    set_normal_colors(con_);
    for (;;) {
        const std::string k = con_.wait_key();
        if (k == "\r") return Pause::Go;
        if (is_end_key(k)) {
            end_taken_ = true;
            out_.stop_mark();
            layout_.widow_state = 0;
            return Pause::Stopped;
        }
    }
}

void PropPrint::page_selection() {
    // Only a printing run leaves pages out; the pagination pass sees every page.
    if (b_.job_kind != 0) return;
    const int page = b_.page_counter;
    if (b_.pages_only != 0) {
        const bool in_range = page == b_.page_from || (page >= b_.page_from && b_.page_range_flag != 0) ||
                              (page >= b_.page_from && page <= b_.page_to);
        if (!in_range) {
            b_.job_kind = 1;
            return;
        }
        // Pages inside the range still go through the odd or even choice.
    }
    const bool odd = page % 2 != 0;
    if ((odd && page_choice_ == 'E') || (!odd && page_choice_ == 'O')) b_.job_kind = 1;
}

void PropPrint::status_line() {
    if (b_.job_kind == 2) return;
    write_job_status(con_, b_, b_.page_counter, pause_on_ ? PauseShown::On : PauseShown::Off);
    if (b_.pages_only != 0) {
        con_.write("\xDB Page(s):");
        con_.write_number(b_.page_from);
        if (b_.page_range_flag != 0) {
            con_.write("- ALL");
        } else {
            con_.write("-");
            con_.write_number(b_.page_to);
        }
    }
    set_normal_colors(con_);
}

void PropPrint::wheel_exchange() {
    con_.locate(25, 1);
    con_.set_colors(20, 0);
    con_.write(flavour_.texts().wheel_prompt);
    while (con_.wait_key() != "\r") {
    }
    status_line();
}

// The editor's cursor line moves with the lines the job added or removed,
// and stays inside the document.
void PropPrint::fix_up() {
    b_.request_code = to_editor::done;
    b_.current_line = wrap16(b_.last_line + b_.current_line - saved_last_line_);
    b_.cursor_row = wrap16(saved_cursor_row_);
    b_.pages_only = 0;
    b_.link_mode = 0;
    b_.job_kind = 0;
    if (b_.current_line < 22) {
        b_.current_line = 0;
        b_.cursor_row = 1;
    } else if (b_.current_line >= b_.last_line) {
        b_.current_line = wrap16(b_.last_line - 1);
    }
    if (b_.current_line - b_.cursor_row < 0) {
        b_.cursor_row = 1;
        b_.current_line = 0;
    }
}

void PropPrint::hand_back() {
    fix_up();
    // The job's printout ends here: a printer command that failed, or a
    // device that does not take the last bytes, is a failure of this job.
    m_.printer->finish();
    hand_off(m_, editor);
}

void PropPrint::error_trap(int number) {
    set_normal_colors(con_);
    (void)trapped([&] { flavour_.close_files_in_trap(m_.files); });
    b_.error_number = wrap16(number);
    // A mail merge leaves substitutions in the document: the user's comes back.
    if (user_document_)
        give_back_user_document();
    else if (b_.reload_flag != 0)
        (void)trapped([&] { load_document(m_); });
    b_.reload_flag = 0;
    fix_up();
    b_.link_index = 0;
    b_.page_range_flag = 0;
    hand_off_from_trap(m_, recovery);
}

}  // namespace tv::print

namespace tv {

void run_print_formatter(Machine& m, PrintFlavour& flavour) {
    print::PropPrint p(m, flavour);
    p.run();
}

void run_propprint(Machine& m) {
    PrintFlavour proportional;
    run_print_formatter(m, proportional);
}

}  // namespace tv
