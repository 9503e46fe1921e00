/*
 * Lists the files matching the block's file name and lets the user move a bar over them and press
 * Enter on one. The screen itself is the list: names are read back from its cells, so whatever is
 * drawn over them is what the bar finds. A move repaints the old cell, corrects the new position
 * and highlights it, which also rebuilds the name that Enter stores in the block before calling
 * on_enter.
 */
#include "shared/dir_browser.hpp"

#include "shared/dir_listing.hpp"
#include "shared/base/keys.hpp"

namespace tv {
namespace {

constexpr int cell_width = 12, column_step = 18, last_column = 55, last_browsable_row = 22;

class Browser {
public:
    Browser(Machine& m, const BrowserCaller& caller, const BrowserEnter& on_enter)
        : m_(m), c_(m.console), caller_(caller), on_enter_(on_enter), filespec_(m.block.file_name) {}

    BrowseResult run() {
        // The listing, from the top of a cleared screen.
        c_.locate(1, 1);
        c_.clear();
        set_prompt_colors(c_, m_.block);
        c_.locate(25, 1);
        c_.write("DIR " + filespec_ + m_.block.blank_string);
        c_.locate(1, 1);
        set_normal_colors(c_);
        write_directory_listing(c_, list_directory(m_.files.drives(), filespec_));
        if (filespec_.find('\\') != std::string::npos) return {BrowseEnd::PathListed, {}};

        show_prompt(c_, m_.block, "<ENTER>= " + caller_.action + filespec_);
        c_.locate(25, 45);
        c_.write("<HOME>= EXIT");
        find_name_rows();
        row_ = first_row_;
        column_ = 1;
        highlight();
        for (;;) {
            set_normal_colors(c_);
            const std::string key = c_.wait_key();
            // With this timing on_enter_ runs while the bar is still drawn; otherwise Enter waits
            // until the cell has been repainted below.
            if (key == "\r" && caller_.enter_timing == EnterTiming::BeforeHighlightRemoved) {
                if (enter() == AfterEnter::Leave) return {BrowseEnd::Entered, cell_};
                continue;
            }
            set_normal_colors(c_);
            put_cell();  // the highlight is removed
            if (key::is_scan(key, key::home_scan)) return {BrowseEnd::Home, {}};
            if (key == "\r") {
                if (enter() == AfterEnter::Leave) return {BrowseEnd::Entered, cell_};
                continue;
            }
            const int moves[][3] = {{key::up_scan, -1, 0}, {key::down_scan, 1, 0}, {key::right_scan, 0, column_step},
                                    {key::left_scan, 0, -column_step}};
            bool moved = false;
            for (const auto& mv : moves)
                if (key::is_scan(key, mv[0])) {
                    moved = true;
                    if (last_row_ >= first_row_) {  // with no names the bar stays where it is
                        row_ += mv[1];
                        column_ += mv[2];
                        normalise();
                    }
                }
            if (moved) {
                // Takes up the new cell and its name; the other branch leaves both as they were,
                // so a later Enter still picks the same file.
                highlight();
            } else {
                set_prompt_colors(c_, m_.block);
                put_cell();
            }
        }
    }

private:
    std::string read_cell(int row, int column) {
        std::string s;
        for (int k = 0; k < cell_width; ++k) s += static_cast<char>(c_.cell_char(row, column + k));
        return s;
    }

    // Writes the cell under the bar again in the colours in force.
    void put_cell() {
        c_.locate(row_, column_);
        c_.write(cell_);
    }

    // The names end above the first row that is blank, holds " By" or is row 23. With a backslash
    // in row 1 and " By" in row 6 they are rows 2 to 5; with no names, last_row_ is first_row_ -
    // 1.
    void find_name_rows() {
        first_row_ = read_cell(1, 1).find('\\') != std::string::npos ? 2 : 1;
        int r = first_row_;
        for (;; ++r) {
            const std::string cell = read_cell(r, 1);
            if (cell.find(" By") != std::string::npos || cell == std::string(cell_width, ' ') || r == last_browsable_row + 1) break;
        }
        last_row_ = r - 1;
    }

    // Right from column 55 gives 73, which becomes column 1 one row down; left from 1 gives -17,
    // which becomes 55 one row up. Such a step can push the row out of range, hence the loop: with
    // a single row, down from column 55 ends at column 19.
    void normalise() {
        for (;;) {
            if (row_ < first_row_) {
                row_ = first_row_;
                column_ = 1;
            } else if (row_ > last_row_) {
                row_ = first_row_;
                column_ += column_step;
            }
            if (column_ < 1) {
                column_ = last_column;
                --row_;
                continue;
            }
            if (column_ > last_column + 2) {
                column_ = 1;
                ++row_;
                continue;
            }
            return;
        }
    }

    void highlight() {
        cell_ = read_cell(row_, column_);
        c_.set_colors(0, 7);
        put_cell();
        set_normal_colors(c_);
        name_ = built_file_name(cell_, filespec_, m_.block);
        set_prompt_colors(c_, m_.block);
        c_.locate(25, caller_.name_column);
        std::string shown = name_;
        // The padding wipes what is left of a longer name shown before.
        shown.resize(static_cast<std::size_t>(caller_.name_width), ' ');
        c_.write(shown);
        set_normal_colors(c_);
    }

    AfterEnter enter() {
        m_.block.file_name = name_;
        return on_enter_(m_, cell_);
    }

    Machine& m_;
    Console& c_;
    const BrowserCaller& caller_;
    const BrowserEnter& on_enter_;
    // A copy, because enter() overwrites the block's file name while later names still take their
    // drive from this one.
    const std::string filespec_;
    int first_row_ = 1, last_row_ = 0;
    int row_ = 1, column_ = 1;
    std::string cell_, name_;
};

}  // namespace

namespace browser_callers {
// 18 is one past the 17 characters of "<ENTER>= CONVERT ", as 15 is for "<ENTER>= LINK ", so a new
// action text needs a new column.
BrowserCaller filewindow() { return {"CONVERT ", 18, 15, EnterTiming::AfterHighlightRemoved}; }
BrowserCaller print_formatter() { return {"LINK ", 15, 16, EnterTiming::BeforeHighlightRemoved}; }
}  // namespace browser_callers

// Cell "LETTER  .DOC" with filespec "B:*.DOC" gives "B:LETTER.DOC"; a cell without a dot gets no
// extension.
std::string built_file_name(const std::string& cell, const std::string& filespec, const SharedBlock& b) {
    const char blank = b.blank_string.empty() ? ' ' : b.blank_string[0];
    std::string name = cell.substr(0, 8);
    while (!name.empty() && name.back() == blank) name.pop_back();
    const std::string ext = cell.find('.') != std::string::npos && cell.size() >= 4 ? cell.substr(cell.size() - 4) : "";
    const std::string first2 = filespec.substr(0, 2);
    const std::string drive = first2.find(':') != std::string::npos ? first2 : "";
    return drive + name + ext;
}

BrowseResult browse_directory(Machine& m, const BrowserCaller& caller, const BrowserEnter& on_enter) {
    Browser browser(m, caller, on_enter);
    return browser.run();
}

}  // namespace tv
