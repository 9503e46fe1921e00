// Printer driver installation (DRIVER1.QV, DRIVER2.QV into the block's
// printer set-up) and the envelope (the "/ENV" address block of the
// document written into the template ENV.QV).
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "shared/runtime.hpp"

namespace tv {

// A printer set-up as a driver file gives it.
struct DriverSetup {
    std::array<Text, 22> code_strings;
    std::array<int16_t, 4> printer_bytes{};
    std::array<int16_t, 3> print_words{};
    int16_t printer_type = 0;
    int16_t driver_value = 0;
};

// A code string of a driver file as the characters it stands for: decimal
// codes separated by "." ("27.69" is escape, "E"); a code 0, or a piece that
// does not start with a number, is character 255; "" stays empty. A code
// outside 0..255 is run-time error 5.
Text decode_code_string(std::string_view item);

// Reads a whole driver file (open as numbered file 1) into a set-up. Missing
// items are error 62; a number item that is not a whole decimal number, or a
// byte item outside 0..255, is error 5.
DriverSetup read_driver(Files& files, int number);

// Puts a set-up into the block: the strings, bytes, words, printer type and
// value, `driver_name`, the reverse-feed code, and `code_chars` entry k
// listing character 225 + k when string k is not empty (0 when it is).
void install_driver(SharedBlock& b, const DriverSetup& d, std::string_view suffix);

// "DRIVER1" gives "1.QV", "DRIVER2" "2.QV"; any other name none.
std::optional<std::string> driver_suffix(std::string_view file_name);

// The driver job: installs DRIVER1.QV or DRIVER2.QV, or shows "NOT FOUND";
// hands back to "TORVALE" with `request_code` 10 either way.
[[noreturn]] void run_driver_install(Machine& m);

// The envelope job (`request_code` 14); hands back to "TORVALE.EXE" with 2.
[[noreturn]] void run_envelope(Machine& m);

}  // namespace tv
