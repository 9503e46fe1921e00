#include "preview/render.hpp"

#include <algorithm>
#include <array>
#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo.h>
#include <cmath>
#include <fontconfig/fontconfig.h>
#include <deque>
#include <exception>
#include <future>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "preview/png_image.hpp"
#include "shared/base/errors.hpp"
#include "shared/base/safe_write.hpp"
#include "shared/base/cp437.hpp"
#include "shared/base/width_table.hpp"

namespace tv::preview {
namespace {

constexpr double pt_per_carriage = 72.0 / carriage_per_inch;  // 0.6 pt
constexpr double pt_per_paper = 72.0 / paper_per_inch;        // 1.5 pt
constexpr double fixed_size = 12.0;                           // pt: a pica face, 10 characters an inch
constexpr double proportional_size = 11.0;
constexpr double baseline = 9.0;  // pt below the top of the print line
// The tallest glyphs (capitals with accents, box lines, blocks) reach almost
// a whole em above their baseline, more than the baseline's depth on the
// first print line: characters that high up stand lower, so that nothing is
// cut at the sheet's top edge.
constexpr double tallest_glyph = fixed_size;  // pt above the baseline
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

// Glyphs drawn as their outlines are, not fitted to the pixel grid: the
// pictures keep the shapes of the PDF at any resolution.
void unhinted(cairo_t* cr) {
    std::unique_ptr<cairo_font_options_t, Deleter<cairo_font_options_t, cairo_font_options_destroy>> o(cairo_font_options_create());
    cairo_font_options_set_hint_style(o.get(), CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(o.get(), CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_antialias(o.get(), CAIRO_ANTIALIAS_GRAY);
    cairo_set_font_options(cr, o.get());
}

// The DejaVu faces (fixed and proportional, regular and bold) and, for
// every byte, its glyph and natural advance (in ems).
class Fonts {
public:
    Fonts() {
        // The faces are read straight from the files of fonts-dejavu-core
        // (quicker than asking the font configuration); where a file is
        // missing, the font configuration finds the family or a stand-in.
        const char* families[2] = {"DejaVu Sans Mono", "DejaVu Serif"};
        const char* files[4] = {"DejaVuSansMono.ttf", "DejaVuSansMono-Bold.ttf", "DejaVuSerif.ttf", "DejaVuSerif-Bold.ttf"};
        for (int f = 0; f < 4; ++f) {
            faces_[static_cast<std::size_t>(f)].reset(face_from_file(std::string(dejavu_folder) + files[f]));
            if (!faces_[static_cast<std::size_t>(f)])
                faces_[static_cast<std::size_t>(f)].reset(cairo_toy_font_face_create(families[f / 2], CAIRO_FONT_SLANT_NORMAL,
                                                           f % 2 ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL));
            glyphs_[static_cast<std::size_t>(f)].fill(Glyph{});
        }
        for (int b = 0; b < 2; ++b) proportional_[static_cast<std::size_t>(b)] = make_proportional_face(b);
    }

    struct Glyph {
        bool known = false;
        unsigned long index = 0;
        double advance = 0;  // ems
        int face = 0;        // the face that has it (a proportional face without the glyph borrows the fixed one's)
    };

    // 0, 1: fixed regular and bold; 2, 3: proportional regular and bold.
    cairo_font_face_t* face(int f) const { return faces_[static_cast<std::size_t>(f)].get(); }
    // The face of proportional print: glyph n is the code page 437 character
    // n, as wide as the width table says, in ems of proportional_size.
    cairo_font_face_t* proportional(bool is_bold) const { return proportional_[is_bold ? 1 : 0].get(); }

    const Glyph& glyph(int f, uint8_t ch) {
        Glyph& g = glyphs_[static_cast<std::size_t>(f)][ch];
        if (!g.known) {
            g = look_up(f, ch);
            if (g.index == 0 && f >= 2) g = look_up(f - 2, ch);
            g.known = true;
        }
        return g;
    }

    // The width of a character in proportional print, in ems.
    static double proportional_width(uint8_t ch) {
        const int units = measured(ch) ? char_width(ch).value : 5;  // 1/60 inch
        return units * (72.0 / 60.0) / proportional_size;
    }

private:
    static constexpr const char* dejavu_folder = "/usr/share/fonts/truetype/dejavu/";

    // A cairo face over a FreeType face of `path`, or nullptr. The FreeType
    // face lives as long as the cairo face.
    cairo_font_face_t* face_from_file(const std::string& path) {
        if (!library_) {
            if (FT_Init_FreeType(&library_) != 0) return nullptr;
        }
        FT_Face ft = nullptr;
        if (FT_New_Face(library_, path.c_str(), 0, &ft) != 0) return nullptr;
        cairo_font_face_t* face = cairo_ft_font_face_create_for_ft_face(ft, 0);
        static const cairo_user_data_key_t key{};
        if (cairo_font_face_set_user_data(face, &key, ft, [](void* p) { FT_Done_Face(static_cast<FT_Face>(p)); }) !=
            CAIRO_STATUS_SUCCESS) {
            cairo_font_face_destroy(face);
            FT_Done_Face(ft);
            return nullptr;
        }
        return face;
    }

    struct FaceData {
        Fonts* fonts;
        int source;  // the DejaVu face drawn from
    };

    FontFace make_proportional_face(int b) {
        FontFace face(cairo_user_font_face_create());
        data_[static_cast<std::size_t>(b)] = FaceData{this, 2 + b};
        static const cairo_user_data_key_t key{};
        cairo_font_face_set_user_data(face.get(), &key, &data_[static_cast<std::size_t>(b)], nullptr);
        cairo_user_font_face_set_render_glyph_func(
            face.get(), [](cairo_scaled_font_t* sf, unsigned long index, cairo_t* cr, cairo_text_extents_t* ext) {
                auto* d = static_cast<FaceData*>(cairo_font_face_get_user_data(cairo_scaled_font_get_font_face(sf), &key));
                const uint8_t ch = static_cast<uint8_t>(index);
                const double width = proportional_width(ch);
                ext->x_advance = width;
                const Glyph& g = d->fonts->glyph(d->source, ch);
                if (g.index == 0 || g.advance <= 0) return CAIRO_STATUS_SUCCESS;
                // The source glyph, squeezed or widened to fill its width.
                unhinted(cr);
                cairo_set_font_face(cr, d->fonts->face(g.face));
                cairo_matrix_t m;
                cairo_matrix_init_scale(&m, width / g.advance, 1.0);
                cairo_set_font_matrix(cr, &m);
                cairo_glyph_t glyph{g.index, 0, 0};
                cairo_glyph_path(cr, &glyph, 1);
                cairo_fill(cr);
                return CAIRO_STATUS_SUCCESS;
            });
        cairo_user_font_face_set_init_func(face.get(), [](cairo_scaled_font_t*, cairo_t*, cairo_font_extents_t* ext) {
            ext->ascent = 0.76;
            ext->descent = 0.24;
            ext->height = 1.0;
            ext->max_x_advance = 1.0;
            return CAIRO_STATUS_SUCCESS;
        });
        return face;
    }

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
        ScaledFont sf(cairo_scaled_font_create(faces_[static_cast<std::size_t>(f)].get(), &size, &ctm, opts.get()));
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

    // Declared first, so that it is done with after every face made from it.
    struct Library {
        FT_Library library = nullptr;
        ~Library() {
            // cairo keeps faces in its caches after their last user; they
            // are let go before the library they were read with.
            cairo_debug_reset_static_data();
            if (library) FT_Done_FreeType(library);
        }
        operator FT_Library() const { return library; }
        FT_Library* operator&() { return &library; }
        explicit operator bool() const { return library != nullptr; }
    } library_;
    std::array<FontFace, 4> faces_;
    std::array<std::array<Glyph, 256>, 4> glyphs_;
    std::array<FaceData, 2> data_{};
    std::array<FontFace, 2> proportional_;
};

// Draws one sheet: runs of characters that share a font and size go out in
// one call, in the order they were printed, so the text reads in order; each
// carries its text, so that it can be found and copied.
class SheetPainter {
public:
    SheetPainter(cairo_t* cr, Fonts& fonts, const RenderOptions& o) : cr_(cr), fonts_(fonts), offset_(o.home_offset) {
        unhinted(cr_);
    }

    void paint(std::span<const Mark> marks) {
        cairo_set_source_rgb(cr_, 0, 0, 0);
        for (const Mark& m : marks) {
            const bool is_bold = (m.style & bold) != 0;
            cairo_font_face_t* face;
            unsigned long index;
            cairo_matrix_t fm;
            const double skew = (m.style & italic) ? slant : 0;
            if (m.face == Face::Proportional) {
                face = fonts_.proportional(is_bold);
                index = m.ch;
                cairo_matrix_init(&fm, proportional_size, 0, skew * proportional_size, proportional_size, 0, 0);
            } else {
                const Fonts::Glyph& g = fonts_.glyph(is_bold ? 1 : 0, m.ch);
                face = fonts_.face(g.face);
                index = g.index;
                const double natural = g.advance * fixed_size, box = m.width * pt_per_carriage;
                cairo_matrix_init(&fm, natural > 0 ? fixed_size * box / natural : fixed_size, 0, skew * fixed_size, fixed_size, 0, 0);
            }
            if (!run_.empty() && (face != run_face_ || fm.xx != run_matrix_.xx || fm.xy != run_matrix_.xy)) flush();
            run_face_ = face;
            run_matrix_ = fm;
            run_.push_back(cairo_glyph_t{index, (m.left + offset_) * pt_per_carriage, baseline_of(m)});
            const std::size_t from = text_.size();
            append_cp437_glyph(text_, m.ch);
            clusters_.push_back(cairo_text_cluster_t{static_cast<int>(text_.size() - from), 1});
            if (m.style & underline) underlines_.push_back(m);
        }
        flush();
        for (const Mark& m : underlines_)
            cairo_rectangle(cr_, (m.left + offset_) * pt_per_carriage, baseline_of(m) + 1.8, m.width * pt_per_carriage, 0.6);
        if (!underlines_.empty()) cairo_fill(cr_);
        underlines_.clear();
    }

private:
    static double baseline_of(const Mark& m) { return std::max(m.y * pt_per_paper + baseline, tallest_glyph); }

    void flush() {
        if (run_.empty()) return;
        cairo_set_font_face(cr_, run_face_);
        cairo_set_font_matrix(cr_, &run_matrix_);
        cairo_show_text_glyphs(cr_, text_.data(), static_cast<int>(text_.size()), run_.data(), static_cast<int>(run_.size()),
                               clusters_.data(), static_cast<int>(clusters_.size()), cairo_text_cluster_flags_t(0));
        run_.clear();
        text_.clear();
        clusters_.clear();
    }

    cairo_t* cr_;
    Fonts& fonts_;
    int offset_;
    std::vector<cairo_glyph_t> run_;
    std::string text_;
    std::vector<cairo_text_cluster_t> clusters_;
    cairo_font_face_t* run_face_ = nullptr;
    cairo_matrix_t run_matrix_{};
    std::vector<Mark> underlines_;
};

void check(cairo_status_t s, const std::string& what) {
    if (s != CAIRO_STATUS_SUCCESS) throw RenderError(what + ": " + cairo_status_to_string(s));
}

// Cairo's output, handed over piece by piece, into a safe writer. A failure
// of the writer is kept and raised again once cairo has returned.
struct CairoSink {
    SafeFileWriter& out;
    std::exception_ptr failure;

    static cairo_status_t write(void* closure, const unsigned char* data, unsigned int length) {
        auto* sink = static_cast<CairoSink*>(closure);
        if (sink->failure) return CAIRO_STATUS_WRITE_ERROR;
        try {
            sink->out.write(std::string_view(reinterpret_cast<const char*>(data), length));
            return CAIRO_STATUS_SUCCESS;
        } catch (...) {
            sink->failure = std::current_exception();
            return CAIRO_STATUS_WRITE_ERROR;
        }
    }
    // The writer's own failure first: it names the file and the reason.
    void check(cairo_status_t s, const std::string& what) const {
        if (failure) std::rethrow_exception(failure);
        preview::check(s, what);
    }
};

}  // namespace

void release_font_caches() {
    cairo_debug_reset_static_data();
    FcFini();
}

int home_offset_for(const Profile& p) { return p.kind == ProfileKind::DaisyWheel ? base_column / 2 : 0; }

struct Faces::Loaded {
    Fonts fonts;
};
Faces::Faces() : loaded_(std::make_unique<Loaded>()) {}
Faces::~Faces() = default;

struct PdfWriter::State {
    Fonts& fonts;  // outlives every cairo object of the writer
    std::string path;
    SafeFileWriter file;
    CairoSink sink{file, {}};
    Surface surface;
    Context cr;
    std::optional<SheetPainter> painter;

    State(Fonts& faces, const std::string& target, const RenderOptions& o)
        : fonts(faces), path(target), file(target, Durability::AtCommit, NullDevice::Discards) {
        const PaperSize size = paper_size(o.paper);
        surface.reset(cairo_pdf_surface_create_for_stream(&CairoSink::write, &sink, size.width, size.height));
        sink.check(cairo_surface_status(surface.get()), path);
        cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_CREATOR, "torvale preview");
        cr.reset(cairo_create(surface.get()));
        painter.emplace(cr.get(), fonts, o);
    }
};

PdfWriter::PdfWriter(Faces& faces, const std::string& path, const RenderOptions& o)
    : state_(std::make_unique<State>(faces.loaded().fonts, path, o)) {}
PdfWriter::~PdfWriter() = default;

void PdfWriter::add(std::span<const Mark> sheet) {
    state_->painter->paint(sheet);
    cairo_show_page(state_->cr.get());
}

void PdfWriter::finish() {
    State& s = *state_;
    s.sink.check(cairo_status(s.cr.get()), s.path);
    s.painter.reset();
    s.cr.reset();
    cairo_surface_finish(s.surface.get());
    s.sink.check(cairo_surface_status(s.surface.get()), s.path);
    s.surface.reset();
    s.file.commit();
}

struct PngWriter::State {
    explicit State(Fonts& faces) : fonts(faces) {}
    Fonts& fonts;
    std::function<std::string(int)> path_of;
    RenderOptions options;
    int width = 0, height = 0;
    double scale = 1;
    // Sheets are drawn here one after the other; each drawn sheet is
    // encoded and written by a worker of its own while the next is drawn
    // (encoding costs more than drawing). At most a few are under way, so
    // memory stays a few sheets' pictures; each worker's picture is drawn
    // into again once it is written (a fresh one each sheet costs the
    // system more than the drawing).
    std::size_t workers = std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 4);
    std::vector<std::shared_ptr<Surface>> pictures{workers};
    // Each page under way: its worker and its file, which this thread
    // finishes (names) once the worker is done.
    std::deque<std::pair<std::future<void>, SafeFileWriter*>> under_way;
    std::size_t added = 0;
    // Every page is written before any is put in place: the folder gets the
    // whole set of new pages or none of them.
    std::vector<std::unique_ptr<SafeFileWriter>> pages;

    void finish_one() {
        auto [f, file] = std::move(under_way.front());
        under_way.pop_front();
        f.get();  // a worker's failure is this call's
        file->finish();
    }
};

PngWriter::PngWriter(Faces& faces, std::function<std::string(int)> path_of, const RenderOptions& o)
    : state_(std::make_unique<State>(faces.loaded().fonts)) {
    State& s = *state_;
    s.path_of = std::move(path_of);
    s.options = o;
    const PaperSize size = paper_size(o.paper);
    s.scale = o.dpi / 72.0;
    s.width = static_cast<int>(std::lround(size.width * s.scale));
    s.height = static_cast<int>(std::lround(size.height * s.scale));
}

PngWriter::~PngWriter() {
    // Pages still being written are waited for; their failures no longer matter.
    for (auto& [f, file] : state_->under_way) f.wait();
}

void PngWriter::add(int sheet, std::span<const Mark> marks) {
    State& st = *state_;
    const std::string path = st.path_of(sheet);
    if (st.under_way.size() >= st.workers) st.finish_one();
    auto& surface = st.pictures[st.added++ % st.workers];
    if (!surface) {
        surface = std::make_shared<Surface>(cairo_image_surface_create(CAIRO_FORMAT_RGB24, st.width, st.height));
        check(cairo_surface_status(surface->get()), path);
    }
    {
        Context cr(cairo_create(surface->get()));
        cairo_set_source_rgb(cr.get(), 1, 1, 1);
        cairo_paint(cr.get());
        cairo_scale(cr.get(), st.scale, st.scale);
        SheetPainter painter(cr.get(), st.fonts, st.options);
        painter.paint(marks);
        check(cairo_status(cr.get()), path);
    }
    cairo_surface_flush(surface->get());
    // The file is made here, on the drawing thread, and named here when the
    // worker has filled it (finish_one): a file is only ever made or named
    // on the thread that takes the ending signals, so their handler cannot
    // run between a name being noted and made on another thread.
    SafeFileWriter* file = st.pages.emplace_back(std::make_unique<SafeFileWriter>(path, Durability::Deferred)).get();
    // The worker never takes an ending signal: the handler must run where
    // no new temporary is made and no page is put in place meanwhile.
    const EndingSignalsHeld held;
    st.under_way.emplace_back(std::async(std::launch::async,
                                         [surface, file, w = st.width, h = st.height] {
                                             cairo_surface_t* image = surface->get();
                                             file->write(encode_png(cairo_image_surface_get_data(image), w, h,
                                                                    cairo_image_surface_get_stride(image)));
                                         }),
                              file);
}

void PngWriter::finish() {
    while (!state_->under_way.empty()) state_->finish_one();
    commit_together(state_->pages);
    state_->pages.clear();
}

void write_pdf(const Printout& p, int first, int last, const std::string& path, const RenderOptions& o, const Progress& progress) {
    Faces faces;
    PdfWriter pdf(faces, path, o);
    for (int s = first; s <= last; ++s) {
        pdf.add(p.sheet(s));
        if (progress) progress(s - first + 1, last - first + 1);
    }
    pdf.finish();
}

void write_pngs(const Printout& p, int first, int last, const std::function<std::string(int)>& path_of, const RenderOptions& o,
                const Progress& progress) {
    Faces faces;
    PngWriter png(faces, path_of, o);
    for (int s = first; s <= last; ++s) {
        png.add(s, p.sheet(s));
        if (progress) progress(s - first + 1, last - first + 1);
    }
    png.finish();
}

}  // namespace tv::preview
