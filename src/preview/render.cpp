#include "preview/render.hpp"

#include <array>
#include <cairo-pdf.h>
#include <cairo.h>
#include <cmath>
#include <fontconfig/fontconfig.h>
#include <memory>
#include <vector>

#include "preview/output_file.hpp"
#include "shared/cp437.hpp"

namespace tv::preview {
namespace {

constexpr double pt_per_carriage = 72.0 / carriage_per_inch;  // 0.6 pt
constexpr double pt_per_paper = 72.0 / paper_per_inch;        // 1.5 pt
constexpr double fixed_size = 12.0;                           // pt: a pica face, 10 characters an inch
constexpr double proportional_size = 11.0;
constexpr double baseline = 9.0;  // pt below the top of the print line
constexpr double slant = -0.2;    // of the font size, for italic print

struct PaperSize {
    double width, height;  // pt
};
PaperSize paper_size(Paper p) { return p == Paper::A4 ? PaperSize{595.2756, 841.8898} : PaperSize{612, 792}; }

template <class T, void (*Free)(T*)> struct Deleter {
    void operator()(T* p) const { Free(p); }
};
using Surface = std::unique_ptr<cairo_surface_t, Deleter<cairo_surface_t, cairo_surface_destroy>>;
using Context = std::unique_ptr<cairo_t, Deleter<cairo_t, cairo_destroy>>;
using FontFace = std::unique_ptr<cairo_font_face_t, Deleter<cairo_font_face_t, cairo_font_face_destroy>>;
using ScaledFont = std::unique_ptr<cairo_scaled_font_t, Deleter<cairo_scaled_font_t, cairo_scaled_font_destroy>>;

// The four faces (fixed and proportional, regular and bold) and, for every
// byte, its glyph and natural advance (in ems).
class Fonts {
public:
    Fonts() {
        const char* families[2] = {"DejaVu Sans Mono", "DejaVu Serif"};
        for (int f = 0; f < 4; ++f) {
            faces_[f].reset(cairo_toy_font_face_create(families[f / 2], CAIRO_FONT_SLANT_NORMAL,
                                                       f % 2 ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL));
            glyphs_[f].fill(Glyph{});
        }
    }

    struct Glyph {
        bool known = false;
        unsigned long index = 0;
        double advance = 0;  // ems
        int face = 0;        // the face that has it (a proportional face without the glyph borrows the fixed one's)
    };

    cairo_font_face_t* face(int f) const { return faces_[f].get(); }

    const Glyph& glyph(int f, uint8_t ch) {
        Glyph& g = glyphs_[f][ch];
        if (!g.known) {
            g = look_up(f, ch);
            if (g.index == 0 && f >= 2) g = look_up(f - 2, ch);
            g.known = true;
        }
        return g;
    }

private:
    Glyph look_up(int f, uint8_t ch) {
        Glyph g;
        g.face = f;
        std::string utf8;
        append_cp437_glyph(utf8, ch);
        cairo_matrix_t size, ctm;
        cairo_matrix_init_scale(&size, 1000, 1000);
        cairo_matrix_init_identity(&ctm);
        std::unique_ptr<cairo_font_options_t, Deleter<cairo_font_options_t, cairo_font_options_destroy>> opts(
            cairo_font_options_create());
        cairo_font_options_set_hint_metrics(opts.get(), CAIRO_HINT_METRICS_OFF);
        ScaledFont sf(cairo_scaled_font_create(faces_[f].get(), &size, &ctm, opts.get()));
        cairo_glyph_t* glyphs = nullptr;
        int count = 0;
        if (cairo_scaled_font_text_to_glyphs(sf.get(), 0, 0, utf8.data(), static_cast<int>(utf8.size()), &glyphs, &count,
                                             nullptr, nullptr, nullptr) == CAIRO_STATUS_SUCCESS &&
            count >= 1) {
            g.index = glyphs[0].index;
            cairo_text_extents_t ext;
            cairo_scaled_font_glyph_extents(sf.get(), glyphs, 1, &ext);
            g.advance = ext.x_advance / 1000.0;
        }
        cairo_glyph_free(glyphs);
        return g;
    }

    std::array<FontFace, 4> faces_;
    std::array<std::array<Glyph, 256>, 4> glyphs_;
};

// Draws one sheet: runs of characters that share a scaled font go out in one
// call, in the order they were printed, so the text reads in order.
class SheetPainter {
public:
    SheetPainter(cairo_t* cr, Fonts& fonts, const RenderOptions& o) : cr_(cr), fonts_(fonts), offset_(o.home_offset) {}

    void paint(std::span<const Mark> marks) {
        cairo_set_source_rgb(cr_, 0, 0, 0);
        for (const Mark& m : marks) {
            const int f = (m.face == Face::Proportional ? 2 : 0) + ((m.style & bold) ? 1 : 0);
            const Fonts::Glyph& g = fonts_.glyph(f, m.ch);
            const double size = g.face >= 2 ? proportional_size : fixed_size;
            const double box = m.width * pt_per_carriage;
            const double natural = g.advance * size;
            cairo_matrix_t fm;
            cairo_matrix_init(&fm, natural > 0 ? size * box / natural : size, 0, (m.style & italic) ? slant * size : 0, size, 0, 0);
            if (!run_.empty() && (g.face != run_face_ || fm.xx != run_matrix_.xx || fm.xy != run_matrix_.xy)) flush();
            run_face_ = g.face;
            run_matrix_ = fm;
            run_.push_back(cairo_glyph_t{g.index, (m.left + offset_) * pt_per_carriage, m.y * pt_per_paper + baseline});
            if (m.style & underline) underlines_.push_back(m);
        }
        flush();
        for (const Mark& m : underlines_)
            cairo_rectangle(cr_, (m.left + offset_) * pt_per_carriage, m.y * pt_per_paper + baseline + 1.8, m.width * pt_per_carriage,
                            0.6);
        if (!underlines_.empty()) cairo_fill(cr_);
        underlines_.clear();
    }

private:
    void flush() {
        if (run_.empty()) return;
        cairo_set_font_face(cr_, fonts_.face(run_face_));
        cairo_set_font_matrix(cr_, &run_matrix_);
        cairo_show_glyphs(cr_, run_.data(), static_cast<int>(run_.size()));
        run_.clear();
    }

    cairo_t* cr_;
    Fonts& fonts_;
    int offset_;
    std::vector<cairo_glyph_t> run_;
    int run_face_ = 0;
    cairo_matrix_t run_matrix_{};
    std::vector<Mark> underlines_;
};

void check(cairo_status_t s, const std::string& what) {
    if (s != CAIRO_STATUS_SUCCESS) throw RenderError(what + ": " + cairo_status_to_string(s));
}

}  // namespace

void release_font_caches() {
    cairo_debug_reset_static_data();
    FcFini();
}

int home_offset_for(const Profile& p) { return p.kind == ProfileKind::DaisyWheel ? base_column / 2 : 0; }

void write_pdf(const Printout& p, int first, int last, const std::string& path, const RenderOptions& o, const Progress& progress) {
    const PaperSize size = paper_size(o.paper);
    OutputFile file(path);
    Surface surface(cairo_pdf_surface_create(file.temp().c_str(), size.width, size.height));
    check(cairo_surface_status(surface.get()), path);
    cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_CREATOR, "torvale preview");
    Context cr(cairo_create(surface.get()));
    Fonts fonts;
    SheetPainter painter(cr.get(), fonts, o);
    const int total = last - first + 1;
    for (int s = first; s <= last; ++s) {
        painter.paint(p.sheet(s));
        cairo_show_page(cr.get());
        if (progress) progress(s - first + 1, total);
    }
    check(cairo_status(cr.get()), path);
    cr.reset();
    cairo_surface_finish(surface.get());
    check(cairo_surface_status(surface.get()), path);
    surface.reset();
    file.commit();
}

void write_pngs(const Printout& p, int first, int last, const std::function<std::string(int)>& path_of, const RenderOptions& o,
                const Progress& progress) {
    const PaperSize size = paper_size(o.paper);
    const double scale = o.dpi / 72.0;
    const int w = static_cast<int>(std::lround(size.width * scale)), h = static_cast<int>(std::lround(size.height * scale));
    Fonts fonts;
    for (int s = first; s <= last; ++s) {
        const std::string path = path_of(s);
        Surface surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h));
        check(cairo_surface_status(surface.get()), path);
        Context cr(cairo_create(surface.get()));
        cairo_set_source_rgb(cr.get(), 1, 1, 1);
        cairo_paint(cr.get());
        cairo_scale(cr.get(), scale, scale);
        SheetPainter painter(cr.get(), fonts, o);
        painter.paint(p.sheet(s));
        check(cairo_status(cr.get()), path);
        cairo_surface_flush(surface.get());
        OutputFile file(path);
        check(cairo_surface_write_to_png(surface.get(), file.temp().c_str()), path);
        file.commit();
        if (progress) progress(s - first + 1, last - first + 1);
    }
}

}  // namespace tv::preview
