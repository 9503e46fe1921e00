// The mail merge's engine: replacement pairs with their case forms, whole
// words, emptied variables, the line split and reflow by print width, data
// records, conditions, the document's own variables and the master copy.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/editor_defaults.hpp"
#include "print/merge_engine.hpp"
#include "shared/base/width_table.hpp"

namespace tv {
namespace {

using Lines = std::vector<std::string>;

SharedBlock with_lines(const Lines& lines, int length = 60) {
    SharedBlock b = fresh_block();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        b.doc_lines[i + 1] = lines[i];
        // Attribute 0 is the start column and 1 the line length. Attribute 2, the count of
        // width-free codes, is not set here, so a test whose text holds such codes has to set it
        // itself.
        b.attr(static_cast<int>(i + 1), 0) = 10;
        b.attr(static_cast<int>(i + 1), 1) = static_cast<int16_t>(length);
    }
    b.last_line = static_cast<int16_t>(lines.size());
    return b;
}

// Reads no further than `last_line`, so a master copy kept below the text does not show up in a
// comparison.
Lines document(const SharedBlock& b) {
    Lines out;
    for (int i = 1; i <= b.last_line; ++i) out.push_back(b.doc_lines[static_cast<std::size_t>(i)]);
    return out;
}

Lines replaced(Lines lines, const std::vector<std::pair<std::string, std::string>>& pairs, int reload_flag = 0, int length = 60) {
    SharedBlock b = with_lines(lines, length);
    b.reload_flag = static_cast<int16_t>(reload_flag);
    Substitution s(b);
    for (const auto& [find, value] : pairs) s.add_pair(find + pair_separator + value, PairMode::Collect);
    s.replace_pairs(1);
    return document(b);
}

TEST(MergeEngine, Replacements) {
    const struct {
        const char* name;
        Lines doc;
        std::vector<std::pair<std::string, std::string>> pairs;
        Lines expected;
        // Last and defaulted, so that only the row about exact case has to give it.
        int reload_flag = 0;
    } cases[] = {
        {"as written", {"Dear [name],"}, {{"[name]", "john"}}, {"Dear john,"}},
        {"a capital first letter", {"Dear [Name],"}, {{"[name]", "john"}}, {"Dear John,"}},
        {"all capitals", {"DEAR [NAME],"}, {{"[name]", "john"}}, {"DEAR JOHN,"}},
        {"exact case only with reload flag 1", {"[Name] [name]"}, {{"[name]", "john"}}, {"[Name] john"}, 1},
        {"a letter after the token", {"[name]s and [name]"}, {{"[name]", "Al"}}, {"[name]s and Al"}},
        {"a letter before the token", {"x[name] [name]"}, {{"[name]", "Al"}}, {"x[name] Al"}},
        {"an emptied variable takes the blank before it", {"Hello [mid] there\x14"}, {{"[mid]", ""}}, {"Hello there\x14"}},
        {"at the start of a line, the blank after it", {"[mid] there\x14"}, {{"[mid]", ""}}, {"there\x14"}},
        {"a line left empty goes", {"one\x14", "[mid]", "two\x14"}, {{"[mid]", ""}}, {"one\x14", "two\x14"}},
        {"every occurrence in a line", {"[a] and [a] and [a]"}, {{"[a]", "bb"}}, {"bb and bb and bb"}},
        {"same length in place", {"[ab] x"}, {{"[ab]", "wxyz"}}, {"wxyz x"}},
        {"two pairs", {"[a] [b]"}, {{"[a]", "1"}, {"[b]", "2"}}, {"1 2"}},
    };
    // The rows run at the default 60 columns, wide enough that none of them splits. In the row of
    // three lines "one" and "two" end in \x14, a paragraph mark, which keeps them apart once the
    // line between them is gone.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(replaced(c.doc, c.pairs, c.reload_flag), c.expected);
    }
}

TEST(MergeEngine, LongerValuesSplitAndShorterOnesPullWordsUp) {
    // 20 columns = 120 units; "aaaa" is 20 units, a blank 5.
    const Lines para{"x [v] aaaa aaaa", "bbbb bbbb bbbb\x14"};
    const Lines longer = replaced(para, {{"[v]", "cccc cccc cccc cccc"}}, 0, 20);
    // Each line holds as much as fits its 120 units: the rest moves down, the paragraph is filled again.
    EXPECT_EQ(longer, (Lines{"x cccc cccc cccc cccc", "aaaa aaaa bbbb bbbb bbbb\x14"}));
    // The limit is print width and not a number of characters: the second line is 24 characters
    // long and still fits 20 columns.
    for (const auto& l : longer) EXPECT_LE(text_width(l, SoftHyphen::CountsAsHyphen), column_width(20)) << l;

    // Both words of the second line fit behind "x y aaaa", so that line is used up and the
    // paragraph mark moves up with the last word.
    const Lines shorter = replaced({"x [v] aaaa", "bbbb bbbb\x14"}, {{"[v]", "y"}}, 0, 20);
    EXPECT_EQ(shorter, (Lines{"x y aaaa bbbb bbbb\x14"}));
    // With four words below, three fit and make a line of 23 characters. The fourth would make it
    // 28, so it stays behind with the paragraph mark.
    const Lines partly = replaced({"x [v] aaaa", "bbbb bbbb bbbb bbbb\x14"}, {{"[v]", "y"}}, 0, 20);
    EXPECT_EQ(partly, (Lines{"x y aaaa bbbb bbbb bbbb", "bbbb\x14"}));
}

TEST(MergeEngine, SplitKeepsAttributesAndControlCounts) {
    // Six words of 20 units and the five blanks between them already take 145 of the 120 units, so
    // the line has to break. The literal is in two parts because "b" is a hex digit and would
    // otherwise be read into the \x02 escape.
    SharedBlock b = with_lines({"aaaa aaaa aaaa aaaa aaaa aaaa \x02" "b"}, 20);
    b.attr(1, 2) = 1;
    ASSERT_TRUE(split_wide_line(b, 1));
    EXPECT_EQ(b.last_line, 2);
    EXPECT_EQ(b.attr(2, 0), 10);
    EXPECT_EQ(b.attr(2, 1), 20);
    EXPECT_EQ(b.attr(1, 2) + b.attr(2, 2), 1);
    EXPECT_EQ(b.attr(2, 2), b.doc_lines[2].find('\x02') != std::string::npos ? 1 : 0);
    SharedBlock one_word = with_lines({std::string(40, 'w')}, 20);
    EXPECT_FALSE(split_wide_line(one_word, 1));  // no blank: the line stays
}

TEST(MergeEngine, Records) {
    // What stands before the first comma is not a field, which is why "id" is missing from the
    // next result.
    EXPECT_EQ(record_field_values(",John,Smith,NY,"), (Lines{"John", "Smith", "NY"}));
    EXPECT_EQ(record_field_values("id,John,Smith"), (Lines{"John"}));  // a field needs the comma after it
    // Nothing up to the \xFF reaches the result. The empty field between two commas keeps its
    // place, so "c" is still the third value and stays in step with the third name.
    EXPECT_EQ(record_field_values("junk,x\xFF,a,,c,"), (Lines{"a", "", "c"}));
    EXPECT_TRUE(record_field_values("no commas").empty());
    // Twenty commas enclose 19 empty fields; the result stops at 16.
    EXPECT_EQ(record_field_values(std::string(20, ',')).size(), 16u);
}

TEST(MergeEngine, Conditions) {
    EXPECT_EQ(split_conditions("STATE=NY,[@A]X.TXT"), (Lines{"STATE=NY", "[@A]X.TXT"}));
    // Empty pieces before the first comma and after the last are dropped.
    EXPECT_EQ(split_conditions(",A,"), Lines{"A"});
    EXPECT_TRUE(split_conditions("").empty());

    // A name and its value share an index: `merge_names[1]` is tested against `fields[1]`, "NY".
    // The names carry brackets, but a condition writes them without.
    SharedBlock b = fresh_block();
    b.merge_names[0] = "[NAME]";
    b.merge_names[1] = "[STATE]";
    b.merge_names[2] = "[AGE]";
    const Lines fields{"Ann", "NY", "42"};
    const struct {
        std::string condition;
        bool passed;
        std::string token, file;
    } cases[] = {
        {"STATE=NY", true, "", ""},
        {"STATE=CA", false, "", ""},
        {"AGE>40", true, "", ""},
        {"AGE<40", false, "", ""},
        {"STATE=CA[@B] B.TXT", false, "[@B]", "B.TXT"},
        {"STATE=NY[@B] B.TXT", true, "[@B]", "B.TXT"},
        {"[@C X.TXT", true, "[@C]", "X.TXT"},
        {"[@]] Y.TXT", true, "[@]", "] Y.TXT"},
        {"nothing to test", true, "", ""},
    };
    // The insert is reported even when the test fails, as in "STATE=CA[@B] B.TXT", so a caller has
    // to look at `passed` before using it. A token ends at its first "]", and one left open, as in
    // "[@C X.TXT", is closed.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.condition);
        const ConditionOutcome o = evaluate_condition(c.condition, b, fields);
        EXPECT_EQ(o.passed, c.passed);
        EXPECT_EQ(o.insert_token.value_or(""), c.token);
        EXPECT_EQ(o.insert_file, c.file);
    }
    // A record without the field fails the test.
    EXPECT_FALSE(evaluate_condition("AGE>1", b, {"Ann"}).passed);
    // The "10" between the two \xFE codes and the paragraph mark are left out, and the given blank
    // follows each line.
    EXPECT_EQ(insert_text({"one\xFE" "10\xFE", "two\x14"}, " "), "one two ");
}

TEST(MergeEngine, OwnVariables) {
    SharedBlock b = with_lines({"[city] [*city] [Name] [name]", "/[skip]", "[a][b][c][d][e][f][g][h]"});
    b.merge_names[0] = "[name]";
    // "[Name]" is left out along with "[name]", so merge names match in any case. A line starting
    // with "/" is passed over, and the list ends at nine tokens, without "[h]".
    EXPECT_EQ(own_variable_tokens(b), (Lines{"[city]", "[*city]", "[a]", "[b]", "[c]", "[d]", "[e]", "[f]", "[g]"}));
}

TEST(MergeEngine, MasterCopy) {
    SharedBlock b = with_lines({"one", "two"});
    b.attr(2, 2) = 3;
    ASSERT_TRUE(make_master_copy(b));
    EXPECT_EQ(b.doc_lines[80], "/.PMLS\x14");
    EXPECT_EQ(b.doc_lines[82], "two");
    EXPECT_EQ(b.doc_lines[83], "/.PMLE\x14");
    b.doc_lines[1] = "changed";
    insert_document_line(b, 2);  // the copy moves down with the lines after it
    // The insert has pushed the start marker from 80 to 81, so the copy must be found by its
    // markers and not by a fixed line number. The line count goes back to two as well.
    ASSERT_TRUE(restore_master_copy(b));
    EXPECT_EQ(document(b), (Lines{"one", "two"}));
    EXPECT_EQ(b.attr(2, 2), 3);
    EXPECT_EQ(b.doc_lines[80], "");
    SharedBlock big = with_lines(Lines(503, "x"));
    EXPECT_FALSE(make_master_copy(big));
    // No copy was made here, so there is nothing to restore.
    SharedBlock none = with_lines({"a"});
    EXPECT_FALSE(restore_master_copy(none));
}

// The plain-print formatter's rules: measured in characters, word halves
// joined again at soft hyphens, a condition's value read up to its first "@".
constexpr MergeRules plain_rules{true, true, true, true};

TEST(PlainMerge, ReplacementFilledByCharacters) {
    // 20 characters a line: "MMMM" counts 4 like "iiii".
    SharedBlock b = with_lines({"x [v] aaaa", "MMMM MMMM MMMM MMMM\x14"}, 20);
    // The empty second argument is the callback that asks for prompted variables; no pair here has
    // one.
    Substitution s(b, {}, plain_rules);
    s.add_pair(std::string("[v]") + pair_separator + "y", PairMode::Collect);
    s.replace_pairs(1);
    // The first line is 18 characters long; another "MMMM" with its blank would make 23, over the
    // 20 allowed.
    EXPECT_EQ(document(b), (Lines{"x y aaaa MMMM MMMM", "MMMM MMMM\x14"}));

    SharedBlock wide = with_lines({std::string(18, 'a') + " [v]"}, 20);
    Substitution grow(wide, {}, plain_rules);
    grow.add_pair(std::string("[v]") + pair_separator + "long", PairMode::Collect);
    grow.replace_pairs(1);
    // With the value in, the line has 23 characters. It breaks at the blank, which is kept on
    // neither line.
    EXPECT_EQ(document(wide), (Lines{std::string(18, 'a'), "long"}));
}

TEST(PlainMerge, ReflowJoinsASoftHyphenatedWord) {
    SharedBlock b = with_lines({"aaaa", "bbbb exam\x16", "ple rest\x14"}, 10);
    reflow_paragraph_by_width(b, 2, plain_rules);
    EXPECT_EQ(document(b), (Lines{"aaaa bbbb", "example", "rest\x14"}));
    // propprint's reflow leaves the halves apart.
    SharedBlock p = with_lines({"aaaa", "bbbb exam\x16", "ple rest\x14"}, 10);
    reflow_paragraph_by_width(p, 2);
    // Any line may hold the hyphen, because where the lines break here depends on print widths.
    bool hyphen_kept = false;
    for (const auto& l : document(p)) hyphen_kept = hyphen_kept || l.find('\x16') != std::string::npos;
    EXPECT_TRUE(hyphen_kept);
}

TEST(PlainMerge, ConditionValueEndsAtTheFirstAt) {
    SharedBlock b = fresh_block();
    b.merge_names[0] = "[STATE]";
    const Lines fields{"NY"};
    EXPECT_TRUE(evaluate_condition("STATE=NY@", b, fields, plain_rules).passed);
    // Without the plain rules the "@" is part of the value, and "NY@" is not "NY".
    EXPECT_FALSE(evaluate_condition("STATE=NY@", b, fields).passed);
    // With an insert the value keeps the "[" and the test never holds.
    const ConditionOutcome o = evaluate_condition("STATE=NY[@B] B.TXT", b, fields, plain_rules);
    EXPECT_FALSE(o.passed);
    // The insert token is still found, although the value was read past the "[" that opens it.
    EXPECT_EQ(o.insert_token.value_or(""), "[@B]");
    EXPECT_TRUE(evaluate_condition("STATE=NY[@B] B.TXT", b, fields).passed);
}

}  // namespace
}  // namespace tv
