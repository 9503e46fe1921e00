// Converting foreign text files: the source is streamed into parts TEMPA.QV,
// TEMPB.QV, ... on the data drive, every character outside 32..126 removed,
// each part small enough for the editor to load.
#pragma once

#include <functional>
#include <istream>
#include <string>
#include <string_view>

#include "shared/runtime.hpp"

namespace tv {

// A new part is started before a line when the current part's counted lines
// exceed 1070 or its counted characters exceed 34000. The counts start again
// at 0 with the line that opens the new part, so the first part holds at most
// 1070 lines and every later one at most 1071.
inline constexpr long part_line_limit = 1070;
inline constexpr long part_char_limit = 34000;

// Where the cleaned lines go: begin_part(n) before the first line of part n
// (n = 0 before anything is read); each line of that part as text() pieces
// (none for an empty line), then end_line().
struct PartSink {
    std::function<void(int part)> begin_part;
    std::function<void(std::string_view text)> text;
    std::function<void()> end_line;
};

// The same, with the lines as the part files hold them: each line's
// characters followed by CR LF, many lines a call (a long line possibly
// over several), which costs no call per line.
struct PartBytesSink {
    std::function<void(int part)> begin_part;
    std::function<void(std::string_view bytes)> bytes;
};

// Streams `in` line by line (a line ends at LF; a last line without one still
// counts; CR and every other byte outside 32..126 is removed) into `sink`.
// Every line stays whole, however long: the part a line goes to depends only
// on whether its cleaned characters pass what the part has room for, so at
// most that many are held before the part is chosen and the rest of the line
// streams on into it. Memory stays a few buffers whatever the source.
// Every line of the source is written, its last one included. A source with
// no lines at all is run-time error 62; a read failure is 72. Returns the
// number of parts begun.
int convert_stream(std::istream& in, const PartBytesSink& sink);
int convert_stream(std::istream& in, const PartSink& sink);

// The part letters: "A" to "Z", then "AA", "AB", ... so that no two parts
// share a name.
std::string part_letters(int part);

// "C:" when `drive_flag` is empty, else "B:".
std::string data_drive(const SharedBlock& b);

// The file window program's "U" job: the convert menu.
void run_convert(Machine& m);

}  // namespace tv
