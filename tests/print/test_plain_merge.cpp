// The mail merge under the plain-print formatter's rules: measured in
// characters, word halves joined again at soft hyphens, a condition's value
// read up to its first "@", and a failed test that always skips the record.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/editor_defaults.hpp"
#include "print/merge_engine.hpp"

namespace tv {
namespace {

using Lines = std::vector<std::string>;
constexpr MergeRules plain_rules{true, true, true, true};

SharedBlock with_lines(const Lines& lines, int length) {
    SharedBlock b = fresh_block();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        b.doc_lines[i + 1] = lines[i];
        b.attr(static_cast<int>(i + 1), 0) = 10;
        b.attr(static_cast<int>(i + 1), 1) = static_cast<int16_t>(length);
    }
    b.last_line = static_cast<int16_t>(lines.size());
    return b;
}

Lines document(const SharedBlock& b) {
    Lines out;
    for (int i = 1; i <= b.last_line; ++i) out.push_back(b.doc_lines[static_cast<std::size_t>(i)]);
    return out;
}

TEST(PlainMerge, ReplacementFilledByCharacters) {
    // 20 characters a line: "MMMM" counts 4 like "iiii".
    SharedBlock b = with_lines({"x [v] aaaa", "MMMM MMMM MMMM MMMM\x14"}, 20);
    Substitution s(b, {}, plain_rules);
    s.add_pair(std::string("[v]") + pair_separator + "y", PairMode::Collect);
    s.replace_pairs(1);
    EXPECT_EQ(document(b), (Lines{"x y aaaa MMMM MMMM", "MMMM MMMM\x14"}));

    SharedBlock wide = with_lines({std::string(18, 'a') + " [v]"}, 20);
    Substitution grow(wide, {}, plain_rules);
    grow.add_pair(std::string("[v]") + pair_separator + "long", PairMode::Collect);
    grow.replace_pairs(1);
    EXPECT_EQ(document(wide), (Lines{std::string(18, 'a'), "long"}));
}

TEST(PlainMerge, ReflowJoinsASoftHyphenatedWord) {
    SharedBlock b = with_lines({"aaaa", "bbbb exam\x16", "ple rest\x14"}, 10);
    reflow_paragraph_by_width(b, 2, plain_rules);
    EXPECT_EQ(document(b), (Lines{"aaaa bbbb", "example", "rest\x14"}));
    // propprint's reflow leaves the halves apart.
    SharedBlock p = with_lines({"aaaa", "bbbb exam\x16", "ple rest\x14"}, 10);
    reflow_paragraph_by_width(p, 2);
    bool hyphen_kept = false;
    for (const auto& l : document(p)) hyphen_kept = hyphen_kept || l.find('\x16') != std::string::npos;
    EXPECT_TRUE(hyphen_kept);
}

TEST(PlainMerge, ConditionValueEndsAtTheFirstAt) {
    SharedBlock b = fresh_block();
    b.merge_names[0] = "[STATE]";
    const Lines fields{"NY"};
    EXPECT_TRUE(evaluate_condition("STATE=NY@", b, fields, plain_rules).passed);
    EXPECT_FALSE(evaluate_condition("STATE=NY@", b, fields).passed);
    // With an insert the value keeps the "[" and the test never holds.
    const ConditionOutcome o = evaluate_condition("STATE=NY[@B] B.TXT", b, fields, plain_rules);
    EXPECT_FALSE(o.passed);
    EXPECT_EQ(o.insert_token.value_or(""), "[@B]");
    EXPECT_TRUE(evaluate_condition("STATE=NY[@B] B.TXT", b, fields).passed);
}

}  // namespace
}  // namespace tv
