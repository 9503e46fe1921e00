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

#include <array>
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

// record_page for an entry that nothing else changes meanwhile: it keeps
// the last page added and whether that ends a range, so that the next page
// goes on without reading the list again (common keys get a page on every
// page of every document).
class PageRecorder {
public:
    void record(Text& entry, int page);
    // The same with the page written already as "-", its decimal digits and
    // ",|" (a caller that records one page for many entries writes it once).
    void record(Text& entry, int page, std::string_view piece);

private:
    // The page by record_page, and what the recorder keeps of the list.
    [[gnu::noinline]] void record_by_rule(Text& entry, int page, std::size_t digits);

    int last_ = 0;        // the last page added, when known_
    std::size_t last_digits_ = 0;  // its digits
    bool range_ = false;  // the last item is a range ending at last_
    bool known_ = false;
};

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

    // The key of key line k: the text before its marker without leading
    // blanks (`blank_string`); nothing for "/*" lines, which are only carried.
    static std::optional<std::string> key_of(const SharedBlock& b, const Text& key_line);

private:
    SharedBlock& b_;
    std::unique_ptr<KeyMatcher> matcher_;
    std::vector<uint8_t> found_;  // the key has its page recorded for `entry_page`
    std::vector<PageRecorder> pages_;
    // The page being recorded (`digits_page_`) as "-", digits and ",|".
    int digits_page_ = 0;
    std::array<char, 16> digits_{};
    std::size_t digits_size_ = 0;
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
