// Drawing a printout through cairo: a vector PDF with real text (one page a
// sheet) and PNG pictures of single sheets. Each character is drawn in its
// box: the fixed face for fixed-pitch print, a proportional face scaled to the
// width table's width for proportional print, bold, slanted and underlined as
// the printer was told.
#pragma once

#include <functional>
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
