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

PageRecorder::PageRecorder(std::size_t count) : held_(count) {}

void PageRecorder::grow_pieces() {
    pieces_.push_back(std::make_unique_for_overwrite<uint32_t[]>(piece_block));
    block_ = pieces_.back().get();
    piece_count_ = 0;
}

void PageRecorder::record_other(std::size_t k, Text& entry, int page) {
    const bool plain = page > 0 && page <= max_held_page;
    const std::size_t digits = plain ? page_digits(page) : 0;
    if (held_[k].held) {
        // Error 14 names the entry and leaves it whole, as it was; pages
        // record_page reads its own way (0, negative, more digits than a held
        // page has) take the rule on the whole text.
        const std::size_t size = held_[k].size;
        write_out();
        if (plain) entry_too_long(entry, size + digits + 2);
    }
    record_by_rule(k, entry, page, digits);
}

void PageRecorder::record_by_rule(std::size_t k, Text& entry, int page, std::size_t digits) {
    record_page(entry, page);
    // The last item is held back where record_page will read it as this
    // page when the next comes: the list (after the first marker) ends with
    // an item that is the page's digits alone, or a range whose part after
    // its last dash is; anything else ("x5,|", "05,|") stays with the rule.
    const auto marker = entry.find(running_marker);
    if (digits == 0 || marker == std::string::npos) return;
    const std::string_view list = std::string_view(entry).substr(marker + running_marker.size());
    if (list.size() < 2 + digits) return;
    const std::string_view body = list.substr(0, list.size() - 2);
    const auto item_at = body.rfind(",|");
    const std::string_view item = body.substr(item_at == std::string_view::npos ? 0 : item_at + 2);
    const auto dash = item.rfind('-');
    Held& h = held_[k];
    h.range = dash != std::string_view::npos && dash > 0;
    const std::string_view last = h.range ? item.substr(dash + 1) : item;
    if (last.size() != digits || last_page_of(last) != page) return;
    h.text = &entry;
    h.size = static_cast<uint32_t>(entry.size());
    entry.resize(entry.size() - digits - 2);
    h.last = static_cast<uint16_t>(page);
    h.last_digits = static_cast<uint8_t>(digits);
    h.held = true;
    if (first_page_ == 0) first_page_ = page;
}

namespace {

// A page's decimal digits with their count in the top byte.
uint64_t page_text_of(int page) {
    std::array<char, 8> text{};
    const char* end = std::to_chars(text.data(), text.data() + 5, page).ptr;
    text[7] = static_cast<char>(end - text.data());
    uint64_t word = 0;
    std::memcpy(&word, text.data(), sizeof word);
    return word;
}

// Writes a page's digits (`word`) and what follows them at `at`, which has
// room for eight bytes; returns the bytes written.
std::size_t put_piece(char* at, uint64_t word, bool dash) {
    std::memcpy(at, &word, sizeof word);
    const auto digits = static_cast<std::size_t>(word >> 56);
    at[digits] = dash ? '-' : ',';
    at[digits + 1] = '|';  // (written over by what follows a dash)
    return digits + (dash ? 1 : 2);
}

}  // namespace

void PageRecorder::write_out() {
    // Each held entry grows once to its whole length (and eight bytes of
    // room for the last piece's digits), then the pieces go in, in order.
    // The pages' digits come from a table of the pages from the first held
    // one to the last held (pages come in order within a job; one outside
    // is written without it).
    int last_page = 0;
    for (Held& h : held_)
        if (h.held) {
            const std::size_t written = h.text->size();
            h.text->resize(h.size + 8);
            h.at = h.text->data() + written;
            last_page = std::max<int>(last_page, h.last);
        }
    if (last_page == 0) return;
    for (int p = first_page_ + static_cast<int>(page_texts_.size()); p <= last_page; ++p) page_texts_.push_back(page_text_of(p));
    const auto text_of = [&](int page) {
        const auto at = static_cast<std::size_t>(page - first_page_);
        return page >= first_page_ && at < page_texts_.size() ? page_texts_[at] : page_text_of(page);
    };
    for (std::size_t b = 0; b < pieces_.size(); ++b) {
        const uint32_t* block = pieces_[b].get();
        const std::size_t count = b + 1 == pieces_.size() ? piece_count_ : piece_block;
        for (std::size_t i = 0; i < count; ++i) {
            const uint32_t piece = block[i];
            Held& h = held_[piece >> 16];
            h.at += put_piece(h.at, text_of(static_cast<int>(piece & 0x7FFF)), (piece & piece_dash) != 0);
        }
    }
    pieces_.clear();
    block_ = nullptr;
    piece_count_ = piece_block;
    for (Held& h : held_)
        if (h.held) {
            put_piece(h.at, text_of(h.last), false);
            h.text->resize(h.size);
            h.held = false;
        }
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
    matcher_->for_each_key_in(line, [&](int k) {
        if (found_[static_cast<std::size_t>(k)] != 0) return;
        found_[static_cast<std::size_t>(k)] = 1;
        matcher_->set_aside(k);
        pages_.record(static_cast<std::size_t>(k), b_.doc_lines[static_cast<std::size_t>(k)], b_.page_counter);
    });
}

void IndexCheck::write_entries() { pages_.write_out(); }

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
