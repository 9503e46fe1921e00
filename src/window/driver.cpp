/*
 * Carries out two jobs on the shared block: putting a printer driver file's settings into it, and
 * setting the document's address lines into an envelope template. For a driver, the block's file
 * name selects the file, its items are decoded and checked into a separate set-up, and only a
 * complete set-up is copied into the block. The envelope job takes the address out of the document
 * before loading the template over it, then writes the address and a closing mark into the new
 * lines. Both jobs run their work trapped, so a run-time failure still reaches the hand-off at the
 * end.
 */
#include "window/driver.hpp"

#include <algorithm>
#include <cctype>

#include "shared/base/decimal.hpp"
#include "shared/document_file.hpp"
#include "shared/base/chars.hpp"
#include "shared/block/job_codes.hpp"

namespace tv {
namespace {

constexpr int status_row = 25;
// Counted from 0, so this is the fifteenth code string of a driver file.
constexpr std::size_t reverse_feed_entry = 14;

std::size_t at(int k) { return static_cast<std::size_t>(k); }

// A number item: an optional sign and decimal digits, nothing else.
long number_item(std::string_view item, long low, long high, std::string_view what) {
    std::string_view digits = item;
    if (!digits.empty() && (digits[0] == '-' || digits[0] == '+')) digits.remove_prefix(1);
    // Nine digits at most, leading zeros included, so the value fits in a long on every platform.
    // A sign alone leaves no digits and is refused.
    const bool whole = !digits.empty() && digits.size() <= 9 &&
                       std::all_of(digits.begin(), digits.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
    if (!whole) throw RunError(err::bad_argument, std::string(what) + ": \"" + std::string(item.substr(0, 40)) + "\" is not a number");
    // Compared before it becomes an integer: a number too large for one is simply outside.
    const double v = read_decimal(item);
    // A well-formed item can still fail here: "-5" for a printer byte passes the digit check but
    // lies below 0.
    if (!(v >= static_cast<double>(low) && v <= static_cast<double>(high)))
        throw RunError(err::bad_argument, std::string(what) + ": " + std::string(item.substr(0, 40)) + " is outside " +
                                              std::to_string(low) + ".." + std::to_string(high));
    return static_cast<long>(v);
}

}  // namespace

Text decode_code_string(std::string_view item) {
    std::string s(item);
    // With the dots left in, "27.69" could be read as one fraction; as "27|69" each read stops at
    // the bar and gives 27, then 69.
    std::replace(s.begin(), s.end(), '.', '|');
    Text out;
    std::string_view rest = s;
    while (!rest.empty()) {
        const double v = read_decimal(rest);
        if (!(v >= 0 && v <= 255))
            throw RunError(err::bad_argument, "code " + std::string(rest.substr(0, std::min<std::size_t>(rest.find('|'), 40))) +
                                                  " is not a character");
        const auto code = static_cast<int>(v);
        out += static_cast<char>(code == 0 ? 255 : code);
        if (out.size() > max_text_length) throw RunError(err::out_of_string_space, "a code string is longer than 32767 characters");
        const std::size_t bar = rest.find('|');
        // No bar means this was the last piece. A trailing separator adds no character: after
        // "27." the rest is empty and the loop ends.
        if (bar == std::string_view::npos) break;
        rest.remove_prefix(bar + 1);
    }
    return out;
}

DriverSetup read_driver(Files& files, int number) {
    // The items carry no labels, so the order of these reads is the file format: 22 strings, 4
    // bytes, 3 words, the type and the value, 31 items in all. One read added, dropped or moved
    // shifts the meaning of every item after it.
    DriverSetup d;
    for (int k = 0; k < 22; ++k) d.code_strings[at(k)] = decode_code_string(files.read_item(number));
    for (auto& v : d.printer_bytes) v = static_cast<int16_t>(number_item(files.read_item(number), 0, 255, "printer byte"));
    for (auto& v : d.print_words) v = static_cast<int16_t>(number_item(files.read_item(number), 0, 255, "print word"));
    d.printer_type = static_cast<int16_t>(number_item(files.read_item(number), -32768, 32767, "printer type"));
    d.driver_value = static_cast<int16_t>(number_item(files.read_item(number), -32768, 32767, "driver value"));
    return d;
}

void install_driver(SharedBlock& b, const DriverSetup& d, std::string_view suffix) {
    for (int k = 0; k < 22; ++k) {
        b.code_strings[at(k)] = d.code_strings[at(k)];
        // The stand-in editor lists no printer characters; the driver's own
        // strings say which characters the print formatters translate.
        b.code_chars[at(k)] = d.code_strings[at(k)].empty() ? 0 : static_cast<int16_t>(chars::first_code_char + k);
    }
    for (int k = 0; k < 4; ++k) b.printer_bytes[at(k)] = d.printer_bytes[at(k)];
    for (int k = 0; k < 3; ++k) b.print_words[at(k)] = d.print_words[at(k)];
    b.printer_type = d.printer_type;
    b.driver_value = d.driver_value;
    b.driver_name = Text(suffix);
    // For a string longer than one character that starts with escape (27), the code is the
    // character after it, so "27.10" gives 10; otherwise it is the first character. A printer type
    // of 0 or an empty string leaves the block's earlier reverse-feed code in place.
    if (b.printer_type != 0) {
        const Text& feed = b.code_strings[reverse_feed_entry];
        if (feed.size() > 1 && feed[0] == 27)
            b.reverse_feed_code = static_cast<uint8_t>(feed[1]);
        else if (!feed.empty())
            b.reverse_feed_code = static_cast<uint8_t>(feed[0]);
    }
}

// The match is exact, so lower case, a drive prefix or an extension gives no suffix.
std::optional<std::string> driver_suffix(std::string_view file_name) {
    if (file_name == "DRIVER1") return "1.QV";
    if (file_name == "DRIVER2") return "2.QV";
    return std::nullopt;
}

void run_driver_install(Machine& m) {
    SharedBlock& b = m.block;
    Console& con = m.console;
    // The whole file is read before anything is installed, so a driver file
    // that is missing, short or malformed leaves the set-up as it was.
    const auto suffix = driver_suffix(b.file_name);
    bool failure = !suffix;
    if (suffix) {
        // The trapped job returns a value only when it failed, so an unreadable or malformed file
        // ends in the same "NOT FOUND" as an unknown name.
        failure = trapped_job(m, [&] {
            m.files.open(1, "DRIVER" + *suffix, FileMode::Input);
            DriverSetup d;
            try {
                d = read_driver(m.files, 1);
            } catch (const std::exception&) {
                (void)trapped([&] { m.files.close(1); });
                // Passes on the reading error itself. The close before it is trapped so that a
                // second failure there cannot take its place.
                throw;
            }
            // Closed before installing, so a failing close also leaves the block untouched.
            m.files.close(1);
            install_driver(b, d, *suffix);
            con.locate(status_row, 13);
            set_prompt_colors(con, b);
            con.write("DRIVER" + *suffix + " INSTALLED");
            set_normal_colors(con);
        }).has_value();
    }
    if (failure) {
        con.locate(status_row, 13);
        con.set_colors(4, 0);
        con.write("NOT FOUND");
        con.beep();
    }
    // A successful install comes through here as well, so this code does not tell the two outcomes
    // apart.
    b.request_code = to_editor::driver_not_found;
    hand_off(m, "TORVALE");
}

void run_envelope(Machine& m) {
    SharedBlock& b = m.block;
    Console& con = m.console;
    (void)trapped_job(m, [&] {
        // The address block: the lines after the first "/ENV" line, up to six,
        // ending before a command line or a lone paragraph mark.
        int env = -1;
        // Only the first four characters are compared, so text after "/ENV" on that line does not
        // matter.
        for (int i = 0; i <= b.last_line && i < doc_line_count; ++i)
            if (b.doc_lines[at(i)].compare(0, 4, "/ENV") == 0) {
                env = i;
                break;
            }
        // Without an "/ENV" line the document stays as it is; the clearing and the hand-off after
        // the trapped part still happen.
        if (env < 0 || env + 1 > 1070) return;
        int collected = 0;
        for (int i = env + 1; collected < 6 && i <= b.last_line; ++i, ++collected) {
            const Text& line = b.doc_lines[at(i)];
            // An empty line does not end the block; it is collected and uses up one of the six
            // places.
            if ((!line.empty() && line[0] == '/') || line == std::string(1, chars::paragraph_mark)) break;
            b.merge_values[at(collected)] = line;
        }
        // Must be read before the template is loaded, because `last_line` and the lines then
        // describe the template.
        const bool ps = b.doc_lines[at(b.last_line)].compare(0, 3, "/PS") == 0;
        const Text mark = ps ? Text("/PS") : Text(1, chars::paragraph_mark);

        // The template replaces the document; the collected address lives on.
        std::array<Text, 6> address;
        std::copy_n(b.merge_values.begin(), 6, address.begin());
        b.source_name = "ENV.QV";
        con.locate(status_row, 1);
        con.set_colors(30, 0);
        con.write("LOADING   >");
        set_normal_colors(con);
        load_document(m, ReaderKind::FileWindow);

        // A template shorter than the address block still gets every
        // address line and the print mark after them.
        if (b.last_line < 12) b.last_line = 12;
        // The address takes indexes 6 to 11, so with `last_line` at 12 or more the mark written
        // below cannot overwrite it. All six lines are replaced, even by empty ones, so no
        // template text remains there.
        for (int k = 0; k < 6; ++k) {
            b.doc_lines[at(6 + k)] = address[at(k)].substr(0, 45);
            b.attr(6 + k, 0) = 35;
            b.attr(6 + k, 1) = 45;
        }
        for (auto& v : b.merge_values) v.clear();
        for (auto& f : b.header_fields) f.clear();
        // Takes the place of whatever the template had on its last line.
        b.doc_lines[at(b.last_line)] = mark;
    });
    // Outside the trapped part, so these fields are cleared even when the envelope was not made.
    for (int k = 0; k < 9; ++k) {
        b.header_fields[at(k)].clear();
        b.pair_marks[at(k)] = 0;
    }
    b.request_code = to_editor::done;
    hand_off(m, "TORVALE.EXE");
}

}  // namespace tv
