// The merge's reflow stops where the lines after it are known to be settled,
// and is taken in steps only as far as the search has come, a later
// replacement taking over the pass under way. Over thousands of random forms
// and records it must leave the block exactly as the reflow that always runs
// to the end of the paragraph at once does: every document line, every line
// attribute, the line count and any error.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "host/editor_defaults.hpp"
#include "print/merge_engine.hpp"
#include "shared/base/chars.hpp"
#include "shared/base/errors.hpp"
#include "shared/base/width_table.hpp"
#include "shared/block/text_limit.hpp"

namespace tv {
namespace {

struct Generator {
    std::mt19937 rng;
    int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); }
    bool chance(int percent) { return below(100) < percent; }

    Text word() {
        static const char* const pieces[] = {"a", "bb", "ccc", "MMMM", "iiii", "wW", "x\x02y", "long", "z", "Qq"};
        Text w;
        for (int n = 1 + below(3); n > 0; --n) w += pieces[below(10)];
        if (chance(8)) w += '\x13';  // a width-free code
        return w;
    }
    Text token() {
        static const char* const tokens[] = {"[a]", "[b]", "[Name]", "[NAME]", "[name]", "[c]", "[d]"};
        return tokens[below(7)];
    }
    Text line_text(const Text& blank) {
        Text t;
        if (chance(5)) t += "  ";
        for (int n = below(9); n > 0; --n) {
            if (!t.empty() && t.back() != ' ') t += blank;
            t += chance(30) ? token() : word();
        }
        if (chance(10)) t += chars::soft_hyphen;
        return t;
    }
    Text value(const Text& blank, bool may_hold_a_variable) {
        switch (below(14)) {
            case 13: return blank + word();                        // a value with a leading blank
            case 8: return Text(1, ' ') + "lead";                // a leading blank: two blanks in the line
            case 9: return "a" + Text(1, chars::paragraph_mark) + "b";  // a mark inside the line
            case 10: return "hy" + Text(1, chars::soft_hyphen);
            case 11: {
                Text t;  // several lines' worth
                for (int n = 20 + below(40); n > 0; --n) t += (t.empty() ? "" : blank) + word();
                return t;
            }
            case 12: return "ab" + blank + "cd";
            case 0: return "";
            case 1: return "v";
            case 2: return "Vw";
            case 3: return Text(20 + static_cast<std::size_t>(below(60)), 'm');  // a long word
            case 4: {
                Text t;
                for (int n = 2 + below(12); n > 0; --n) t += (t.empty() ? "" : blank) + word();
                return t;
            }
            case 5: return "ex\x16" "am";
            case 6:  // a value holding a variable, with blanks or next to a long word of box characters
                if (!may_hold_a_variable || !chance(3)) return "abc";
                return chance(50) ? "[a] x" : "\xC4\xC4\xC4" "3\xC4\xC4[a]";
            default: return "\x02q\x02";
        }
    }

    // Long paragraphs of lines the reflow may break anywhere alike: words
    // with one blank between them, each line within its room (filled to a
    // part or whole), one start column and line length a paragraph; now and
    // then a line that is not (leading, trailing or doubled blanks, too
    // wide, a stray width-free count, a soft hyphen at its end), a command
    // line, a page break or an empty line; variables at line ends, before
    // marks and soft hyphens, and many on one line.
    SharedBlock clean_form(const MergeRules& rules) {
        SharedBlock b = fresh_block();
        b.control_codes = {};
        b.control_codes[0] = 2;
        b.control_codes[1] = 19;
        b.blank_string = chance(15) ? Text(1, chars::fixed_blank) : Text(" ");
        const Text& blank = b.blank_string;
        const int lines = chance(3) ? 1000 + below(84) : 10 + below(300);
        const int untidy = chance(50) ? 0 : 1 + below(5);
        const int fill = chance(30) ? 100 : 40 + below(61);
        const int tokens = 10 + below(50);
        // Blanks words may gain at a line's end, doubled between them or at
        // a line's start: on every line, on some or on none.
        const int trailing = chance(50) ? 0 : chance(50) ? 100 : below(100);
        const int doubled = chance(70) ? 0 : below(30);
        const int leading = chance(80) ? 0 : below(20);
        const int lengths[] = {8, 12, 20, 30, 45, 60};
        int length = 0, column = 0;
        bool new_paragraph = true;
        for (int i = 1; i <= lines; ++i) {
            if (new_paragraph || chance(1)) {
                length = lengths[below(6)];
                column = below(20);
                new_paragraph = false;
            }
            const int attr_length = rules.by_characters ? length : length * 5 / 2;
            const int room = rules.by_characters ? attr_length : column_width(attr_length).value;
            auto width = [&](const Text& t) { return rules.by_characters ? static_cast<int>(t.size()) : text_width(t, SoftHyphen::CountsAsHyphen).value; };
            Text t;
            const int kind = below(200);
            if (kind == 0)
                t = "/.cmd";
            else if (kind == 1)
                t = Text(1, chars::page_break);
            else if (kind == 2)
                t = "";
            else
                for (;;) {
                    Text w = chance(tokens) ? token() : word();
                    if (rules.by_characters) std::erase_if(w, [](char c) { return c == '\x02' || c == '\x13'; });
                    if (w.empty()) continue;
                    const Text longer = t.empty() ? w : t + blank + w;
                    if (!t.empty() && width(longer) * 100 > room * fill) break;
                    t = longer;
                    if (width(t) * 100 > room * fill) break;
                }
            int codes = 0;
            for (const char c : t) codes += c == '\x02' || c == '\x13' ? 1 : 0;
            int count = codes;
            if (chance(untidy)) {
                switch (below(6)) {
                    case 0: t = " " + t; break;
                    case 1: t += blank; break;
                    case 2: t = t.empty() ? t : t.substr(0, t.size() / 2) + blank + blank + t.substr(t.size() / 2); break;
                    case 3: t += blank + Text(static_cast<std::size_t>(length), 'w'); break;
                    case 4: count += 1; break;
                    default: t += chars::soft_hyphen; break;
                }
            }
            if (!t.empty() && t[0] != '/' && t[0] != chars::page_break) {
                if (chance(doubled)) {
                    const auto at = t.find(blank, t.size() / 2);
                    if (at != Text::npos) t.insert(at, blank);
                }
                if (chance(leading)) t = blank + t;
                if (chance(trailing)) t += blank;
            }
            if (chance(3)) {
                t += chars::paragraph_mark;
                new_paragraph = true;
            }
            b.doc_lines[static_cast<std::size_t>(i)] = t;
            b.attr(i, 0) = static_cast<int16_t>(column);
            b.attr(i, 1) = static_cast<int16_t>(attr_length);
            b.attr(i, 2) = static_cast<int16_t>(count);
        }
        b.last_line = static_cast<int16_t>(lines);
        if (chance(30)) make_master_copy(b);
        return b;
    }

    SharedBlock form(const MergeRules& rules) {
        SharedBlock b = fresh_block();
        b.control_codes = {};
        b.control_codes[0] = 2;
        b.control_codes[1] = 19;
        const int blank_kind = below(10);
        b.blank_string = blank_kind == 0 ? Text("  ") : blank_kind == 1 ? Text(1, chars::fixed_blank) : Text(" ");
        const int mark_percent = chance(30) ? 0 : below(40);
        const int lines = chance(10) ? 100 + below(400) : 1 + below(40);
        const int lengths[] = {8, 12, 20, 30, 45, 60};
        int length = lengths[below(6)];
        for (int i = 1; i <= lines; ++i) {
            Text t;
            const int kind = below(100);
            if (kind < 3)
                t = "/.cmd";
            else if (kind < 5)
                t = Text(1, chars::page_break);
            else if (kind < 8)
                t = "";
            else
                t = line_text(b.blank_string);
            if (chance(mark_percent)) t += chars::paragraph_mark;
            if (chance(4)) length = lengths[below(6)];
            b.doc_lines[static_cast<std::size_t>(i)] = t;
            b.attr(i, 0) = static_cast<int16_t>(below(20));
            b.attr(i, 1) = static_cast<int16_t>(rules.by_characters ? length : length * 5 / 2);
            int codes = 0;
            for (const char c : t) codes += c == '\x02' || c == '\x13' ? 1 : 0;
            b.attr(i, 2) = static_cast<int16_t>(chance(5) ? below(3) : codes);
        }
        b.last_line = static_cast<int16_t>(lines);
        if (chance(30)) make_master_copy(b);
        return b;
    }
};

struct Outcome {
    SharedBlock block;
    std::optional<int> error;
};

Outcome merged(SharedBlock b, const MergeRules& rules, const std::vector<Text>& pairs, int first_line, bool full) {
    Outcome out{std::move(b), std::nullopt};
    Substitution s(out.block, {}, rules);
    if (full) s.use_full_reflow();
    try {
        for (std::size_t p = 0; p < pairs.size(); ++p) s.add_pair(pairs[p], p == 0 && first_line == 2 ? PairMode::ReplaceAtOnce : PairMode::Collect);
        s.replace_pairs(first_line);
    } catch (const RunError& e) {
        out.error = e.number;
    }
    return out;
}

// Both runs ended alike: the same error, the same line count, and every
// line and attribute the same (the first that differs is named).
void expect_alike(const Outcome& fast, const Outcome& full) {
    ASSERT_EQ(fast.error, full.error);
    ASSERT_EQ(fast.block.last_line, full.block.last_line);
    if (fast.block.doc_lines == full.block.doc_lines && fast.block.line_attr == full.block.line_attr) return;
    for (int i = 0; i < doc_line_count; ++i) {
        ASSERT_EQ(fast.block.doc_lines[static_cast<std::size_t>(i)], full.block.doc_lines[static_cast<std::size_t>(i)]) << "line " << i;
        for (int j = 0; j < 3; ++j) ASSERT_EQ(fast.block.attr(i, j), full.block.attr(i, j)) << "line " << i << " attribute " << j;
    }
}

TEST(MergeReflow, TheFasterReflowLeavesTheBlockAsTheFullReflowDoes) {
    // TV_REFLOW_SEED runs other forms by hand.
    const char* const seed = std::getenv("TV_REFLOW_SEED");
    Generator g{std::mt19937(seed ? static_cast<unsigned>(std::strtoul(seed, nullptr, 10)) : 20240601u)};
    for (int round = 0; round < 4500; ++round) {
        const MergeRules rules{g.chance(50), g.chance(50), false, false};
        const bool clean = round % 3 == 2;
        const SharedBlock form = clean ? g.clean_form(rules) : g.form(rules);
        std::vector<Text> pairs;
        const char* const names[] = {"[a]", "[b]", "[name]", "[c]"};
        for (int p = 0; p < 4; ++p)
            if (g.chance(80)) pairs.push_back(names[p] + Text(1, pair_separator) + g.value(form.blank_string, form.last_line <= (clean ? 300 : 40)));
        const int first_line = g.chance(80) ? 1 : 2;
        const Outcome fast = merged(form, rules, pairs, first_line, false);
        const Outcome full = merged(form, rules, pairs, first_line, true);
        SCOPED_TRACE("round " + std::to_string(round));
        ASSERT_NO_FATAL_FAILURE(expect_alike(fast, full));
    }
}

// A value that holds its own variable next to a long word without blanks
// grows one line wider than its room on every pass, up to the growth bound
// (error 14): the line never breaks, and both reflows must agree on it and
// on the lines around it, for each way of measuring and each blank. Box
// characters measure nothing, so a run of them with a digit among them
// widens the line slowly, pass after pass.
TEST(MergeReflow, AWideLineWithoutBlanksGrowsAlikeInBothReflows) {
    const Text run(60, '\xC4');
    struct Case {
        Text before, after, value;
        bool by_characters;
        Text blank;
    };
    const std::vector<Case> cases = {
        {"Dear,", ", hi", run + "3" + run + "[name]", false, " "},
        {"Dear,", ", hi", "\xC4\xC4\xC4" "3\xC4\xC4[name]", false, " "},
        {"Dear,", ", hi", run + "3" + run + "[name]", true, " "},
        {"", "", "[name]" + run, false, " "},
        {"a b", " c" + Text(1, chars::paragraph_mark), run + "[name]" + run, false, Text(1, chars::fixed_blank)},
        {"Dear,", ", hi there", "x" + run + "[name]", true, "  "},
    };
    for (const Case& c : cases) {
        SharedBlock form = fresh_block();
        form.blank_string = c.blank;
        const Text line = (c.before.empty() ? "" : c.before + " ") + "[name]" + c.after;
        const std::vector<Text> lines = {line, "next words here", "and more" + Text(1, chars::paragraph_mark), "after"};
        for (std::size_t n = 0; n < lines.size(); ++n) {
            const int i = static_cast<int>(n) + 1;
            form.doc_lines[n + 1] = lines[n];
            form.attr(i, 0) = 0;
            form.attr(i, 1) = static_cast<int16_t>(c.by_characters ? 30 : 75);
            form.attr(i, 2) = 0;
        }
        form.last_line = static_cast<int16_t>(lines.size());
        const MergeRules rules{c.by_characters, false, false, false};
        const std::vector<Text> pairs = {"[name]" + Text(1, pair_separator) + c.value};
        const Outcome fast = merged(form, rules, pairs, 1, false);
        const Outcome full = merged(form, rules, pairs, 1, true);
        SCOPED_TRACE(c.value);
        EXPECT_EQ(fast.error, std::optional<int>(err::out_of_string_space));
        EXPECT_EQ(fast.error, full.error);
        EXPECT_EQ(fast.block.last_line, full.block.last_line);
        EXPECT_EQ(fast.block.doc_lines, full.block.doc_lines);
        EXPECT_EQ(fast.block.line_attr, full.block.line_attr);
    }
}

// Values that hold their own variable: each replacement is searched again,
// so a line (or its paragraph) grows by the value on every pass, up to the
// growth bound (error 14) or the search budget. The forms hold lines that
// are long in bytes but narrow (runs of box characters, which measure
// nothing, and width-free codes), lines as wide as their room, and rooms
// from a few columns to far more than any line; the values grow a word that
// cannot break, or words with blanks that split their line again and again.
// Both reflows must leave the same block, whatever the value.
TEST(MergeReflow, ValuesHoldingTheirOwnVariableGrowAlikeInBothReflows) {
    const char* const seed = std::getenv("TV_REFLOW_SEED");
    Generator g{std::mt19937(seed ? static_cast<unsigned>(std::strtoul(seed, nullptr, 10)) + 1 : 9071u)};
    const auto box_run = [&] { return Text(static_cast<std::size_t>(20 + g.below(200)), '\xC4'); };
    int bounded = 0;       // runs that ended at the growth bound
    int budget_spent = 0;  // runs that ended when the budget ran out
    for (int round = 0; round < 160; ++round) {
        const MergeRules rules{g.chance(30), g.chance(30), false, false};
        SharedBlock form = fresh_block();
        form.control_codes = {};
        form.control_codes[0] = 2;
        form.control_codes[1] = 19;
        form.blank_string = g.chance(15) ? Text(1, chars::fixed_blank) : Text(" ");
        const Text& blank = form.blank_string;
        const int lengths[] = {8, 30, 60, 250, 2000};
        const int lines = 1 + g.below(12);
        int length = lengths[g.below(5)];
        // Often a line without variables first: searched again after every
        // replacement in the line below it.
        const bool plain_first = g.chance(60);
        for (int i = 1; i <= lines; ++i) {
            Text t;
            if (i == 1 && plain_first)
                for (int n = 6 + g.below(10); n > 0; --n) t += (t.empty() ? "" : blank) + g.word();
            for (int n = i == 1 && plain_first ? 0 : g.below(8); n > 0; --n) {
                if (!t.empty()) t += blank;
                const int kind = g.below(10);
                t += kind < 3 ? Text("[a]") : kind < 5 ? box_run() : kind == 5 ? Text("[b]") : g.word();
            }
            if (g.chance(20)) t += Text(static_cast<std::size_t>(length), 'm');  // a word as wide as the room, or wider
            if (g.chance(20)) t = "[a]" + blank + Text(static_cast<std::size_t>(length / 2), '1') + blank + Text(static_cast<std::size_t>(length), '2');
            if (g.chance(15)) t += chars::paragraph_mark;
            if (g.chance(10)) length = lengths[g.below(5)];
            form.doc_lines[static_cast<std::size_t>(i)] = t;
            form.attr(i, 0) = static_cast<int16_t>(g.below(10));
            form.attr(i, 1) = static_cast<int16_t>(length);
            int codes = 0;
            for (const char c : t) codes += c == '\x02' || c == '\x13' ? 1 : 0;
            form.attr(i, 2) = static_cast<int16_t>(codes);
        }
        form.last_line = static_cast<int16_t>(lines);
        if (g.chance(30)) make_master_copy(form);
        // Each value grows its line by at least eight bytes a pass.
        Text value;
        const int kind = g.below(8);
        switch (kind) {
            case 0: value = "12345678[a]"; break;                        // a word that cannot break
            case 1: value = "[a]" + box_run(); break;                    // bytes that measure nothing
            case 2: value = "words" + blank + "[a]"; break;              // the line splits on every pass
            case 3: value = "[a]" + blank + g.word() + blank + "tail"; break;
            case 4: value = box_run() + "3" + "[a]" + "\x02\x02"; break;  // narrow, with width-free codes
            case 5: value = "[a][a]"; break;                             // doubling
            case 6: value = "[a]55555555"; break;                        // growing before the rest of its line
            default: value = g.word() + blank + box_run() + "[a]" + blank + g.word(); break;
        }
        // Many pairs searched before it spend the search budget first: the
        // run then stops where the budget ran out, without an error (with a
        // value that grows one line: a growing paragraph makes the yardstick
        // slow).
        std::vector<Text> pairs;
        const bool one_line = kind == 0 || kind == 1 || kind == 4;
        for (int n = one_line && g.chance(50) ? 10 + g.below(14) : 0; n > 0; --n) pairs.push_back("[p" + std::to_string(n) + "]" + Text(1, pair_separator) + "v");
        pairs.push_back("[a]" + Text(1, pair_separator) + value);
        if (g.chance(50)) pairs.push_back("[b]" + Text(1, pair_separator) + g.value(blank, false));
        const Outcome fast = merged(form, rules, pairs, 1, false);
        const Outcome full = merged(form, rules, pairs, 1, true);
        SCOPED_TRACE("round " + std::to_string(round) + ", value " + value);
        bounded += fast.error == std::optional<int>(err::out_of_string_space) ? 1 : 0;
        budget_spent += pairs.size() > 5 && !fast.error ? 1 : 0;
        ASSERT_NO_FATAL_FAILURE(expect_alike(fast, full));
    }
    // Most forms hold the variable and grow to the bound, or spend the budget.
    EXPECT_GT(bounded, 30);
    EXPECT_GT(budget_spent, 3);
}

// A prompted variable ("[*d]") is asked for where it stands with the
// document shown whole: at every question the block must be as the full
// reflow has it then (every reflow before it done), the question must come
// for the same place, and the values typed must leave the same block.
TEST(MergeReflow, EachPromptSeesTheBlockAsTheFullReflowHasIt) {
    struct Asked {
        int line;
        std::size_t at;
        int16_t last_line;
        decltype(SharedBlock::doc_lines) lines;
        decltype(SharedBlock::line_attr) attrs;
        bool operator==(const Asked&) const = default;
    };
    struct Run {
        Outcome outcome;
        std::vector<Asked> asked;
    };
    const auto run = [](SharedBlock form, const MergeRules& rules, const std::vector<Text>& pairs,
                        const std::vector<Text>& typed, bool full) {
        Run r{{std::move(form), std::nullopt}, {}};
        SharedBlock& b = r.outcome.block;
        const auto ask = [&](int line, std::size_t at, const Text&) {
            r.asked.push_back({line, at, b.last_line, b.doc_lines, b.line_attr});
            return typed[r.asked.size() % typed.size()];
        };
        Substitution s(b, ask, rules);
        if (full) s.use_full_reflow();
        try {
            for (const Text& p : pairs) s.add_pair(p, PairMode::Collect);
            s.replace_pairs(1);
        } catch (const RunError& e) {
            r.outcome.error = e.number;
        }
        return r;
    };
    Generator g{std::mt19937(77321u)};
    std::size_t questions = 0;  // the forms must ask at all
    for (int round = 0; round < 600; ++round) {
        const MergeRules rules{g.chance(50), g.chance(50), false, false};
        SharedBlock form = round % 2 == 0 ? g.clean_form(rules) : g.form(rules);
        for (int i = 1; i <= form.last_line; ++i) {
            Text& t = form.doc_lines[static_cast<std::size_t>(i)];
            for (std::size_t at = t.find("[d]"); at != Text::npos; at = t.find("[d]", at + 4)) t.replace(at, 3, "[*d]");
        }
        std::vector<Text> pairs;
        for (const char* name : {"[a]", "[b]", "[name]"})
            if (g.chance(70)) pairs.push_back(name + Text(1, pair_separator) + g.value(form.blank_string, false));
        pairs.push_back("[*d]" + Text(1, pair_separator) + "[*d]");
        std::vector<Text> typed;
        for (int n = 0; n < 5; ++n) typed.push_back(g.value(form.blank_string, false));
        const Run fast = run(form, rules, pairs, typed, false);
        const Run full = run(form, rules, pairs, typed, true);
        SCOPED_TRACE("round " + std::to_string(round));
        ASSERT_EQ(fast.asked.size(), full.asked.size());
        questions += full.asked.size();
        for (std::size_t q = 0; q < fast.asked.size(); ++q) ASSERT_TRUE(fast.asked[q] == full.asked[q]) << "question " << q;
        ASSERT_EQ(fast.outcome.error, full.outcome.error);
        ASSERT_EQ(fast.outcome.block.last_line, full.outcome.block.last_line);
        ASSERT_TRUE(fast.outcome.block.doc_lines == full.outcome.block.doc_lines);
        ASSERT_TRUE(fast.outcome.block.line_attr == full.outcome.block.line_attr);
    }
    EXPECT_GT(questions, 400u);
}

// The line deleted on its own: each later line moved up by one, the last
// line of the block emptied.
void delete_one_by_moving_each(SharedBlock& b, int i) {
    if (i < 1 || i >= doc_line_count) return;
    for (int k = i; k + 1 < doc_line_count; ++k) {
        b.doc_lines[static_cast<std::size_t>(k)] = b.doc_lines[static_cast<std::size_t>(k + 1)];
        for (int j = 0; j < 3; ++j) b.attr(k, j) = b.attr(k + 1, j);
    }
    b.doc_lines[static_cast<std::size_t>(doc_line_count - 1)].clear();
    for (int j = 0; j < 3; ++j) b.attr(doc_line_count - 1, j) = 0;
    if (b.last_line >= i) b.last_line = static_cast<int16_t>(std::max(b.last_line - 1, 1));
}

// Emptied lines go in one move; the block must look as if each had been
// deleted in turn, from the last, with the line count following.
TEST(MergeReflow, DeletingSeveralLinesAtOnceIsDeletingThemInTurn) {
    const std::vector<std::vector<int>> cases = {{1}, {2, 5, 6}, {3, 1083}, {1083}, {1, 2, 3, 4}, {7, 7, 2}, {0, 1084, 4}};
    for (const auto& gone : cases) {
        SharedBlock one = fresh_block();
        for (int i = 1; i < doc_line_count; ++i) {
            one.doc_lines[static_cast<std::size_t>(i)] = "l" + std::to_string(i);
            for (int j = 0; j < 3; ++j) one.attr(i, j) = static_cast<int16_t>(i * 3 + j);
        }
        one.last_line = 6;
        SharedBlock each = one;
        delete_document_lines(one, gone);
        std::vector<int> sorted = gone;
        std::sort(sorted.begin(), sorted.end());
        sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
        for (auto it = sorted.rbegin(); it != sorted.rend(); ++it) delete_one_by_moving_each(each, *it);
        EXPECT_EQ(one.last_line, each.last_line);
        EXPECT_EQ(one.doc_lines, each.doc_lines);
        EXPECT_EQ(one.line_attr, each.line_attr);
    }
}

// A line put in before line `at` as the block has always done it: every
// later line moved down by one, the last line of the block dropped.
void insert_one_by_moving_each(SharedBlock& b, int at) {
    if (at < 1 || at >= doc_line_count) return;
    for (int k = doc_line_count - 1; k > at; --k) {
        b.doc_lines[static_cast<std::size_t>(k)] = b.doc_lines[static_cast<std::size_t>(k - 1)];
        for (int j = 0; j < 3; ++j) b.attr(k, j) = b.attr(k - 1, j);
    }
    b.doc_lines[static_cast<std::size_t>(at)].clear();
    if (b.last_line >= at - 1) b.last_line = static_cast<int16_t>(std::min<int>(b.last_line + 1, max_text_lines));
}

// Lines are moved only as far as the last line that holds anything (the
// bound the merge keeps as it goes): the block must look as if every line
// had moved, whatever the bound given (the last line in use or any line
// after it), and the bound must still hold afterwards. Blocks hold text up
// to a few lines, a master copy after a short document, or every line.
TEST(MergeReflow, MovesThatStopAtTheLastLineInUseLeaveTheBlockAsMovingEveryLine) {
    const auto block = [](int text_lines, bool copy) {
        SharedBlock b = fresh_block();
        for (int i = 1; i <= text_lines; ++i) {
            b.doc_lines[static_cast<std::size_t>(i)] = "l" + std::to_string(i);
            for (int j = 0; j < 3; ++j) b.attr(i, j) = static_cast<int16_t>(i * 3 + j);
        }
        b.attr(text_lines + 1, 1) = 7;  // an empty line with an attribute still counts
        b.last_line = static_cast<int16_t>(std::max(1, std::min(text_lines, max_text_lines)));
        if (copy) make_master_copy(b);
        return b;
    };
    struct Form {
        int text_lines;
        bool copy;
    };
    const std::vector<Form> forms = {{0, false}, {6, false}, {6, true}, {40, true}, {500, false}, {1082, false}, {1083, false}};
    for (const Form& f : forms) {
        const SharedBlock original = block(f.text_lines, f.copy);
        const int in_use = last_line_in_use(original);
        SCOPED_TRACE("lines " + std::to_string(f.text_lines) + (f.copy ? " with a copy" : ""));
        for (const int bound : {in_use, std::min(in_use + 5, max_text_lines), max_text_lines}) {
            for (const int at : {1, 2, 6, 7, 40, 41, 300, 1082, 1083}) {
                SharedBlock bounded = original, each = original;
                int kept = bound;
                insert_document_line(bounded, at, kept);
                insert_one_by_moving_each(each, at);
                EXPECT_EQ(bounded.last_line, each.last_line) << "insert at " << at;
                EXPECT_TRUE(bounded.doc_lines == each.doc_lines && bounded.line_attr == each.line_attr) << "insert at " << at;
                EXPECT_GE(kept, last_line_in_use(bounded)) << "insert at " << at;
            }
            for (const std::vector<int>& gone : std::vector<std::vector<int>>{{1}, {2, 5, 6}, {7}, {41, 1}, {3, 1083}, {1083}, {600, 8}}) {
                SharedBlock bounded = original, each = original;
                int kept = bound;
                delete_document_lines(bounded, gone, kept);
                std::vector<int> sorted = gone;
                std::sort(sorted.begin(), sorted.end());
                for (auto it = sorted.rbegin(); it != sorted.rend(); ++it) delete_one_by_moving_each(each, *it);
                EXPECT_EQ(bounded.last_line, each.last_line) << "delete " << gone.front();
                EXPECT_TRUE(bounded.doc_lines == each.doc_lines && bounded.line_attr == each.line_attr) << "delete " << gone.front();
                EXPECT_GE(kept, last_line_in_use(bounded)) << "delete " << gone.front();
            }
        }
    }
}

}  // namespace
}  // namespace tv
