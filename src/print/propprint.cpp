#include "print/propprint.hpp"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "print/job_status.hpp"
#include "print/line_output.hpp"
#include "print/merge_engine.hpp"
#include "print/page_layout.hpp"
#include "print/page_markers.hpp"
#include "print/page_parts.hpp"
#include "print/printer_port.hpp"
#include "print/word_count.hpp"
#include "shared/base/decimal.hpp"
#include "shared/dir_browser.hpp"
#include "shared/document_file.hpp"
#include "shared/field_entry.hpp"
#include "shared/base/keys.hpp"
#include "shared/base/text.hpp"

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

    // Mail merge.
    [[noreturn]] void mail_merge();
    void own_variables();
    void restore_for_record();
    bool conditions_pass(const std::vector<Text>& fields);
    Text read_insert_file(const Text& name);
    bool pause_before_record();
    Text prompted_value(int line, std::size_t at, const Text& token);
    [[noreturn]] void end_merge();
    void give_back_user_document();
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

    // The mail merge: its pairs, its conditions, how each record gets a
    // fresh document, and the document the user had, kept whole so that it
    // comes back however the merge ends.
    Substitution substitution_{b_, [this](int line, std::size_t at, const Text& token) { return prompted_value(line, at, token); },
                               flavour_.merge_rules()};
    std::vector<Text> conditions_;
    int own_count_ = 0;  // the document's own variables found
    bool disk_mode_ = false;
    std::unique_ptr<SharedBlock> user_document_;

    int list_count_ = 0;      // files in the link list
    int first_page_ = 0;      // the first page number the user gave
    double word_count_ = 0;
};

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
            mail_merge();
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
            show_list(false);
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
    const Text name = trim_right(b_.file_name);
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
        const Text name = trim_right(b_.file_name);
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
        const Text range = trim_right(b_.file_name);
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

// The console's plain line input: typed characters echo at the cursor,
// Backspace takes the last one back, Enter ends the line.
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
        enter_field(m_, width, field_variants::propprint());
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
        if (!restore_master_copy(b_) || !make_master_copy(b_)) end_merge();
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
    enter_field(m_, 65, field_variants::propprint());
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
    b_.request_code = 2;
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
    write_job_status(con_, b_, b_.page_counter, pause_on_);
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
