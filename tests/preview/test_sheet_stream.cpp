// The printout handed on sheet by sheet: each sheet gets exactly the marks
// the whole printout gives it, in the same order, also when reverse feeds go
// back onto a sheet, when the stream is read from a file through a window
// much smaller than it, and past the sheet limit.
#include <gtest/gtest.h>

#include <fcntl.h>

#include <random>
#include <string>
#include <vector>

#include "preview/printer_model.hpp"
#include "preview/text_preview.hpp"
#include "support/run_torvale.hpp"

namespace tv::preview {
namespace {

using namespace std::string_literals;

bool same(const Mark& a, const Mark& b) {
    return a.sheet == b.sheet && a.x == b.x && a.y == b.y && a.left == b.left && a.width == b.width && a.pass == b.pass &&
           a.after == b.after && a.lead == b.lead && a.ch == b.ch && a.face == b.face && a.style == b.style;
}

// Checks the sheets handed on against interpret() of the whole stream.
template <class Bytes>
void expect_sheets_as_whole(Bytes& bytes, std::string_view whole, const Profile& profile, const ModelOptions& o, int limit) {
    const Printout all = interpret(whole, profile, o);
    const SheetPlan plan = plan_sheets(bytes, profile, o, limit);
    EXPECT_EQ(plan.summary.sheets, all.sheets);
    EXPECT_EQ(plan.summary.skipped, all.skipped);
    EXPECT_TRUE(plan.summary.marks.empty());
    int next = 0;
    interpret_sheets(bytes, profile, o, plan, [&](int s, std::span<const Mark> marks) {
        ASSERT_EQ(s, next++) << "sheets out of order";
        const auto want = all.sheet(s);
        ASSERT_EQ(marks.size(), want.size()) << "sheet " << s;
        for (std::size_t k = 0; k < marks.size(); ++k) ASSERT_TRUE(same(marks[k], want[k])) << "sheet " << s << " mark " << k;
    });
    EXPECT_EQ(next, std::min(limit, all.sheets));
}

TEST(SheetStream, EachSheetGetsTheMarksOfTheWholePrintout) {
    const Profile& daisy = *find_profile("daisy");
    const Profile& dot = *find_profile("dotmatrix");
    ModelOptions three_lines;
    three_lines.form_length = 3 * line_feed;
    struct Case {
        const char* name;
        std::string stream;
        int limit;
    };
    const Case cases[] = {
        {"three sheets", "a\r\nb\r\nc\r\nd\r\ne\r\nf\r\ng   h\r\n", 100},
        {"back onto the sheet before", "a\r\nb\r\nc\r\n\x1B" "D\x1B" "Dx   \r\nd\r\n\x1B" "D\x1B" "D\x1B" "D\x1B" "Dy\r\n", 100},
        {"form feeds and empty sheets", "a\f\f\fb\r\n\f", 100},
        {"blanks after a sheet's last mark", "ab        \r\n\r\n\r\n\r\nc", 100},
        {"past the limit", "a\r\nb\r\nc\r\nd\r\ne\r\nf\r\ng\r\nh\r\ni\r\nj\r\n", 2},
        {"nothing", "", 100},
    };
    for (const Case& c : cases)
        for (const Profile* p : {&daisy, &dot}) {
            SCOPED_TRACE(std::string(c.name) + " / " + std::string(p->name));
            std::string_view bytes = c.stream;
            expect_sheets_as_whole(bytes, c.stream, *p, three_lines, c.limit);
        }
    std::mt19937 rng(1083);
    for (int round = 0; round < 300; ++round) {
        std::string s(rng() % 900, '\0');
        for (char& ch : s) ch = rng() % 2 == 0 ? "\x1B\x1F\r\n\f\b DUAa2x"[rng() % 13] : static_cast<char>(rng() % 256);
        ModelOptions o;
        o.form_length = 1 + static_cast<int>(rng() % 100);
        for (const Profile* p : {&daisy, &dot}) {
            SCOPED_TRACE(round);
            std::string_view bytes = s;
            expect_sheets_as_whole(bytes, s, *p, o, 1 + static_cast<int>(rng() % 40));
        }
    }
}

// A stream several times the reader's window, with commands across every
// window edge, read from its file.
TEST(SheetStream, AFileReadThroughItsWindowGivesTheSameSheets) {
    testing::ScratchDir dir;
    std::string stream;
    std::mt19937 rng(7);
    while (stream.size() < 300000) {
        stream += "\x1B\x1F"s + static_cast<char>(5 + rng() % 20) + "word" + static_cast<char>('a' + rng() % 26) + "  ";
        if (rng() % 8 == 0) stream += "\r\n";
        if (rng() % 200 == 0) stream += "\x1B" "D\x1B" "D\f";
    }
    dir.write("S.OUT", stream);
    const int fd = ::open((dir / "S.OUT").c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    StreamFile file(fd, stream.size(), "S.OUT");
    EXPECT_EQ(file.head(10), stream.substr(0, 10));
    expect_sheets_as_whole(file, stream, *find_profile("daisy"), ModelOptions{}, 9999);
}

}  // namespace
}  // namespace tv::preview
