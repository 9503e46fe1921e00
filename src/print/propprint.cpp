#include "print/propprint.hpp"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

#include "print/line_output.hpp"
#include "print/page_layout.hpp"
#include "print/page_markers.hpp"
#include "print/page_parts.hpp"
#include "print/printer_port.hpp"
#include "print/word_count.hpp"
#include "shared/decimal.hpp"
#include "shared/dir_browser.hpp"
#include "shared/document_file.hpp"
#include "shared/field_entry.hpp"
#include "shared/keys.hpp"

namespace tv {
namespace {

constexpr std::string_view editor = "TORVALE.EXE";
constexpr std::string_view recovery = "TORVALEX.EXE";
constexpr std::string_view index_scanner = "TORVALEI.EXE";
constexpr int max_list = 20;

bool is_end_key(const std::string& k) { return key::is_scan(k, key::end_scan); }

// Moves on to the next print zone (zones of 14 columns) as a list of items
// on a prompt row does.
void next_print_zone(Console& con) {
    const int col = con.cursor_column();
    const int target = ((col - 1) / 14 + 1) * 14 + 1;
    if (target <= 80) con.tab_to(target);
}

// A typed answer without the blanks that fill the rest of its field.
Text trim_blanks(Text t) {
    while (!t.empty() && t.back() == ' ') t.pop_back();
    return t;
}

Text cut_or_fill(const Text& t, std::size_t n) {
    Text out = t.substr(0, n);
    out.resize(n, ' ');
    return out;
}

class PropPrint : public LayoutHost {
public:
    PropPrint(Machine& m, PrintFlavour& flavour)
        : m_(m), b_(m.block), con_(m.console), flavour_(flavour), port_(m),
          out_holder_(flavour.make_output(m.block, port_, [this] { wheel_exchange(); })), out_(*out_holder_),
          parts_holder_(flavour.make_parts(m.block, m.files, out_, *this)), parts_(*parts_holder_),
          engine_(m.block, layout_, tables_, out_, *this, parts_) {
        if (LayoutVariant* v = flavour.layout_variant()) engine_.set_variant(*v);
    }

    void run();

    // What the page layout engine asks of the print run.
    Pause pause_between_pages(int line_pointer) override;
    void page_selection() override;
    void status_line() override;
    bool end_key_pressed() override { return is_end_key(con_.read_key()); }
    void take_end_key() override { end_taken_ = true; }
    bool end_key_taken() const override { return end_taken_; }
    void wheel_exchange() override;

private:
    // Where the file list dialogue goes next.
    enum class Menu { Link, FileList, Proceed, Abort };

    [[noreturn]] void start();
    [[noreturn]] void linked_entry();
    Menu link_menu();
    Menu file_list_menu();
    Menu file_list_choice(const std::string& key);
    Menu enter_filespec();
    Menu browse(const std::string& drive);
    void edit_entry();
    void show_list(bool title);
    bool add_to_list(const Text& name);
    Menu back_to_menu() const { return list_count_ == 0 ? Menu::Link : Menu::FileList; }
    Menu proceed();
    [[noreturn]] void go();
    [[noreturn]] void count_words();
    void count_document();
    void load_file(const Text& name);
    void load_for_count(const Text& name) { load_file(name); }
    [[noreturn]] void abort_job();
    bool is_job(std::string_view name) const { return b_.operation_label == name; }
    [[noreturn]] void dispatch();
    [[noreturn]] void copies_dialogue_and_print();
    void print_options();
    void one_run();
    [[noreturn]] void print_linked_files();
    [[noreturn]] void next_file();
    [[noreturn]] void finish_linked();
    Pause pause();
    void load_page_texts() { parts_.load_page_texts(b_, tables_); }
    // After every run of a document: files 2 and 3 closed, no footnotes.
    void end_of_run() {
        m_.files.close(2);
        m_.files.close(3);
        parts_.clear_footnotes(layout_);
    }
    void fix_up();
    [[noreturn]] void hand_back();
    [[noreturn]] void error_trap(int number);

    Machine& m_;
    SharedBlock& b_;
    Console& con_;
    PrintFlavour& flavour_;
    MachinePrinterPort port_;
    std::unique_ptr<PrinterLineOutput> out_holder_;
    PrinterLineOutput& out_;
    LayoutState layout_;
    PageTables tables_;
    std::unique_ptr<PrintPageParts> parts_holder_;
    PrintPageParts& parts_;
    PageLayout engine_;

    int saved_last_line_ = 0;
    int saved_cursor_row_ = 0;
    int copies_ = 0;
    int copy_number_ = 1;
    bool pause_on_ = false;
    char page_choice_ = 'A';
    bool end_taken_ = false;  // the last key read while printing was End

    int list_count_ = 0;      // files in the link list
    int first_page_ = 0;      // the first page number the user gave
    double word_count_ = 0;
};

void PropPrint::run() {
    saved_last_line_ = b_.last_line;
    saved_cursor_row_ = b_.cursor_row;
    // The standard error trap: every run-time failure from here on ends at
    // the error-recovery screen. Hand-offs pass through it.
    try {
        start();
    } catch (const std::exception& e) {
        note_job_failure(m_, e);
        error_trap(error_number_of(e));
    }
}

void PropPrint::start() {
    // A printer that is off or not ready fails here, before anything is asked.
    const bool list_job = b_.file_name == "INDEX" || b_.file_name == "TABLE" || b_.file_name == "COUNT";
    if (b_.request_code != 2 && b_.request_code != 9 && !list_job) port_.send(std::string_view("\0", 1));
    copy_number_ = 1;
    m_.printer->set_width(255);  // printer lines are never broken
    if (b_.request_code == 0) linked_entry();
    dispatch();
}

void PropPrint::dispatch() {
    for (;;) {
        if (b_.job_kind == 0) load_page_texts();
        switch (b_.request_code) {
        case 1:
            copies_dialogue_and_print();
        case 2:
            // One run without questions; with `job_kind` 2 the pagination pass.
            remove_page_markers(b_);
            one_run();
            hand_back();
        case 9:
            remove_page_markers(b_);
            hand_back();
        case 3:
            // Mail merge is not offered yet: the editor gets the document back untouched.
            hand_back();
        case 5:
            next_file();
        default:
            print_linked_files();
        }
    }
}

void PropPrint::copies_dialogue_and_print() {
    for (;;) {
        show_prompt(con_, b_, "NUMBER of COPIES: ");
        const double entered = enter_field(m_, 3, field_variants::propprint());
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

// The document in memory, then the following files of a linked print.
void PropPrint::print_linked_files() {
    for (;;) {
        load_page_texts();
        engine_.run_document();
        end_of_run();
        if (end_taken_ || b_.link_index > 18 || b_.link_index == b_.link_last) finish_linked();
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
            show_list(false);
            return Menu::Proceed;
        }
        if (k == "4") return Menu::Abort;
    }
}

// The file list menu. Its own trap brings any failure (a drive that is not
// ready, a bad specification) back to this menu without a message.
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
        show_list(false);
        return Menu::Proceed;
    case '4': return browse("A:");
    case '5': return browse(b_.drive_flag.empty() ? "C:" : "B:");
    default: return Menu::Abort;
    }
}

// "<1> ENTER FILESPEC": a name typed below the list joins it at the end.
PropPrint::Menu PropPrint::enter_filespec() {
    if (list_count_ >= max_list) return Menu::Proceed;
    show_list(true);
    set_normal_colors(con_);
    con_.write("FILESPEC:");
    b_.function_code = 1;
    enter_field(m_, 25, field_variants::propprint());
    b_.function_code = 0;
    const Text name = trim_blanks(b_.file_name);
    if (name.empty()) {
        show_list(false);
        return back_to_menu();
    }
    add_to_list(name);
    show_list(false);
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
        const Text name = trim_blanks(b_.file_name);
        if (name.empty()) {
            empty_name = true;
            return AfterEnter::Leave;
        }
        if (!add_to_list(name)) return AfterEnter::Leave;
        con_.beep();
        return list_count_ >= max_list ? AfterEnter::Leave : AfterEnter::KeepBrowsing;
    });
    show_list(false);
    return empty_name ? back_to_menu() : Menu::FileList;
}

// "<2> EDIT": a new name for one entry of the list; an empty one removes it.
void PropPrint::edit_entry() {
    show_list(false);
    show_prompt(con_, b_, "EDIT FILE NUMBER:");
    const int n = whole_number(enter_field(m_, 2, field_variants::propprint()));
    if (n < 1 || n > list_count_) return;
    show_prompt(con_, b_, "NEW FILESPEC:");
    b_.function_code = 1;
    b_.file_name = b_.link_files[static_cast<std::size_t>(n - 1)];
    edit_field(m_, 25, field_variants::propprint());
    const Text name = trim_blanks(b_.file_name);
    if (name.empty()) {
        for (int k = n - 1; k + 1 < max_list; ++k)
            b_.link_files[static_cast<std::size_t>(k)] = b_.link_files[static_cast<std::size_t>(k + 1)];
        b_.link_files[max_list - 1].clear();
        --list_count_;
        b_.link_last = static_cast<int16_t>(b_.link_last - 1);
    } else {
        b_.link_files[static_cast<std::size_t>(n - 1)] = name;
    }
    show_list(false);
    b_.function_code = 0;
}

// The list from row 1: "1.NAME ", one file a row; the rows of a longer list
// shown before are cleared. The title form names the job on row 25 first.
void PropPrint::show_list(bool title) {
    if (title) {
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
                show_list(false);
                return back_to_menu();
            }
        }
    }
    if (b_.pages_only != 0) {
        show_prompt(con_, b_, "Print Page Number(s):");
        b_.function_code = 1;
        const double from = enter_field(m_, 9, field_variants::propprint());
        b_.function_code = 0;
        const Text range = trim_blanks(b_.file_name);
        b_.page_range_flag = !range.empty() && range.back() == 'A' ? 1 : 0;
        b_.page_from = whole_number(from);
        const auto dash = range.find('-');
        b_.page_to = dash == Text::npos ? b_.page_from : whole_number(read_decimal(std::string_view(range).substr(dash + 1)));
    }
    if (list_count_ > 1) {
        show_prompt(con_, b_, "Enter FIRST Page No. of FIRST File:");
        first_page_ = whole_number(enter_field(m_, 4, field_variants::propprint()));
        b_.page_counter = static_cast<int16_t>(first_page_);
    } else {
        show_prompt(con_, b_, "Enter FIRST Page No. of THIS File:");
        b_.file_name = std::to_string(b_.first_page_number);
        first_page_ = whole_number(edit_field(m_, 4, field_variants::propprint()));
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
            show_list(false);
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
    b_.request_code = b_.doc_name == b_.link_files[0] ? 6 : 5;
    dispatch();
}

// "COUNT": the words of every listed file, the total running on.
void PropPrint::count_words() {
    b_.cursor_row = 1;
    b_.current_line = 0;
    if (b_.doc_name != b_.link_files[0]) load_for_count(b_.link_files[0]);
    count_document();
    while (b_.link_index <= 18) {
        b_.link_index = wrap16(b_.link_index + 1);
        const Text& next = b_.link_files[static_cast<std::size_t>(b_.link_index)];
        if (next.empty() || next == b_.blank_string) break;
        load_for_count(next);
        count_document();
    }
    con_.beep();
    b_.link_index = 0;
    (void)con_.wait_key();
    b_.request_code = 2;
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
    con_.locate(25, 1);
    set_prompt_colors(con_, b_);
    con_.write(b_.operation_label + ":" + cut_or_fill(b_.source_name, 25) + " \xDB Page:");
    con_.write_picture(b_.page_counter, 4);
    con_.write(" \xDB Pause:");
    con_.write(pause_on_ ? " ON  " : " OFF ");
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
    b_.request_code = 2;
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
    hand_off(m_, editor);
}

void PropPrint::error_trap(int number) {
    set_normal_colors(con_);
    (void)trapped([&] { flavour_.close_files_in_trap(m_.files); });
    b_.error_number = wrap16(number);
    // A mail merge leaves substitutions in the document: the stored one is loaded again.
    if (b_.reload_flag != 0) (void)trapped([&] { load_document(m_); });
    fix_up();
    b_.link_index = 0;
    b_.page_range_flag = 0;
    hand_off_from_trap(m_, recovery);
}

}  // namespace

void run_print_formatter(Machine& m, PrintFlavour& flavour) {
    PropPrint p(m, flavour);
    p.run();
}

void run_propprint(Machine& m) {
    PrintFlavour proportional;
    run_print_formatter(m, proportional);
}

}  // namespace tv
