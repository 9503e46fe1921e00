#include "print/plain/plainprint.hpp"

#include <string_view>

#include "print/command_number.hpp"
#include "print/plain/plain_parts.hpp"
#include "shared/base/chars.hpp"

namespace tv {
namespace plain {
namespace {

bool has(std::string_view line, std::string_view what) { return line.find(what) != std::string_view::npos; }

// Characters per inch of the printer's pitch to its motion per character in 1/120 inch.
int16_t motion_units(int cpi) {
    if (cpi == 12) return 10;
    if (cpi > 14) return 8;
    return 12;
}

}  // namespace

void PlainLayout::command_line(const Text& line, int i, LayoutState& s) {
    // "/P": the pitch of the text (also read in "/PS"), for dot-matrix printers only.
    if (has(line, "/P") && b_.printer_type == 0) {
        st_.pitch_number = command_argument(line, "/P");
        st_.pitch_set = true;
        const bool merge_file_begun = b_.link_mode == 2 && b_.link_index != 0 && i == 1;
        if (merge_file_begun) {
            out_.send_codes(pitch_command(b_, st_.pitch_number));
        } else if (b_.job_kind == 0) {
            // Sent where the line starts; the next text line goes on from there.
            out_.move_head(s.shift + b_.attr(i, 0));
            out_.send_codes(pitch_command(b_, st_.pitch_number));
            out_.send_codes(normal_spacing(b_));
            st_.half_line = false;
        }
    }
    if (has(line, "/JF")) st_.justify_mode = 1;
    if (has(line, "/FJ") || has(line, "/SM") || has(line, "/SP")) {
        st_.justify_mode = 0;
        b_.pitch_units = 12;
    }
    if (has(line, "/MS")) {
        st_.justify_mode = 2;
        b_.pitch_units = motion_units(command_argument(line, "/MS"));
    }
    if (has(line, "/GF"))
        st_.convert_chars = true;
    else if (has(line, "/FG"))
        st_.convert_chars = false;
}

void PlainLayout::right_align(Text& copy, const SharedBlock& b, int i) const {
    // By characters: the room is the line length plus the width-free count,
    // and a paragraph mark prints as nothing.
    int n = b.attr(i, 1) + b.attr(i, 2) - static_cast<int>(copy.size());
    if (copy.find(chars::paragraph_mark) != std::string::npos) ++n;
    Text pad;
    for (int k = 0; k < n; ++k) pad += b.blank_string;
    copy = pad + copy;
}

void PlainLayout::page_block_start(PageLineKind) {
    block_pitch_ = b_.printer_type == 0 && (st_.pitch_set || b_.print_type != 0) && b_.top_margin != 1;
    if (!block_pitch_ || b_.job_kind != 0) return;
    // Headers and footers print in the document's own pitch, at normal spacing.
    out_.restore_normal_spacing();
    out_.send_codes(pitch_command(b_, b_.print_type));
}

void PlainLayout::page_block_end(PageLineKind) {
    if (block_pitch_ && b_.job_kind == 0) out_.send_codes(pitch_command(b_, st_.pitch_number));
    block_pitch_ = false;
}

std::unique_ptr<PrinterLineOutput> PlainFlavour::make_output(const SharedBlock& b, PrinterPort& port,
                                                             std::function<void()> wheel_exchange) {
    auto out = std::make_unique<PlainLineOutput>(b, port, std::move(wheel_exchange), state_);
    layout_ = std::make_unique<PlainLayout>(b_, state_, *out);
    output_ = out.get();
    return out;
}

std::unique_ptr<PrintPageParts> PlainFlavour::make_parts(const SharedBlock& b, Files& files, PrinterLineOutput&,
                                                         LayoutHost& host) {
    return std::make_unique<PlainPageParts>(b, files, *output_, host);
}

}  // namespace plain

void run_plainprint(Machine& m) {
    plain::PlainFlavour flavour(m.block);
    run_print_formatter(m, flavour);
}

}  // namespace tv
