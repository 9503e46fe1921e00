// The print formatter's run, shared by its files: propprint.cpp (the
// dialogue, one run of the document, the pauses and the trap),
// linked_print.cpp (linked printing and the jobs on a list of files) and
// merge_run.cpp (mail merge). Private to those files.
#pragma once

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

#include "print/propprint.hpp"

namespace tv::print {

// The programs the run hands control to, and the most files a list holds.
inline constexpr std::string_view editor = "TORVALE.EXE";
inline constexpr std::string_view recovery = "TORVALEX.EXE";
inline constexpr std::string_view index_scanner = "TORVALEI.EXE";
inline constexpr int max_list = 20;

inline bool is_end_key(const std::string& k) { return key::is_scan(k, key::end_scan); }

// Moves on to the next print zone (zones of 14 columns) as a list of items
// on a prompt row does.
inline void next_print_zone(Console& con) {
    const int col = con.cursor_column();
    const int target = ((col - 1) / 14 + 1) * 14 + 1;
    if (target <= 80) con.tab_to(target);
}

// The console's plain line input: typed characters echo at the cursor,
// Backspace takes the last one back, Enter ends the line.
Text read_plain_line(Console& con);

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
    enum class ListTitle { Without, With };
    void show_list(ListTitle title);
    bool add_to_list(const Text& name);
    Menu back_to_menu() const { return list_count_ == 0 ? Menu::Link : Menu::FileList; }
    Menu proceed();
    [[noreturn]] void go();
    [[noreturn]] void count_words();
    void count_document();
    void load_file(const Text& name);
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

}  // namespace tv::print
