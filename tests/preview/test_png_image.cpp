// The PNG encoder of the preview: the picture it writes decodes to exactly
// the pixels drawn, as the stock writer's does; a page of greys is written
// as a grey picture, a page with colour as RGB.
#include <gtest/gtest.h>

#include <cairo.h>

#include <memory>
#include <string>
#include <vector>

#include "preview/png_image.hpp"
#include "preview/render.hpp"
#include "support/run_torvale.hpp"

namespace tv {
namespace {

using SurfacePtr = std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)>;

// The red, green and blue bytes of every pixel.
std::vector<unsigned char> rgb_of(cairo_surface_t* s) {
    cairo_surface_flush(s);
    const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
    const int stride = cairo_image_surface_get_stride(s);
    const unsigned char* data = cairo_image_surface_get_data(s);
    std::vector<unsigned char> out;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const unsigned char* px = data + y * stride + 4 * x;  // B, G, R, unused (little-endian)
            out.insert(out.end(), {px[2], px[1], px[0]});
        }
    return out;
}

SurfacePtr decoded(const std::string& path) {
    SurfacePtr s(cairo_image_surface_create_from_png(path.c_str()), cairo_surface_destroy);
    EXPECT_EQ(cairo_surface_status(s.get()), CAIRO_STATUS_SUCCESS) << path;
    return s;
}

TEST(PngImage, DecodesToThePixelsDrawnInGreyOrColour) {
    struct Case {
        const char* name;
        bool colour;
        int width, height;
    };
    const Case cases[] = {{"black print, grey strokes", false, 203, 97}, {"a red mark among the print", true, 203, 97}, {"one pixel", false, 1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::ScratchDir dir;
        SurfacePtr page(cairo_image_surface_create(CAIRO_FORMAT_RGB24, c.width, c.height), cairo_surface_destroy);
        cairo_t* cr = cairo_create(page.get());
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
        cairo_set_source_rgb(cr, 0, 0, 0);
        // Strokes off the pixel grid: anti-aliased edges of every grey.
        cairo_set_line_width(cr, 1.3);
        cairo_move_to(cr, 3.4, 40.7);
        cairo_curve_to(cr, 50.2, 2.1, 90.7, 80.3, 190.1, 30.6);
        cairo_stroke(cr);
        cairo_arc(cr, 30.3, 70.2, 12.7, 0, 6.3);
        cairo_fill(cr);
        cairo_set_source_rgb(cr, 0.5, 0.5, 0.5);
        cairo_rectangle(cr, 10.25, 60.5, 80.3, 0.6);
        cairo_fill(cr);
        if (c.colour) {
            cairo_set_source_rgb(cr, 0.9, 0.1, 0.2);
            cairo_rectangle(cr, 150, 70, 3.5, 2.5);
            cairo_fill(cr);
        }
        cairo_destroy(cr);
        cairo_surface_flush(page.get());
        const std::string png = preview::encode_png(cairo_image_surface_get_data(page.get()), c.width, c.height,
                                                    cairo_image_surface_get_stride(page.get()));
        ASSERT_GT(png.size(), 26u);
        EXPECT_EQ(static_cast<int>(png[25]), c.colour ? 2 : 0);  // colour type: RGB or grey
        dir.write("ours.png", png);
        ASSERT_EQ(cairo_surface_write_to_png(page.get(), (dir / "stock.png").c_str()), CAIRO_STATUS_SUCCESS);
        const auto ours = rgb_of(decoded((dir / "ours.png").string()).get());
        EXPECT_TRUE(ours == rgb_of(page.get()));
        EXPECT_TRUE(ours == rgb_of(decoded((dir / "stock.png").string()).get()));
    }
    // The font caches the text filled are given back, as torvale-preview does at its end.
    preview::release_font_caches();
}

}  // namespace
}  // namespace tv
