// The PNG of a sheet against a checked-in picture. The pictures are compared
// by the ink in blocks of 32 by 8 pixels (about a line high at 40 dots an
// inch), so that a new version of the faces (strokes a little heavier or
// lighter) passes and a line printed in the wrong place does not.
#include <gtest/gtest.h>

#include <algorithm>
#include <cairo.h>
#include <cmath>
#include <memory>

#include "preview_rig.hpp"

namespace tv {
namespace {

using namespace preview_test;
using testing::run_torvale;
using testing::ScratchDir;

struct Picture {
    int width = 0, height = 0;
    std::vector<double> ink;  // 0 white .. 1 black, a pixel each
};

Picture load_png(const std::string& path) {
    std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> s(cairo_image_surface_create_from_png(path.c_str()),
                                                                        cairo_surface_destroy);
    Picture p;
    if (cairo_surface_status(s.get()) != CAIRO_STATUS_SUCCESS) return p;
    cairo_surface_flush(s.get());
    p.width = cairo_image_surface_get_width(s.get());
    p.height = cairo_image_surface_get_height(s.get());
    const int stride = cairo_image_surface_get_stride(s.get());
    const unsigned char* data = cairo_image_surface_get_data(s.get());
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            const unsigned char* px = data + y * stride + 4 * x;  // B, G, R, unused
            p.ink.push_back(1.0 - (px[0] + px[1] + px[2]) / (3.0 * 255));
        }
    return p;
}

// How far two pictures differ: the ink of each block of 32 by 8 pixels as a
// share of the picture's whole ink (so that strokes a little heavier or
// lighter everywhere cancel out), and the largest difference of a block
// against the ink of an average inked block of the checked-in picture.
double block_difference(const Picture& a, const Picture& b) {
    if (a.width != b.width || a.height != b.height || a.ink.empty()) return 1e9;
    constexpr int bw = 32, bh = 8;
    const auto blocks = [&](const Picture& p) {
        std::vector<double> out;
        double total = 0;
        for (int by = 0; by < p.height; by += bh)
            for (int bx = 0; bx < p.width; bx += bw) {
                double sum = 0;
                for (int y = by; y < std::min(by + bh, p.height); ++y)
                    for (int x = bx; x < std::min(bx + bw, p.width); ++x) sum += p.ink[static_cast<std::size_t>(y * p.width + x)];
                out.push_back(sum);
                total += sum;
            }
        for (double& v : out) v = total > 0 ? v / total : 0;
        return out;
    };
    const std::vector<double> x = blocks(a), y = blocks(b);
    double inked = 0, count = 0, worst = 0;
    for (std::size_t i = 0; i < y.size(); ++i) {
        if (y[i] > 0) inked += y[i], ++count;
        worst = std::max(worst, std::abs(x[i] - y[i]));
    }
    return count > 0 ? worst / (inked / count) : 1e9;
}

// Faces drawn fitted to the pixel grid or not, or every stroke bold, come
// to about 0.26 against the same sheet; a line one line too low to 1.5.
constexpr double threshold = 0.5;

// The report's printout and its first sheet at 40 dots an inch.
std::string report_stream(const ScratchDir& dir) {
    const auto r = run_torvale(dir, {"run", "propprint", "--request", "2", "--doc", std::string(TV_SOURCE_DIR) + "/examples/docs/REPORT.QV",
                                     "--set", "reverse_feed_code=68", "--printer", "S.OUT"});
    if (r.status != 0) throw std::runtime_error(r.err);
    return dir.read("S.OUT");
}

Picture first_sheet(const ScratchDir& dir, const std::string& stream, const std::string& folder, const Args& more = {}) {
    dir.write(folder + ".OUT", stream);
    const auto r = run_torvale(dir, Args{"preview", folder + ".OUT", "--png", folder, "--dpi", "40", "--pages", "1"} + more);
    if (r.status != 0) throw std::runtime_error(r.err);
    return load_png((dir / folder / "page-0001.png").string());
}

TEST(PreviewPng, FirstSheetOfTheReportMatchesItsPicture) {
    ScratchDir dir;
    const std::string stream = report_stream(dir);
    const Picture golden = load_png(std::string(TV_SOURCE_DIR) + "/tests/preview/golden/report-page1.png");
    ASSERT_EQ(golden.width, 340);
    ASSERT_EQ(golden.height, 440);
    const Picture now = first_sheet(dir, stream, "now");
    EXPECT_LT(block_difference(now, golden), threshold);

    // One line printed a line too low is caught.
    // The title is the seventh printer line.
    std::size_t title = 0;
    for (int k = 0; k < 6; ++k) title = stream.find("\r\n", title) + 2;
    std::string moved = stream;
    moved.insert(moved.find("\r\n", title), "\x1B" "D\x1B" "D");
    moved.insert(title, "\x1BU\x1BU");
    EXPECT_GT(block_difference(first_sheet(dir, moved, "moved"), golden), threshold);

    // Heavier strokes everywhere (the whole sheet in bold) pass.
    std::string heavy = "\x1BO" + stream;
    EXPECT_LT(block_difference(first_sheet(dir, heavy, "heavy"), golden), threshold);
}

TEST(PreviewPng, TallGlyphsOnTheFirstLineAreNotCutAtTheTop) {
    // Capitals with accents, a box line and a full block on the sheet's
    // first print line, in fixed pitch and under width commands; and the
    // same on the second line, which stays where it was.
    const struct {
        const char* name;
        std::string line;
    } cases[] = {
        {"fixed", "\x8E\x90\xB3\xDB\x8E\x90\xB3\xDB"},
        {"proportional", "\x1B\x1F\x07 \x1B\x1F\x0F\x8E\x1B\x1F\x0E\x90\x1B\x1F\x0D\x8E\x90"},
    };
    for (const auto& c : cases) {
        ScratchDir dir;
        const auto ink_rows = [&](const std::string& stream) {
            dir.write("S.OUT", stream);
            const auto r = run_torvale(dir, {"preview", "S.OUT", "--png", "p", "--dpi", "288", "--pages", "1"});
            if (r.status != 0) throw std::runtime_error(r.err);
            const Picture p = load_png((dir / "p" / "page-0001.png").string());
            std::vector<double> rows(static_cast<std::size_t>(p.height), 0.0);
            for (int y = 0; y < p.height; ++y)
                for (int x = 0; x < p.width; ++x) rows[static_cast<std::size_t>(y)] += p.ink[static_cast<std::size_t>(y * p.width + x)];
            return rows;
        };
        const auto first_inked = [](const std::vector<double>& rows) {
            return static_cast<int>(std::find_if(rows.begin(), rows.end(), [](double v) { return v > 0; }) - rows.begin());
        };
        // 4 pixels a point. On the second line (12 pt lower) the tall glyphs
        // reach above the line's top; on the first they start below the
        // sheet's edge: that line alone stands 3 pt (12 pixels) lower.
        const std::vector<double> first = ink_rows(c.line + "\r\n");
        const std::vector<double> second = ink_rows("\r\n" + c.line + "\r\n");
        EXPECT_LT(first_inked(second), 48) << c.name;
        EXPECT_GE(first_inked(first), 1) << c.name;
        EXPECT_EQ(first_inked(first), first_inked(second) - 48 + 12) << c.name;
    }
}

}  // namespace
}  // namespace tv
