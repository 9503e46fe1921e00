#include "recovery/torvalex.hpp"

namespace tv {
namespace {

struct Message {
    int number;
    const char* text;
    bool names_file;       // followed by file_name and a blank
    bool keeps_source;     // doc_name takes source_name before the key wait
};

constexpr Message messages[] = {
    {7, "OUT OF MEMORY ", false, true},
    {14, "OUT OF STRING SPACE ", false, true},
    {24, "DEVICE TIMEOUT - CHECK PRINTER ", false, false},
    {25, "DEVICE FAULT ", false, false},
    {27, "OUT OF PAPER ", false, false},
    {53, "FILE NOT FOUND: ", true, false},
    {61, "DISK FULL ", false, false},
    {64, "BAD FILE NAME: ", true, false},
    {67, "DIRECTORY ENTRIES FULL ", false, false},
    {68, "DEVICE UNAVAILABLE ", false, false},
    {70, "DISK WRITE PROTECTED ", false, false},
    {71, "DISK NOT READY - CHECK DRIVE DOOR ", false, false},
    {72, "DISK MEDIA ERROR ", false, false},
};
constexpr Message fallback{0, "PRESS ENTER TO RECOVER ", false, true};

const Message& message_for(int number) {
    for (const auto& m : messages)
        if (m.number == number) return m;
    return fallback;
}

}  // namespace

std::string recovery_message(int error_number, const Text& file_name) {
    const Message& msg = message_for(error_number);
    std::string text = msg.text;
    if (msg.names_file) text += file_name + " ";
    return text;
}

std::string error_screen_words(int error_number) {
    const Message& msg = message_for(error_number);
    if (&msg == &fallback) return {};
    std::string words = msg.text;
    while (!words.empty() && (words.back() == ' ' || words.back() == ':')) words.pop_back();
    return words;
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
        if (message_for(b.error_number).keeps_source) b.doc_name = b.source_name;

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

        if (b.request_code == 75) hand_off(m, "TORVALEI.EXE");  // the index scanner failed: it finishes its job
        b.request_code = b.error_number < 24 ? 100 : 2;
        hand_off(m, "TORVALE.EXE");
    } catch (const std::exception&) {
        throw ProgramEnd{};
    }
}

}  // namespace tv
