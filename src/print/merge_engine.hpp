// The mail merge's substitution engine and its small parsers: replacement
// pairs with their case forms, whole-word replacement over the document with
// the line split and paragraph reflow by print width that keep paragraphs
// filled afterwards, the fields of a data record, the conditions typed
// before a merge, and the document's own variables. Plain functions and one
// class over the block, so that tests can call them directly.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string_view>
#include <string>
#include <utility>
#include <vector>

#include "shared/block/shared_block.hpp"
#include "shared/block/width_free.hpp"

namespace tv {

inline constexpr char pair_separator = '\xFA';  // between the find text and the replacement
inline constexpr int max_pairs = 25;
inline constexpr int record_fields = 16;
inline constexpr int own_variables = 9;
// The most text one substitution run may add to the document: the string
// space a merge keeps free for its work (below it the document is read from
// disk for every record). A value that holds its own variable ends there,
// as error 14, instead of filling the document again on every pass.
inline constexpr long max_merge_growth = 20000;

// Asked for the value of a prompted ("[*") variable at its place: the line
// and the position of the token in it.
using PromptedValue = std::function<Text(int line, std::size_t at, const Text& token)>;

enum class PairMode { Collect, ReplaceAtOnce };

// How a build of the formatter runs its merge. propprint's are the defaults;
// the plain-print formatter measures in characters (the room of a line is its
// line length plus its width-free count), joins word halves split by a soft
// hyphen when it fills paragraphs again, reads a condition's value up to its
// first "@", and skips the record on a failed test also when the condition
// inserts a file.
struct MergeRules {
    bool by_characters = false;
    bool join_soft_hyphens = false;
    bool value_ends_at_at = false;
    bool failed_test_skips_record = false;
};

// Print widths of long texts measured whole, kept with the texts they
// belong to. A line the merge looks at again and again (the line a value
// grows, the line above it that words would move up into) is then compared
// with the kept text, which costs a small part of measuring it again. A
// width is a function of the text alone, so what is kept never goes stale.
class MeasuredTexts {
public:
    static constexpr std::size_t shortest = 96;  // shorter texts are measured each time
    // The width kept for `t`, or -1.
    int width(std::string_view t) const;
    void keep(std::string_view t, int width);
    // For a text wider than `room`: its first character past the room and
    // the width before it, when kept.
    bool fit(std::string_view t, int room, std::size_t& past, int& fit_width) const;
    void keep_fit(std::string_view t, int room, std::size_t past, int fit_width);

private:
    struct Entry {
        Text text;
        int width = -1;  // of all of it, when known
        int room = -1;   // the room `past` is known for, or -1
        std::size_t past = 0;
        int fit_width = 0;
    };
    Entry* entry(std::string_view t);
    const Entry* entry(std::string_view t) const;
    Entry& fresh_entry(std::string_view t);
    std::array<Entry, 4> entries_;
    std::size_t next_ = 0;  // the entry replaced next
};

// Lines a run searched whole without replacing anything, with what the
// search cost of its budget: the same text searched again by the same pairs
// finds nothing again. Short lines are searched each time.
class SearchedLines {
public:
    static constexpr std::size_t shortest = 24;
    // The cost kept for a line of this text, or -1.
    long cost(const Text& line) const;
    void keep(const Text& line, long cost);

private:
    struct Entry {
        Text text;
        long cost = -1;
    };
    std::array<Entry, 4> entries_;
    std::size_t next_ = 0;
};

class Substitution {
public:
    explicit Substitution(SharedBlock& b, PromptedValue prompted = {}, MergeRules rules = {})
        : b_(b), prompted_(std::move(prompted)), rules_(rules), free_codes_(b) {}

    void reset() { pairs_.clear(); }
    std::size_t size() const { return pairs_.size(); }

    // Find text, character 250, replacement. Beyond 25 pairs nothing is
    // stored. With ReplaceAtOnce the pair is replaced over the document now.
    void add_pair(const Text& find_and_replacement, PairMode mode);

    // Every stored pair, each of its forms in turn, over lines `first_line`
    // to `last_line`.
    void replace_pairs(int first_line);

    // Every reflow after a replacement runs to the end of its paragraph at
    // once, as the plain reflow does, and every line is searched and
    // measured afresh (the yardstick the faster engine is measured and
    // checked against).
    void use_full_reflow() { full_reflow_ = true; }

private:
    struct Pair {
        std::array<Text, 3> find, replace;
        int forms = 1;
        int code_difference = 0;
    };
    void run(const std::vector<const Pair*>& pairs, int first_line);
    // Replaces the find text at `where` in line i. True when the paragraph
    // changed shape (split, reflowed, a line deleted); otherwise `where` is
    // moved past the replacement.
    bool replace_at(int& i, std::size_t& where, const Text& find, const Text& replacement, int code_difference);

    // The widths kept, or none for the reflow that runs to the end of the
    // paragraph (the yardstick measures everything afresh).
    MeasuredTexts* measured() { return full_reflow_ ? nullptr : &measured_; }

    SharedBlock& b_;
    PromptedValue prompted_;
    MergeRules rules_;
    std::vector<Pair> pairs_;
    long grown_ = 0;  // bytes the replacements of this run have added

    // Lines from_ to to_ whose reflow steps are known to change nothing, to_
    // being the end of the document or a step that ends the paragraph: a
    // reflow that comes to them unchanged stops there. Empty when from_ > to_.
    struct Settled {
        int from = 1, to = 0;
        bool holds(int k) const { return from <= k && k <= to; }
    };
    void lines_replaced(int first, int last, int inserted);
    void settle_after_reflow(int start, int last_step, int removed, bool stopped_early);
    Settled settled_;
    bool full_reflow_ = false;
    MeasuredTexts measured_;
    SearchedLines searched_;  // by the pairs of the run under way

    // The reflow in steps: a pass is taken only as far as the search has
    // come, so the lines after it are filled once however many
    // replacements come before them. Lines up to `target` are in place (all
    // but `target` final); the lines after it up to `next` are emptied ones
    // waiting to go, and so are the `gaps` (left by an earlier pass) that
    // reading jumps over; from `next` on the lines are as before the pass.
    struct Pass {
        bool active = false;
        int target = 0;  // the line words move up into
        int next = 0;    // the line read next
        int16_t previous_length = 0;  // the line length of the line read last
        bool previous_ends = false;   // the line read last ends its paragraph
        int target_width = -1;        // the width of line `target`, when known
        std::vector<std::pair<int, int>> gaps;  // first and last line, in order
    };
    // What is known of the lines from `from` on: up to `to` (not included)
    // they read alike however the pass breaks them, with line length
    // `length` and start column `column`; at `to` the paragraph ends
    // (`clean`) or a line that does not read alike is found.
    struct CleanRun {
        bool known = false, clean = false;
        int from = 0, to = 0;
        int16_t length = 0, column = 0;
    };
    void start_pass(int i);
    int next_line_read();
    bool step_pass();
    void close_pass();
    void advance_pass(int line);
    void finish_pass();
    int gap_lines() const;
    bool pass_may_continue_from(int s);
    // Which blanks a clean line may hold: single ones between words only,
    // or (the line a pass has filled in part) also doubled and leading ones.
    enum class Blanks { Single, DoubledOrLeading };
    bool clean_line(int k, Blanks blanks = Blanks::Single);
    bool clean_to_paragraph_end(int from, int16_t length, int16_t column);
    void keep_clean_run_from(int line, int shift);
    void insert_line(int at);
    void delete_line(int i);
    WidthFreeSet free_codes_;  // the block's width-free codes when the run began
    Pass pass_;
    CleanRun clean_run_;
    int stepwise_from_ = 0;  // no pass in steps begins before this line
    // No line of the block after it holds anything; -1 until a line is put
    // in or taken out (finding it looks at every line of the block).
    int in_use_ = -1;
    int& in_use();
};

// Line i is wider than its line length: broken at the last blank where the
// text before it still fits; the rest goes to a new line after it (same start
// column and length). Returns false when the line has no such blank or the
// document is full.
bool split_wide_line(SharedBlock& b, int i, MergeRules rules = {});

// Fills the paragraph again by print width from line i on (see the merge's
// reflow): words move up into lines that have room, emptied lines go.
void reflow_paragraph_by_width(SharedBlock& b, int i, MergeRules rules = {});

// The fields of a data record: the part after the first character 255 if
// there is one; field f is the text between comma f + 1 and comma f + 2,
// taken only when a comma follows it.
std::vector<Text> record_field_values(const Text& record);

// The conditions typed at the prompt: commas are put at both ends, and the
// texts between consecutive commas are the conditions (at most 25).
std::vector<Text> split_conditions(const Text& typed);

// One condition against a record.
struct ConditionOutcome {
    bool passed = true;              // the test held, or there was none
    std::optional<Text> insert_token;  // "[@x]" when the condition inserts a file
    Text insert_file;                // the file to insert
};
ConditionOutcome evaluate_condition(const Text& condition, const SharedBlock& b, const std::vector<Text>& fields,
                                    MergeRules rules = {});

// The text a "[@" insert file gives: every line cut at character 254, one
// trailing paragraph mark removed, each followed by `blank_string`.
Text insert_text(const std::vector<std::string>& lines, const Text& blank_string);

// The document's own variables: bracketed tokens of lines 1..`last_line` that
// do not begin with "/", other than the field names (in any of their case
// forms) and the file inserts ("[@"), in order, at most 9.
std::vector<Text> own_variable_tokens(const SharedBlock& b);

// The master copy of the document kept after it while records are merged.
// Making it fails (false) when it would not fit in the block.
bool make_master_copy(SharedBlock& b);
// Puts the master copy back as the document (lines 1..); false when it is
// not found any more (the document grew into it).
bool restore_master_copy(SharedBlock& b);
// The two for the next record: the document put back from the copy and the
// copy made again (false when either fails).
bool renew_master_copy(SharedBlock& b);

// Document lines: a line inserted before line `at` (all later lines move down,
// the last one of the block is dropped), or line `i` deleted (later lines
// move up, the last line of the block is emptied). `last_line` follows.
void insert_document_line(SharedBlock& b, int at);
void delete_document_line(SharedBlock& b, int i);
// Lines deleted as if one by one from the last, in one move of the block.
void delete_document_lines(SharedBlock& b, const std::vector<int>& lines);
// The last line of the block that holds a text or an attribute (0 when none).
int last_line_in_use(const SharedBlock& b);
// The same moves when no line after `in_use` holds anything (a bound the
// caller keeps, at least `last_line`): they stop there, and `in_use`
// follows the lines.
void insert_document_line(SharedBlock& b, int at, int& in_use);
void delete_document_lines(SharedBlock& b, const std::vector<int>& lines, int& in_use);

}  // namespace tv
