// The plain reader of `torvale run` lines against the parser: every line
// the plain reader takes, it reads exactly as the parser does, and it leaves
// to the parser every line whose reading depends on the parser's own rules.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/run_options.hpp"

namespace tv {
namespace {

struct Line {
    std::vector<std::string> words;  // after "torvale run"
    std::vector<const char*> argv;
    explicit Line(std::vector<std::string> w) : words(std::move(w)) {
        argv = {"torvale", "run"};
        for (const auto& s : words) argv.push_back(s.c_str());
    }
    int argc() const { return static_cast<int>(argv.size()); }
};

std::string shown(const std::vector<std::string>& words) {
    std::string out;
    for (const auto& w : words) out += " [" + w + "]";
    return out;
}

TEST(RunLine, ThePlainReaderReadsItsLinesAsTheParserDoes) {
    const std::vector<std::vector<std::string>> lines = {
        {"propprint", "--request", "2", "--doc", "BENCH.DOC", "--printer", "/dev/null"},
        {"TORVALEX", "--set", "error_number=53", "--keys", "x"},
        {"TORVALEX", "--block", "F.BLK", "--set", "a=1", "--set", "b[2]=x=y", "--get", "a", "--get", "b[2]"},
        {"--doc", "A.DOC", "--request", "3", "propprint"},
        {"propprint", "--request=0", "--function=123456789", "--doc=A.DOC", "--keys=<Enter><F1>"},
        {"propprint", "--open", "1=DATA.TXT", "--open=2=MORE.TXT", "--printer", "|cat > out", "--date", "01-02-2003"},
        {"calcindex", "--string-space", "100", "--printer-limit", "500", "--file-name", "<65>B", "--printer-fault", "paper@10"},
        {"helpmenu", "--screen", "/dev/null", "--attrs", "A.TXT", "--trace", "T.TXT", "--save", "S.DOC"},
        {"run", "--keys", "run"},
        {"propprint", "--keys", "a b  c"},
    };
    for (const auto& words : lines) {
        const Line l(words);
        const auto plain = read_plain_run_line(l.argc(), l.argv.data());
        const auto parsed = parse_run_line(l.argc(), l.argv.data());
        ASSERT_TRUE(plain.has_value()) << shown(words);
        ASSERT_TRUE(parsed.has_value()) << shown(words);
        EXPECT_TRUE(*plain == *parsed) << shown(words);
    }
    const Line bench({"propprint", "--request", "2", "--doc", "BENCH.DOC", "--printer", "/dev/null"});
    const auto o = read_plain_run_line(bench.argc(), bench.argv.data());
    ASSERT_TRUE(o.has_value());
    EXPECT_EQ(o->program, "propprint");
    EXPECT_EQ(o->request, 2);
    EXPECT_EQ(o->doc_file, "BENCH.DOC");
    EXPECT_EQ(o->settings.printer, "/dev/null");
}

// Help, the checked options, numbers the parser reads in another base, an
// option given twice, values that are missing, empty or look like options,
// a second positional: all the parser's.
TEST(RunLine, LinesThatDependOnTheParsersRulesAreLeftToIt) {
    const std::vector<std::vector<std::string>> lines = {
        {"--help"},
        {"propprint", "-h"},
        {"propprint", "--request", "010"},
        {"propprint", "--request", "0x10"},
        {"propprint", "--request", "1234567890"},
        {"propprint", "--request", "+5"},
        {"propprint", "--request", "-3"},
        {"propprint", "--request=-3"},
        {"propprint", "--request", " 5"},
        {"propprint", "--keys-file", "K.TXT"},
        {"propprint", "--printer-timeout", "5"},
        {"propprint", "--lock-wait", "1"},
        {"propprint", "--doc", "A.DOC", "--doc", "B.DOC"},
        {"propprint", "--request", "1", "--request=2"},
        {"propprint", "--keys", "a", "--keys", "b"},
        {"propprint", "TORVALEX"},
        {"propprint", "--doc"},
        {"propprint", "--doc", ""},
        {"propprint", "--doc="},
        {"propprint", "--save", "-"},
        {"propprint", "--doc", "--keys"},
        {"propprint", "--bogus", "1"},
        {"propprint", "--"},
        {"--doc", "A.DOC"},
    };
    for (const auto& words : lines) {
        const Line l(words);
        EXPECT_FALSE(read_plain_run_line(l.argc(), l.argv.data()).has_value()) << shown(words);
    }
    // Why a leading zero is the parser's: it reads the number as octal.
    const Line octal({"propprint", "--request", "010"});
    const auto parsed = parse_run_line(octal.argc(), octal.argv.data());
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(parsed->request, 8);
    // A line of another command is neither's.
    const std::vector<const char*> edit = {"torvale", "edit", "A.DOC"};
    EXPECT_FALSE(read_plain_run_line(3, edit.data()).has_value());
}

}  // namespace
}  // namespace tv
