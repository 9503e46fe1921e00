// The document reader on garbage: random bytes, mutated documents, NUL
// bytes, a very long line and many lines. Nothing may crash; what cannot be
// read is a run-time error with its number; what loads saves and loads back
// the same. The libFuzzer target (fuzz/) runs the same checks where clang is
// available.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>

#include "../../fuzz/document_input.hpp"
#include "shared/base/decimal.hpp"
#include "support/run_torvale.hpp"

namespace tv {
namespace {

using testing::ScratchDir;

const std::set<int> reader_errors = {0, err::bad_argument, err::overflow, err::out_of_string_space};

int load_bytes(const ScratchDir& dir, const std::string& bytes, const std::string& name = "IN.DOC",
               ReaderKind kind = ReaderKind::Standard) {
    return fuzzing::load_document_bytes(bytes, dir.path(), name, kind);
}

TEST(DocumentReaderFuzz, RandomAndMutatedInputs) {
    ScratchDir dir;
    std::mt19937 rng(7);
    const auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    // Bytes that mean something to the reader come often.
    const std::string special = std::string("\xFE\xFF\x03\x04\x05\x06\x07\x08>0123456789-+. \r\n\0", 24);
    const auto random_byte = [&] { return pick(0, 2) ? special[static_cast<std::size_t>(pick(0, 23))] : static_cast<char>(pick(0, 255)); };

    std::string seed = "Title\xFE" "10\xFE" "60\xFE" "0\xFE\x03" "a\x03\x03\x03\x03\x03\x03\x03\x03\x03\x03\x04";
    for (int k = 0; k < 17; ++k) seed += "1\x04";
    seed += "\x05" "1\x05" "2\x05" "3\x05" "4\x05" "5\x05\x06\x06\x06\x06\x06\x06\x06\x06\x07\x07\x07\x07\x07\x07\x07\x07\x08I\x08";
    seed += "\xFF>2>10>1>0>1>54>60>6>0>66>h>a>b>f>c>d>1>e>\r\nline two\xFE" "5\xFE" "20\xFE" "1\xFE\r\nplain\r\n";

    std::map<int, int> seen;
    for (int round = 0; round < 3000; ++round) {
        std::string bytes;
        if (round % 2) {
            for (int n = pick(0, 400); n > 0; --n) bytes += random_byte();
        } else {
            bytes = seed;
            for (int n = pick(1, 8); n > 0; --n) {
                const auto at = static_cast<std::size_t>(pick(0, static_cast<int>(bytes.size())));
                switch (pick(0, 2)) {
                case 0: bytes.insert(at, 1, random_byte()); break;
                case 1: if (at < bytes.size()) bytes.erase(at, 1); break;
                default: if (at < bytes.size()) bytes[at] = random_byte(); break;
                }
            }
        }
        const std::string name = round % 5 == 0 ? "IN.BAT" : "IN.DOC";
        const ReaderKind kind = round % 3 == 0 ? ReaderKind::FileWindow : ReaderKind::Standard;
        const int error = load_bytes(dir, bytes, name, kind);
        ASSERT_TRUE(reader_errors.count(error)) << error;
        ++seen[error];
    }
    // The inputs reached loads that succeed, lines that lack separators and numbers too large.
    for (int e : {0, int(err::bad_argument), int(err::overflow)}) EXPECT_GT(seen[e], 0) << e;
}

TEST(DocumentReaderFuzz, NulBytesLongLinesAndManyLines) {
    ScratchDir dir;
    EXPECT_EQ(load_bytes(dir, std::string(10000, '\0')), 0);
    EXPECT_EQ(load_bytes(dir, std::string(100000, 'x')), err::out_of_string_space);
    EXPECT_EQ(load_bytes(dir, "short\xFE" "1\xFE" "2\xFE" "3\xFE" + std::string(100000, '\x03') + "\r\n"), 0);
    EXPECT_EQ(load_bytes(dir, "x\xFE" "1\xFE" "2\xFE" "3\xFE\xFF" + std::string(100000, '>')), err::out_of_string_space);
    EXPECT_EQ(load_bytes(dir, "x\xFE" "1\xFE" "2\xFE" "3\xFE\xFF" + std::string(30000, '>')), 0);
    std::string many;
    for (int i = 0; i < 5000; ++i) many += "l" + std::to_string(i) + "\xFE" + std::to_string(i % 80) + "\xFE" "60\xFE" "0\xFE\r\n";
    EXPECT_EQ(load_bytes(dir, many), 0);
    EXPECT_EQ(load_bytes(dir, std::string(5000, '\n')), 0);
    EXPECT_EQ(load_bytes(dir, std::string(5000, '\n'), "IN.DOC", ReaderKind::FileWindow), 0);
}

}  // namespace
}  // namespace tv
