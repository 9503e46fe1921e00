// The entry table of an index or table-of-contents job and the checks that
// fill it while the documents are paginated. The entries live in the block's
// `doc_lines` 1 to `entry_count`, so that what was collected survives a
// failure and the round trip through the error-recovery program.
//
// Index entry: the key as written, the entry marker ("][" while the scan
// runs, "]]" once finished), then page items each ended by ",|", a run of
// consecutive pages written as a range: "printer]]3,|7-9,|12,|".
// Table entry: the marked comment line's text before character 237, "]]",
// the page and ",": "/.3. Printing]]14,".
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "indexscan/key_matcher.hpp"
#include "shared/io/files.hpp"
#include "shared/block/shared_block.hpp"

namespace tv {

inline constexpr int max_entries = 1080;
inline constexpr std::string_view running_marker = "][";
inline constexpr std::string_view finished_marker = "]]";
inline constexpr std::string_view index_list_name = "INDEX.QV";
inline constexpr std::string_view table_file_name = "TABLE.QV";
inline constexpr std::string_view index_result_name = "NINDEX.QV";

// Adds `page` to the page list of an entry line (the text after its first
// entry marker): one more page of a run extends the last item to a range,
// any other page is a new item.
void record_page(Text& entry, int page);

// record_page for the entries of a job, which nothing else changes
// meanwhile, with their page items held back: each entry's text stops before
// its last page item and the recorder keeps, as numbers, that item's last
// page and the pieces of text still to come, so that a page is a compare,
// an add and at most one number put aside (common keys get a page on every
// page of every document). `write_out` writes the entries whole, each grown
// once to its length; until then only the recorder knows them. The
// longest-text check counts the whole text, as record_page does.
class PageRecorder {
public:
    // Entries 0 to `count` - 1 (at most 65536).
    explicit PageRecorder(std::size_t count);
    // Adds `page` to entry `k`, whose text is `entry` (which stays where it
    // is until write_out).
    void record(std::size_t k, Text& entry, int page);
    // Writes every held-back item into its entry; the next page of each is
    // recorded by the rule again.
    void write_out();

private:
    struct Held {
        Text* text = nullptr;
        uint32_t size = 0;    // the whole text's length
        char* at = nullptr;   // (while written out) where the next piece goes
        uint16_t last = 0;    // the last page: digits and ",|" still to come
        uint8_t last_digits = 0;
        bool range = false;   // the text ends with the dash of that range
        bool held = false;    // the text ends before the last page
    };
    void add_piece(uint32_t piece) {
        if (piece_count_ == piece_block) grow_pieces();
        block_[piece_count_++] = piece;
    }
    [[gnu::noinline]] void grow_pieces();
    // A page that does not go on from the held item: the longest-text
    // check's error, or the page by record_page.
    [[gnu::noinline]] void record_other(std::size_t k, Text& entry, int page);
    // The page by record_page, and what the recorder keeps of the list.
    void record_by_rule(std::size_t k, Text& entry, int page, std::size_t digits);

    std::vector<Held> held_;
    // The pieces held back in the order they come: entry, page and whether
    // "-" or ",|" follows its digits; in blocks of 16 KB, the last filled to
    // piece_count_ (a block is never moved: memory is touched once).
    static constexpr std::size_t piece_block = 4096;
    std::vector<std::unique_ptr<uint32_t[]>> pieces_;
    uint32_t* block_ = nullptr;
    std::size_t piece_count_ = piece_block;
    std::vector<uint64_t> page_texts_;  // the digits of the pages from first_page_ on
    int first_page_ = 0;                // the first page held (0: none yet)
};

// The pages a held-back item may end on: those record_page writes as plain
// digits and the 15 bits of a put-aside piece hold.
inline constexpr int max_held_page = 32767;
inline constexpr uint32_t piece_dash = 1u << 15;

inline std::size_t page_digits(int page) {
    return page < 10 ? 1 : page < 100 ? 2 : page < 1000 ? 3 : page < 10000 ? 4 : 5;
}

inline void PageRecorder::record(std::size_t k, Text& entry, int page) {
    Held& h = held_[k];
    if (h.held && page > 0 && page <= max_held_page) {
        const std::size_t digits = page_digits(page);
        if (h.size + digits + 2 <= max_text_length) {
            if (h.last == page - 1) {
                if (h.range) {
                    h.size = static_cast<uint32_t>(h.size - h.last_digits + digits);  // "3-7,|" becomes "3-8,|"
                } else {
                    add_piece(static_cast<uint32_t>(k << 16) | piece_dash | h.last);  // "7,|" becomes "7-8,|"
                    h.range = true;
                    h.size = static_cast<uint32_t>(h.size + 1 + digits);
                }
            } else {
                add_piece(static_cast<uint32_t>(k << 16) | h.last);  // the last item ends, a new one begins
                h.range = false;
                h.size = static_cast<uint32_t>(h.size + digits + 2);
            }
            h.last = static_cast<uint16_t>(page);
            h.last_digits = static_cast<uint8_t>(digits);
            return;
        }
    }
    record_other(k, entry, page);
}

// Reads the key list "INDEX.QV" (numbered file 1) into lines 1 on, each cut
// before its first character 254; lines after the 1080th are not read.
// Returns the number of keys; sets `entry_count` and the attributes.
int load_key_list(SharedBlock& b, Files& files);

// The index check: every examined line that is not empty (nor one paragraph
// mark alone) records the current page for every key it contains, once per
// page and key. The keys are made ready when the check is built: one
// trailing paragraph mark removed and the running marker added where a line
// has none.
class IndexCheck {
public:
    // `table` chooses the key matcher's form (its default, or the automaton
    // alone, which the tests hold the default to).
    explicit IndexCheck(SharedBlock& b, KeyMatcher::Table table = KeyMatcher::Table::Automatic);
    void examine(std::string_view line);
    // Writes the page items held back into the key lines: the lines are
    // whole only after this (before the block is shown, saved or handed on).
    void write_entries();

    // The key of key line k: the text before its marker without leading
    // blanks (`blank_string`); nothing for "/*" lines, which are only carried.
    static std::optional<std::string> key_of(const SharedBlock& b, const Text& key_line);

private:
    SharedBlock& b_;
    std::unique_ptr<KeyMatcher> matcher_;
    std::vector<uint8_t> found_;  // the key has its page recorded for `entry_page`
    PageRecorder pages_;
};

// The table check: a comment line with character 237 becomes an entry with
// the current page while there is room for one.
void table_check(SharedBlock& b, std::string_view line);

// The finishing step's work on the entries: index entries get the finished
// marker; table entries are counted down to the entries made and written to
// "TABLE.QV" (numbered file 3), each cut before the first blank after "]]".
void finish_index_entries(SharedBlock& b);
void write_table_file(const SharedBlock& b, Files& files);

// The document settings a handed-back entry list gets: a plain document.
void reset_entry_document_settings(SharedBlock& b);

}  // namespace tv
