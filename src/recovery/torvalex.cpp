#include "recovery/torvalex.hpp"
#include "shared/block/job_codes.hpp"

namespace tv {

std::string recovery_message(int error_number, const Text& file_name) {
    const ErrorWords& msg = error_words_for(error_number);
    std::string text(msg.text);
    if (msg.names_file) text += file_name + " ";
    return text;
}

void run_torvalex(Machine& m) {
    SharedBlock& b = m.block;
    Console& con = m.console;
    // Any failure in this program ends it at once, without a message or a hand-off.
    try {
        // Show the failure on a cleared status row.
        set_prompt_colors(con, b);
        con.clear_status_row();
        con.beep();
        con.write("ERROR CODE:");
        con.set_colors(4, 0);
        con.write_number(b.error_number);
        con.write(" -  ");
        con.write(recovery_message(b.error_number, b.file_name));

        // For failures while loading, the document to go back to is the file being loaded.
        if (error_words_for(b.error_number).keeps_source) b.doc_name = b.source_name;

        // Any key continues, extended keys included.
        con.wait_key();

        // Blank the two rows above the error line.
        set_normal_colors(con);
        con.locate(23, 1);
        con.blanks(80);
        con.write_line();
        con.locate(24, 1);
        con.blanks(80);

        b.source_name = b.doc_name;

        if (b.request_code == request::index_scan_failed) hand_off(m, "TORVALEI.EXE");  // the index scanner failed: it finishes its job
        b.request_code = b.error_number < 24 ? to_editor::after_early_error : to_editor::done;
        hand_off(m, "TORVALE.EXE");
    } catch (const std::exception&) {
        throw ProgramEnd{};
    }
}

}  // namespace tv
