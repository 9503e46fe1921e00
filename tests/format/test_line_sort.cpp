// Line sort: byte order, numeric order, record fields, stability.
#include <gtest/gtest.h>

#include "format/line_sort.hpp"
#include "format_rig.hpp"

namespace tv {
namespace {

using namespace format;
using namespace testing;

std::vector<std::string> sorted(const std::vector<std::string>& lines, SortOrder order, int field = 0) {
    SharedBlock b = fresh_block();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        line(b, static_cast<int>(i) + 2) = lines[i];
        b.attr(static_cast<int>(i) + 2, 0) = static_cast<int16_t>(i + 1);  // a mark of where the line came from
    }
    line(b, 1) = "before";
    b.last_line = static_cast<int16_t>(lines.size() + 1);
    // Both ends of the range are inclusive: five lines occupy 2 to 6. Field 0 means that the whole
    // line is the key.
    sort_lines(b, LineRange{2, static_cast<int>(lines.size()) + 1}, order, field);
    std::vector<std::string> out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const int n = static_cast<int>(i) + 2;
        out.push_back(line(b, n));
        // The attributes travel with their line.
        EXPECT_EQ(lines[static_cast<std::size_t>(b.attr(n, 0) - 1)], line(b, n));
    }
    EXPECT_EQ(line(b, 1), "before");
    return out;
}

TEST(LineSort, Orders) {
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        SortOrder order;
        int field;
        std::vector<std::string> expected;
    };
    // Numeric keys are read from the start of the text: " 2.5" skips its blank, "5 b" counts as 5,
    // and "none" or an empty field counts as 0, which puts them after -3 but before 2.5 or 7. The
    // byte 0x84 sorts after "zz", so bytes must be compared as unsigned values. Lines with equal
    // keys stay in their input order, hence "5 b" before "5 a".
    const Case cases[] = {
        {"byte order, capitals first", {"smith", "Smith", "adams", "Adams", "Ad"}, SortOrder::Alphabetic, 0,
         {"Ad", "Adams", "Smith", "adams", "smith"}},
        {"bytes above 127 after letters", {"\x84x", "zz", "a"}, SortOrder::Alphabetic, 0, {"a", "zz", "\x84x"}},
        {"numbers by value", {"10", "9", "none", "-3", " 2.5"}, SortOrder::Numeric, 0, {"-3", "none", " 2.5", "9", "10"}},
        {"equal keys keep their order", {"5 b", "5 a", "1 z", "5 c"}, SortOrder::Numeric, 0, {"1 z", "5 b", "5 a", "5 c"}},
        {"by the second field of records", {",Smith,42,x", ",Jones,,y", ",Brown,7,z"}, SortOrder::Numeric, 2,
         {",Jones,,y", ",Brown,7,z", ",Smith,42,x"}},
        {"by the first field", {"b,1", "a,2"}, SortOrder::Alphabetic, 1, {"a,2", "b,1"}},
    };
    for (const auto& c : cases) EXPECT_EQ(sorted(c.lines, c.order, c.field), c.expected) << c.name;
}

TEST(LineSort, RecordFields) {
    struct Case {
        const char* line;
        int field;
        const char* expected;
    };
    // Fields count from 1. One leading comma is skipped, so ",Smith,42" and "Smith,42" give the
    // same fields, and a field number past the end gives an empty text.
    const Case cases[] = {
        {",Smith,42,x", 1, "Smith"}, {",Smith,42,x", 2, "42"}, {",Smith,42,x", 3, "x"}, {",Smith,42,x", 4, ""},
        {"Smith,42", 1, "Smith"},    {"Smith,42", 2, "42"},    {"", 2, ""},             {",,", 2, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(record_field(c.line, c.field), c.expected) << c.line << " " << c.field;
}

Args sort_args(const std::string& keys, const Args& extra = {}) {
    return with({"--function", "19", "--set", "block_first=1", "--set", "block_last=3", "--set", "last_line=3", "--set",
                 "doc_lines[1]=,Smith,42", "--set", "doc_lines[2]=,Adams,7", "--set", "doc_lines[3]=,Jones,100", "--keys", keys},
                extra);
}

TEST(LineSort, Runs) {
    struct Case {
        const char* name;
        std::string keys;
        std::vector<std::string> extra;
        std::string first, last;
    };
    // The position in merge_names gives the field number: "age" is the second name and so selects
    // the second field of the records.
    const std::vector<std::string> names{"--set", "lowercase_mode=1", "--set", "merge_names[0]=[name]", "--set",
                                         "merge_names[1]=[age]"};
    // Y picks the alphabetic order and N the numeric one. Once merge names are set, a field name
    // is typed before that answer. Sorted numerically as whole lines, the three records begin with
    // a comma and count as 0, so they keep their order; by age they sort as 7, 42, 100.
    const Case cases[] = {
        {"whole lines alphabetic", "Y", {}, ",Adams,7", ",Smith,42"},
        {"whole lines numeric", "N", {}, ",Smith,42", ",Jones,100"},
        {"by a record field", "age<Enter>N", names, ",Adams,7", ",Jones,100"},
        {"an unknown field sorts whole lines", "zip<Enter>Y", names, ",Adams,7", ",Smith,42"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        const auto r = run_docformat(dir, sort_args(c.keys, c.extra), {"doc_lines[1]", "doc_lines[3]", "request_code"});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.get("doc_lines[1]"), c.first);
        EXPECT_EQ(r.get("doc_lines[3]"), c.last);
        EXPECT_EQ(r.get("request_code"), "20");
    }
    ScratchDir dir;
    // This second block_last overrides the 3 from sort_args. Had the block stayed at three lines,
    // Y would have moved Adams to the top.
    auto args = sort_args("Y", {"--set", "block_last=1"});
    const auto r = run_docformat(dir, args, {"doc_lines[1]"});
    EXPECT_EQ(r.get("doc_lines[1]"), ",Smith,42");  // a block ending at line 1 is left alone
    EXPECT_NE(r.row(25).find("ALPHA ***"), std::string::npos);
}

}  // namespace
}  // namespace tv
