/*
 * Packs 32-bit pixels into tight 8-bit rows and has libspng compress them into a PNG held in
 * memory. A first pass tries one grey byte a pixel; the first row with a colour ends it, and a
 * second pass starts again with three bytes a pixel. A libspng error status becomes a RenderError.
 */
#include "preview/png_image.hpp"

#include <spng.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "preview/render.hpp"

namespace tv::preview {
namespace {

// The rows as 8-bit grey, or nothing when some pixel has a colour.
bool grey_rows(const unsigned char* pixels, int width, int height, int stride, unsigned char* out) {
    for (int y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(stride));
        // Gathers the differing bits of a whole row, tested once at its end. 0x808080 has b = 0x80
        // and leaves 0x808080 ^ 0x808080 = 0; 0xFF0000 has b = 0 and leaves 0xFF0000, a colour.
        uint32_t colour = 0;
        for (int x = 0; x < width; ++x) {
            const uint32_t p = row[x];
            const uint32_t b = p & 0xFF;
            // Grey when the red and green bytes repeat the blue one.
            colour |= (p & 0xFFFFFF) ^ (b * 0x010101);
            *out++ = static_cast<unsigned char>(b);
        }
        // The rows before this one are already in `out`, which is then no complete picture.
        if (colour != 0) return false;
    }
    return true;
}

void rgb_rows(const unsigned char* pixels, int width, int height, int stride, unsigned char* out) {
    for (int y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(stride));
        for (int x = 0; x < width; ++x) {
            const uint32_t p = row[x];
            *out++ = static_cast<unsigned char>(p >> 16);
            *out++ = static_cast<unsigned char>(p >> 8);
            *out++ = static_cast<unsigned char>(p);
        }
    }
}

struct ContextFree {
    void operator()(spng_ctx* c) const { spng_ctx_free(c); }
};

void check(int status) {
    if (status != 0) throw RenderError(std::string("PNG encoding: ") + spng_strerror(status));
}

}  // namespace

std::string encode_png(const unsigned char* pixels, int width, int height, int stride) {
    const auto w = static_cast<std::size_t>(width), h = static_cast<std::size_t>(height);
    std::vector<unsigned char> image(w * h);
    const bool grey = grey_rows(pixels, width, height, stride, image.data());
    if (!grey) {
        // The second pass writes the buffer from its start, over the grey bytes.
        image.resize(3 * w * h);
        rgb_rows(pixels, width, height, stride, image.data());
    }
    std::unique_ptr<spng_ctx, ContextFree> ctx(spng_ctx_new(SPNG_CTX_ENCODER));
    if (!ctx) throw RenderError("PNG encoding: out of memory");
    check(spng_set_option(ctx.get(), SPNG_ENCODE_TO_BUFFER, 1));
    spng_ihdr ihdr{};
    ihdr.width = static_cast<uint32_t>(width);
    ihdr.height = static_cast<uint32_t>(height);
    ihdr.bit_depth = 8;
    ihdr.color_type = grey ? SPNG_COLOR_TYPE_GRAYSCALE : SPNG_COLOR_TYPE_TRUECOLOR;
    check(spng_set_ihdr(ctx.get(), &ihdr));
    check(spng_set_option(ctx.get(), SPNG_FILTER_CHOICE, SPNG_FILTER_CHOICE_NONE));
    check(spng_set_option(ctx.get(), SPNG_IMG_COMPRESSION_LEVEL, 2));
    // SPNG_FMT_PNG says the bytes already have the layout set in ihdr, so the size must be w * h
    // for grey or 3 * w * h for RGB.
    check(spng_encode_image(ctx.get(), image.data(), image.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE));
    std::size_t size = 0;
    int error = 0;
    // The caller owns the buffer libspng hands over, and it comes from malloc, hence free.
    std::unique_ptr<void, decltype(&std::free)> png(spng_get_png_buffer(ctx.get(), &size, &error), &std::free);
    check(error);
    if (!png) throw RenderError("PNG encoding: no picture made");
    return std::string(static_cast<const char*>(png.get()), size);
}

}  // namespace tv::preview
