#include "format/docformat.hpp"

#include "format/column_blanks.hpp"
#include "format/column_block.hpp"
#include "format/column_math.hpp"
#include "format/columns.hpp"
#include "format/draw_mode.hpp"
#include "format/format_common.hpp"
#include "format/hyphenate.hpp"
#include "format/justify.hpp"
#include "format/line_sort.hpp"
#include "format/settings_screen.hpp"
#include "shared/block/job_codes.hpp"

namespace tv {
namespace {

using namespace format;

[[noreturn]] void hand_back(Machine& m) {
    m.block.request_code = to_editor::block_function_done;
    hand_off(m, "TORVALE.EXE");
}

// The end of the block functions after a failure, and of draw mode: the
// editor puts its cursor back where it was.
[[noreturn]] void block_function_end(Machine& m) {
    SharedBlock& b = m.block;
    b.doc_name = b.source_name;
    b.link_index = 1;
    b.return_line = word(b.current_line + 1);
    b.return_row = b.cursor_row;
    b.request_code = to_editor::block_function_done;
    hand_off_from_trap(m, "TORVALE.EXE");
}

// The block functions the editor starts with a function code.
void run_block_function(Machine& m, FormatState& s) {
    switch (m.block.function_code) {
    case function::justify: justify_range(m.block); break;
    case function::column_copy_or_move: copy_or_move_block(m); break;
    case function::columns: set_in_columns(m, s); break;
    case function::column_arithmetic: column_arithmetic(m.block); break;
    case function::column_blanks: column_blanks(m); break;
    case function::sort: sort_block(m, s); break;
    default: break;  // nothing to do
    }
}

}  // namespace

void run_docformat(Machine& m) {
    SharedBlock& b = m.block;
    FormatState state;
    try {
        // The paragraph functions that need no screen of their own.
        switch (b.function_code) {
        case function::remove_blanks:
            remove_repeated_blanks(b);
            hand_back(m);
        case function::paragraph_indent:
            indent_paragraphs(b);
            hand_back(m);
        case function::hyphenate:
            hyphenate(m);
            hand_back(m);
        default: break;
        }

        // The settings screen hands back with its own code (22 stays).
        if (b.request_code == request::format::settings_screen) {
            run_settings_screen(m, state);
            b.function_code = 0;
            hand_off(m, "TORVALE.EXE");
        }

        // Draw mode ends like a block function: the cursor goes back to its line.
        // A box too narrow to draw ends as the start-up trap would.
        if (b.request_code == request::format::draw_mode) {
            if (draw_mode(m, state) == DrawEnd::NothingToDraw) hand_back(m);
            block_function_end(m);
        }

        // The block functions; a failure inside one puts the cursor back too.
        b.doc_name = b.source_name;
        try {
            run_block_function(m, state);
        } catch (const std::exception& e) {
            note_job_failure(m, e);
            block_function_end(m);
        }
        hand_back(m);
    } catch (const std::exception& e) {
        // Any failure: back to the editor quietly, the block as it stands.
        note_job_failure(m, e);
        b.request_code = to_editor::block_function_done;
        hand_off_from_trap(m, "TORVALE.EXE");
    }
}

}  // namespace tv
