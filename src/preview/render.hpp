// Drawing a printout through cairo: a vector PDF with real text (one page a
// sheet) and PNG pictures of single sheets. Each character is drawn in its
// box: the fixed face for fixed-pitch print, a proportional face scaled to the
// width table's width for proportional print, bold, slanted and underlined as
// the printer was told.
#pragma once

#include <functional>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>

#include "shared/base/errors.hpp"
#include "preview/printer_model.hpp"

namespace tv::preview {

enum class Paper { Letter, A4 };

struct RenderOptions {
    Paper paper = Paper::Letter;
    // 1/120 inch from the paper's left edge to the carriage home.
    int home_offset = 0;
    double dpi = 100;  // PNG only
};

// The offset that puts column 1 of the base pitch at the paper's left edge.
int home_offset_for(const Profile& p);

// A drawing that could not be made or written; the message says why.
struct RenderError : UserError {
    using UserError::UserError;
};

// Called after each sheet: (sheets done, sheets in all).
using Progress = std::function<void(int, int)>;

// The faces the drawings use, read once for all the writers of one job (the
// font library keeps one face per file: two sets alive at once would share
// it). It must outlive the writers made with it.
class Faces {
public:
    Faces();
    ~Faces();
    Faces(const Faces&) = delete;
    Faces& operator=(const Faces&) = delete;
    struct Loaded;
    Loaded& loaded() { return *loaded_; }

private:
    std::unique_ptr<Loaded> loaded_;
};

// A PDF at `path`, one page a sheet in the order added; finish() puts it in
// place (whole or not at all: without finish() nothing is left).
class PdfWriter {
public:
    PdfWriter(Faces& faces, const std::string& path, const RenderOptions& o);
    ~PdfWriter();
    void add(std::span<const Mark> sheet);
    void finish();

private:
    struct State;
    std::unique_ptr<State> state_;
};

// PNG pictures at o.dpi, one file a sheet: `path_of` gives the file of a
// sheet. Each is written whole or not at all; finish() waits for the last
// and reports the first failure.
class PngWriter {
public:
    PngWriter(Faces& faces, std::function<std::string(int)> path_of, const RenderOptions& o);
    ~PngWriter();
    void add(int sheet, std::span<const Mark> marks);
    void finish();

private:
    struct State;
    std::unique_ptr<State> state_;
};

// Sheets `first`..`last` (0-based) as a PDF at `path`, written whole or not at all.
void write_pdf(const Printout& p, int first, int last, const std::string& path, const RenderOptions& o,
               const Progress& progress = {});
// Sheets `first`..`last` as PNG pictures at o.dpi, one file each: `path_of`
// gives the file of a sheet. Each is written whole or not at all.
void write_pngs(const Printout& p, int first, int last, const std::function<std::string(int)>& path_of, const RenderOptions& o,
                const Progress& progress = {});

// Gives back what cairo and fontconfig keep for the whole process (font
// caches), so that a leak checker sees a clean end. Call once, after the last
// drawing.
void release_font_caches();

}  // namespace tv::preview
