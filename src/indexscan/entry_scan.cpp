#include "indexscan/entry_scan.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <string>

#include "shared/block/text_limit.hpp"
#include "shared/block/width_free.hpp"
#include "shared/base/chars.hpp"
#include "shared/base/text.hpp"

namespace tv {
namespace {

using chars::paragraph_mark;
constexpr char toc_mark = chars::wheel_mark;
constexpr char key_text_end = chars::end_of_line_mark;


// The last page of a page item ("12" or "7-9"); 0 when it is not a number.
int last_page_of(std::string_view item) {
    const auto dash = item.rfind('-');
    if (dash != std::string_view::npos && dash > 0) item = item.substr(dash + 1);
    if (item.empty() || item.size() > 5) return 0;
    int page = 0;
    for (const char c : item) {
        if (c < '0' || c > '9') return 0;
        page = page * 10 + (c - '0');
    }
    return page;
}

void set_entry_attrs(SharedBlock& b, int first, int last) {
    for (int i = first; i <= last; ++i) {
        b.attr(i, 0) = 1;
        b.attr(i, 1) = 255;
    }
}

void clear_attrs(SharedBlock& b, int from) {
    for (int i = std::max(from, 0); i < doc_line_count; ++i)
        for (int j = 0; j < 3; ++j) b.attr(i, j) = 0;
}

// Adds one to the `count` digits that end `entry` `end_at` bytes before its
// end, in place; false (nothing changed) when they are all nines and the
// number would need one digit more.
bool add_one_in_place(Text& entry, std::size_t count, std::size_t end_at) {
    char* last = entry.data() + entry.size() - end_at - 1;
    for (std::size_t i = 0; i < count; ++i)
        if (last[-static_cast<std::ptrdiff_t>(i)] != '9') {
            ++last[-static_cast<std::ptrdiff_t>(i)];
            std::fill(last - i + 1, last + 1, '0');
            return true;
        }
    return false;
}

// Error 14 for an entry that `size` bytes would take past the longest
// text (kept out of the way of the page recording it stops).
[[gnu::cold, gnu::noinline]] void entry_too_long(const Text& entry, std::size_t size) {
    check_text_length(size, "the index entry " + entry.substr(0, 40));
}

}  // namespace

void record_page(Text& entry, int page) {
    const auto marker = entry.find(running_marker);
    const std::size_t list_at = marker == std::string::npos ? entry.size() : marker + running_marker.size();
    std::array<char, 12> buffer{};
    buffer[0] = '-';
    const auto written = std::to_chars(buffer.data() + 1, buffer.data() + buffer.size(), page).ptr;
    const std::string_view dashed(buffer.data(), static_cast<std::size_t>(written - buffer.data()));
    const std::string_view digits = dashed.substr(1);
    // An entry never passes the longest text: one page more than it holds is
    // error 14, and the entry stays as it was.
    if (entry.size() + digits.size() + 2 > max_text_length)
        entry_too_long(entry, entry.size() + digits.size() + 2);
    std::string_view list = std::string_view(entry).substr(list_at);
    if (list.size() >= 2 && list.substr(list.size() - 2) == ",|") {
        const std::string_view body = list.substr(0, list.size() - 2);
        const auto prev = body.rfind(",|");
        const std::size_t item_at = prev == std::string_view::npos ? 0 : prev + 2;
        const std::string_view item = body.substr(item_at);
        const int last = last_page_of(item);
        if (last != 0 && last == page - 1) {
            // The page continues the run of the last item.
            const std::size_t item_begin = list_at + item_at;
            const auto dash = item.rfind('-');
            if (dash != std::string_view::npos && dash > 0)
                entry.replace(item_begin + dash + 1, item.size() - dash - 1, digits);
            else
                entry.insert(item_begin + item.size(), dashed);
            return;
        }
    }
    entry += digits;
    entry += ",|";
}

void PageRecorder::record(Text& entry, int page) {
    std::array<char, 16> buffer;
    buffer[0] = '-';
    char* end = std::to_chars(buffer.data() + 1, buffer.data() + buffer.size() - 2, page).ptr;
    *end++ = ',';
    *end++ = '|';
    record(entry, page, std::string_view(buffer.data(), static_cast<std::size_t>(end - buffer.data())));
}

void PageRecorder::record(Text& entry, int page, std::string_view piece) {
    // Pages that start no run or that record_page reads its own way (0,
    // negative, more than five digits) take the full rule; so does an entry
    // whose last item the recorder has not seen written.
    const bool plain = page > 0 && page <= 99999;
    const std::size_t size = entry.size();
    const std::size_t digits = piece.size() - 3;
    if (known_ && plain && last_ > 0 && size >= 2 + last_digits_ && entry[size - 2] == ',' && entry[size - 1] == '|') {
        if (size + digits + 2 > max_text_length) entry_too_long(entry, size + digits + 2);
        const bool next = last_ == page - 1;
        // "3-7,|" becomes "3-8,|" where the page needs no digit more: the
        // digits are counted up where they stand.
        if (next && range_ && add_one_in_place(entry, last_digits_, 2)) {
            last_ = page;
            return;
        }
        // The part of the list kept, and what follows it: "-" where a single
        // page becomes a range ("7,|" becomes "7-8,|"), the digits, the item
        // end.
        std::size_t keep = size;
        std::string_view add = piece.substr(1);
        if (next && range_) {
            keep -= 2 + last_digits_;  // "3-9,|" becomes "3-10,|"
        } else if (next) {
            keep -= 2;
            add = piece;
            range_ = true;
        } else {
            range_ = false;
        }
        // What is replaced is never longer than what replaces it: it is
        // written over where it stands, the rest appended.
        const std::size_t over = size - keep;
        std::memcpy(entry.data() + keep, add.data(), over);
        entry.append(add.data() + over, add.size() - over);
        last_ = page;
        last_digits_ = digits;
        return;
    }
    record_by_rule(entry, page, digits);
}

void PageRecorder::record_by_rule(Text& entry, int page, std::size_t digits) {
    const bool plain = page > 0 && page <= 99999;
    record_page(entry, page);
    last_ = page;
    last_digits_ = digits;
    // Whether the item just written (the last of the list after the first
    // marker) is a range: a dash inside it.
    const auto marker = entry.find(running_marker);
    known_ = plain && marker != std::string::npos;
    if (!known_) return;
    const std::string_view list = std::string_view(entry).substr(marker + running_marker.size());
    const std::string_view body = list.substr(0, list.size() - 2);
    const auto item_at = body.rfind(",|");
    const std::string_view item = body.substr(item_at == std::string_view::npos ? 0 : item_at + 2);
    const auto dash = item.rfind('-');
    range_ = dash != std::string_view::npos && dash > 0;
}

int load_key_list(SharedBlock& b, Files& files) {
    files.open(1, index_list_name, FileMode::Input);
    int n = 0;
    while (n < max_entries && !files.at_end(1)) {
        std::string line = files.read_line(1);
        const auto cut = line.find(key_text_end);
        if (cut != std::string::npos) line.resize(cut);
        // (The message is made only for a line that is too long.)
        if (line.size() > max_text_length) check_text_length(line.size(), "line " + std::to_string(n + 1) + " of " + std::string(index_list_name));
        b.doc_lines[static_cast<std::size_t>(++n)] = std::move(line);
    }
    files.close(1);
    b.entry_count = static_cast<int16_t>(n);
    if (n > 0) {
        set_entry_attrs(b, 1, n);
        clear_attrs(b, n + 1);
    }
    return n;
}

std::optional<std::string> IndexCheck::key_of(const SharedBlock& b, const Text& key_line) {
    if (key_line.starts_with("/*")) return std::nullopt;
    std::string_view key = std::string_view(key_line).substr(0, key_line.find(running_marker));
    if (!b.blank_string.empty())
        while (key.starts_with(b.blank_string)) key.remove_prefix(b.blank_string.size());
    return std::string(key);
}

IndexCheck::IndexCheck(SharedBlock& b, KeyMatcher::Table table) : b_(b), found_(max_entries + 1, 0), pages_(max_entries + 1) {
    const int n = std::clamp<int>(b.entry_count, 0, max_entries);
    std::vector<std::optional<std::string>> keys(static_cast<std::size_t>(n) + 1);
    for (int k = 1; k <= n; ++k) {
        Text& line = b.doc_lines[static_cast<std::size_t>(k)];
        if (!line.empty() && line.back() == paragraph_mark) line.pop_back();
        if (line.find(running_marker) == std::string::npos) {
            if (line.size() + running_marker.size() > max_text_length)
                check_text_length(line.size() + running_marker.size(), "the index key " + line.substr(0, 40));
            line += running_marker;
        }
        keys[static_cast<std::size_t>(k)] = key_of(b, line);
    }
    matcher_ = std::make_unique<KeyMatcher>(keys, table);
}

void IndexCheck::examine(std::string_view line) {
    if (line.empty() || line == "\x14") return;
    if (b_.page_counter > b_.entry_page) {
        // A new page: every key may be recorded again.
        std::fill(found_.begin(), found_.end(), 0);
        matcher_->take_back_all();
        b_.entry_page = b_.page_counter;
    }
    if (digits_page_ != b_.page_counter || digits_size_ == 0) {
        digits_page_ = b_.page_counter;
        digits_[0] = '-';
        char* end = std::to_chars(digits_.data() + 1, digits_.data() + digits_.size() - 2, digits_page_).ptr;
        *end++ = ',';
        *end++ = '|';
        digits_size_ = static_cast<std::size_t>(end - digits_.data());
    }
    const std::string_view page_text(digits_.data(), digits_size_);
    matcher_->for_each_key_in(line, [&](int k) {
        if (found_[static_cast<std::size_t>(k)] != 0) return;
        found_[static_cast<std::size_t>(k)] = 1;
        matcher_->set_aside(k);
        pages_[static_cast<std::size_t>(k)].record(b_.doc_lines[static_cast<std::size_t>(k)], b_.page_counter, page_text);
    });
}

void table_check(SharedBlock& b, std::string_view line) {
    if (!line.starts_with("/.")) return;
    if (b.entry_count < 1 || b.entry_count > max_entries) return;
    const auto mark = line.find(toc_mark);
    if (mark == std::string_view::npos) return;
    const int k = b.entry_count;
    Text entry = std::string(line.substr(0, mark)) + std::string(finished_marker) + std::to_string(b.page_counter) + ",";
    check_text_length(entry.size(), "the table entry " + entry.substr(0, 40));
    b.attr(k, 2) = static_cast<int16_t>(width_free_count(b, entry));
    b.doc_lines[static_cast<std::size_t>(k)] = std::move(entry);
    b.entry_count = static_cast<int16_t>(k + 1);
}

void finish_index_entries(SharedBlock& b) {
    const int n = std::min<int>(b.entry_count, max_entries);
    for (int k = 1; k <= n; ++k) {
        Text& line = b.doc_lines[static_cast<std::size_t>(k)];
        // The search resumes after the replaced pair; otherwise "][[" would become "]][" and its
        // new "][" would match again.
        for (auto at = line.find(running_marker); at != std::string::npos; at = line.find(running_marker, at + 2))
            line.replace(at, 2, finished_marker);
    }
}

void write_table_file(const SharedBlock& b, Files& files) {
    files.open(3, table_file_name, FileMode::Output);
    const int n = std::min<int>(b.entry_count, max_entries);
    for (int k = 1; k <= n; ++k) {
        std::string_view line = b.doc_lines[static_cast<std::size_t>(k)];
        const auto sep = line.find(finished_marker);
        // An empty blank would be found right behind the marker and cut off the page number.
        if (sep != std::string_view::npos && !b.blank_string.empty()) {
            const auto blank = line.find(b.blank_string, sep + finished_marker.size());
            if (blank != std::string_view::npos) line = line.substr(0, blank);
        }
        files.write_line(3, line);
    }
    files.close(3);
}

void reset_entry_document_settings(SharedBlock& b) {
    b.left_margin = 1;
    b.line_spacing = 1;
    b.spacing_extra = 0;
    b.first_page_number = 0;
    b.lines_per_page = 54;
    b.line_length = 255;
    b.top_margin = 1;
    b.print_type = 0;
    b.page_length = 66;
    b.active_left_margin = 1;
    b.alternate_left_margin = 1;
    b.active_line_length = 255;
    b.alternate_line_length = 255;
}

}  // namespace tv
