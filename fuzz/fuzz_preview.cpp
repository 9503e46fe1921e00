// The printout preview's fuzz target: any byte stream through the printer
// model with both profiles, then the text preview of its first sheets.
#include "fuzz_targets.hpp"

#include <algorithm>

#include "preview/printer_model.hpp"
#include "preview/text_preview.hpp"

namespace tv::fuzzing {

// The first byte picks the form length and the reverse-feed code; the rest
// is the stream.
void printer_model(std::string_view in) {
    const uint8_t pick = in.empty() ? 0 : static_cast<uint8_t>(in[0]);
    const std::string_view stream = in.empty() ? in : in.substr(1);
    preview::ModelOptions o;
    o.form_length = 1 + pick % 64 * 9;
    o.reverse_feed_code = pick & 0x80 ? pick & 0x7F : -1;
    for (const preview::Profile& profile : preview::profiles()) {
        const preview::Printout p = preview::interpret(stream, profile, o);
        if (p.skipped < 0 || static_cast<std::size_t>(p.skipped) + p.marks.size() > stream.size())
            broken("printer_model", "more marks and skipped bytes than the stream has bytes");
        for (std::size_t k = 0; k < p.marks.size(); ++k) {
            const preview::Mark& m = p.marks[k];
            if (m.sheet < 0 || m.sheet >= p.sheets) broken("printer_model", "a mark outside the sheets");
            if (m.y < 0 || m.y >= p.form_length) broken("printer_model", "a mark outside its sheet");
            if (k > 0 && p.marks[k - 1].sheet > m.sheet) broken("printer_model", "marks out of sheet order");
        }
        const std::string text = preview::text_preview(p, 0, std::min(p.sheets, 3) - 1);
        if (text.size() > 3 * 4 * 401 * static_cast<std::size_t>(p.form_length / 8 + 1) + 3)
            broken("printer_model", "a text preview larger than its sheets");
    }
}

}  // namespace tv::fuzzing
