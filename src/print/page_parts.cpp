#include "print/page_parts.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "print/page_texts.hpp"
#include "print/translate.hpp"
#include "shared/base/chars.hpp"

namespace tv {
namespace {

constexpr int footnote_file_number = 2;

}  // namespace

void PrintPageParts::load_page_texts(const SharedBlock& b, PageTables& tables) { tv::load_page_texts(b, tables); }
void PrintPageParts::header_command(const Text& line, PageTables& tables) { tv::header_command(b_, line, tables); }
void PrintPageParts::footer_command(const Text& line, PageTables& tables) { tv::footer_command(b_, line, tables); }

void PrintPageParts::print_page_line(PageLineKind kind, const Text& text, OutputMode mode) {
    const bool header = kind == PageLineKind::Header;
    const int column = b_.format_values[header ? 0 : 2];
    const int length = b_.format_values[header ? 1 : 3];
    send_line(prepare_page_line(text, b_.page_counter, length, length), column, length, mode, Spread::Stretched);
}

// One header, footer or footnote line from `column`: in proportional output
// stretched to exactly `length` columns unless it is `natural` or already that
// wide; in fixed pitch placed at its column with blanks, as text lines are.
void PrintPageParts::send_line(const Text& text, int column, int length, OutputMode mode, Spread spread) {
    if (mode == OutputMode::Fixed || out_.fixed_pitch_only()) {
        PrintLine pl;
        pl.text = text;
        pl.start_column = column;
        pl.length = length;
        pl.justify = false;
        out_.text_line(OutputMode::Fixed, pl);
        return;
    }
    ProportionalOutput& p = out_.proportional();
    p.line_start(column, OutputMode::Proportional);
    if (text.empty()) return;
    const LineFacts facts{false, HalfUnits(0), column};
    if (spread == Spread::Natural || text_width(text) == column_width(length))
        p.unchanged_line(text, facts);
    else
        p.justified_line(text, length, facts);
}

void PrintPageParts::footnote_setup(LayoutState& s) {
    const auto declaration = find_footnote_declaration(b_);
    if (!declaration) {
        // A merge-linked file goes on with the footnotes of the file before it.
        if (!(b_.link_mode == 2 && b_.link_index != 0)) clear_footnotes(s);
        return;
    }
    clear_footnotes(s);
    files_.close(footnote_file_number);
    files_.open(footnote_file_number, declaration->file_name, FileMode::Input);
    std::vector<std::string> raw;
    while (!files_.at_end(footnote_file_number)) raw.push_back(files_.read_line(footnote_file_number));
    files_.close(footnote_file_number);

    file_ = parse_footnote_file(raw);
    if (file_.count == 0) return;  // the file says it has no footnotes
    std::vector<Text> texts;
    texts.reserve(file_.lines.size());
    for (const FootnoteLine& l : file_.lines) texts.push_back(l.text);
    counts_ = FootnoteCounts{};
    counts_.lengths = footnote_lengths(texts);
    lines_read_ = 1;
    active_ = true;
    wheel_state_ = declaration->wheel_exchange ? 1 : 0;
}

void PrintPageParts::clear_footnotes(LayoutState& s) {
    active_ = false;
    file_ = FootnoteFile{};
    counts_ = FootnoteCounts{};
    lines_read_ = 0;
    wheel_state_ = 0;
    s.footnote_reserve = 0;
}

void PrintPageParts::count_references(Text& line, LayoutState& s) {
    if (active_) tv::count_references(line, counts_, s.footnote_reserve);
}

// Before footnotes are printed: the footnote wheel in, where the footnotes
// ask for one and the text wheel is in.
void PrintPageParts::footnote_wheel_in() {
    if (printing() && wheel_state_ == 1) {
        wheel_state_ = 2;
        host_.wheel_exchange();
    }
}

int PrintPageParts::print_footnotes(int /*lines_left*/, LayoutState& s) {
    if (!active_) return 0;
    const int room = footnote_room_at_page_end(counts_, s.footnote_reserve, s.lines_at_line_start, b_.lines_per_page);
    if (room < 1) return 0;
    footnote_wheel_in();
    // The empty line above the footnotes.
    if (printing()) out_.line_end(s.mode());
    return 1 + footnote_lines(room, s.mode());
}

int PrintPageParts::print_footnote_page(LayoutState& s) {
    if (!active_) return 0;
    const int room = footnote_room_on_extra_page(s.footnote_reserve, b_.lines_per_page);
    if (room < 1) return 0;
    footnote_wheel_in();
    return footnote_lines(room, s.mode());
}

// Footnote lines in file order, up to `room` lines (the empty line between
// two footnotes included), as long as the file has lines and the next
// footnote has been referred to. Also on pages that are not printed, so
// that the file position follows the pages. Returns the lines used.
int PrintPageParts::footnote_lines(int room, OutputMode mode) {
    const std::size_t limit = std::min(static_cast<std::size_t>(file_.count), file_.lines.size());
    int used = 0;
    bool first = true;
    bool separated = false;
    while (used < room && lines_read_ < limit) {
        const FootnoteLine& line = file_.lines[lines_read_];
        const auto start = line.text.find(footnote_start);
        if (start != Text::npos) {
            if (footnote_number(line.text, start) > counts_.last_reference) break;
            if (!first && !separated) {
                if (printing()) out_.line_end(mode);
                ++used;
                separated = true;
                continue;
            }
            if (first && wheel_state_ != 0 && printing() && !out_.fixed_pitch_only()) {
                // The footnote wheel's own mark before its first footnote.
                const std::string code = translate(std::string(1, footnote_start), b_);
                if (code != std::string(1, footnote_start)) out_.send_raw(code);
            }
        }
        if (printing()) {
            Text text = line.text;
            const bool natural = text.empty() || text.find(chars::paragraph_mark) != Text::npos;
            std::replace(text.begin(), text.end(), chars::paragraph_mark, ' ');
            send_line(text, line.start_column, line.length, mode, natural ? Spread::Natural : Spread::Stretched);
            out_.line_end(mode);
        }
        ++used;
        ++lines_read_;
        first = false;
        separated = false;
    }
    return used;
}

void PrintPageParts::footnote_wheel_again() {
    if (wheel_state_ == 2 && printing()) {
        wheel_state_ = 1;
        host_.wheel_exchange();
    }
}

bool PrintPageParts::footnotes_left_over(const LayoutState& s) const {
    // Under a merge link only the last file of the list ends with footnote pages.
    const bool last_file = !(b_.link_mode == 2 && b_.link_index < b_.link_last);
    return active_ && s.footnote_reserve > 0 && last_file;
}

}  // namespace tv
