// Numbered files and the mapping of the programs' file names (drive letters,
// "\" folders, upper-case names from old disks) onto the host's folders.
#pragma once

#include <array>
#include <filesystem>
#include <fstream>
#include <map>
#include <istream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "shared/base/bounded_read.hpp"
#include "shared/base/safe_write.hpp"
#include "shared/io/line_reader.hpp"

namespace tv {

// Folders that stand for the drive letters A:, B: and C: (empty: the current folder).
struct DriveMap {
    std::array<std::filesystem::path, 3> drives;
    // Where a file to be read is looked up when its bare name (no drive, no
    // folder) is not in the current folder: the installation's data (the
    // help file, drivers, samples). Empty: nowhere else.
    std::filesystem::path data_folder{};
    // Bare names a program reads that stand for another file (a job's key
    // list given by the user); the name is compared ignoring case.
    std::vector<std::pair<std::string, std::filesystem::path>> read_aliases{};
    std::filesystem::path folder_for(char drive) const;  // 'A'..'C'; anything else is error 68
    // The drives and the data folder made absolute, so that they stay where
    // they are when a job runs in another folder.
    void make_absolute();
};

// Maps a program's file name to a host path. A leading drive letter picks its
// folder, "\" and "/" separate folders, and a component that does not exist
// as written is looked up case-insensitively in its folder. Bad names raise
// run-time error 64.
std::filesystem::path resolve_name(const DriveMap& drives, std::string_view name);
// As resolve_name, for a file to be read: a bare name that is not in the
// current folder is taken from the data folder when it is there.
std::filesystem::path resolve_for_reading(const DriveMap& drives, std::string_view name);

enum class FileMode { Input, Output, Append, Records };

// The longest line or item sequential input takes: room for the first line
// of a document file, whose setting groups and format record hold many texts.
inline constexpr std::size_t max_input_line = 2 * 1024 * 1024;

class Files {
public:
    explicit Files(DriveMap drives = {}) : drives_(std::move(drives)) {}

    // Opens file `number` (1..15). Input of a missing file is error 53.
    // Output goes to a temporary that replaces the file when it is closed
    // (safe_write.hpp); a file never closed, because a trap or the end of the
    // run came first, leaves the old file as it was.
    void open(int number, std::string_view name, FileMode mode, int record_length = 128);
    void close(int number);
    void close_all();
    bool is_open(int number) const { return slot(number) != nullptr; }

    // Sequential input, read as a stream (never the whole file into memory):
    // a line ends at CR LF or a bare LF; a last line without a line end is
    // still a line. Reading past the end is error 62. A line or item longer
    // than max_input_line bytes is error 14 (no text of the suite can hold
    // it), so a file or device without line ends costs no more than that.
    std::string read_line(int number);
    // The same line as a view, without a copy where it lies whole in the
    // read buffer; it holds until the next read or at_end() on this file.
    std::string_view read_line_view(int number);
    // The next line as read_line_view gives it, or false at the end of the
    // file (at_end() and read_line_view() in one step).
    bool next_line(int number, std::string_view& line);
    // The lines of input file `number` for a loop that reads them all: next()
    // is next_line(), without looking the file up for a line that lies whole
    // in the read buffer. Valid while the file stays open.
    class InputLines {
    public:
        bool next(std::string_view& line) { return in_.next_buffered_line(line) || files_.next_line(number_, line); }
        // Where byte `c` first is in the line `next` gave, as line.find(c).
        std::size_t find(std::string_view line, char c) { return in_.find_in_line(line, c); }

    private:
        friend class Files;
        InputLines(Files& files, int number, LineReader& in) : files_(files), number_(number), in_(in) {}
        Files& files_;
        int number_;
        LineReader& in_;
    };
    InputLines input_lines(int number) { return {*this, number, *get(number, FileMode::Input).input}; }
    bool at_end(int number);
    // Bytes of an input file read so far.
    long long bytes_read(int number);
    // One comma-separated item: a quoted text, or the text up to the next comma
    // or line end with surrounding blanks removed.
    std::string read_item(int number);

    void write(int number, std::string_view bytes);
    void write_line(int number, std::string_view bytes);  // ends with CR LF

    // Fixed-length records of an existing file, read only, counted from 1.
    // A record past the end of the file reads as blanks.
    std::string read_record(int number, long record);

    const DriveMap& drives() const { return drives_; }
    std::filesystem::path resolve(std::string_view name) const { return resolve_name(drives_, name); }

private:
    struct Open {
        FileMode mode;
        int record_length = 128;
        std::unique_ptr<LineReader> input;  // Input
        std::fstream stream;                // Append, Records
        // Records: a stretch of the file read at once, and where it starts
        // (-1: none yet); short when the file ends inside it.
        std::string record_block;
        long long record_block_at = -1;
        bool record_block_ends_file = false;
        std::unique_ptr<SafeFileWriter> output;  // Output: replaces the file when closed
        std::string name;
        std::string long_line;  // read_line_view's line when it spans buffer fills
    };
    Open& get(int number, FileMode want);
    // The line that begins with `piece` (the reader's next, not empty).
    static std::string_view whole_line(Open& f, std::string_view piece);
    // The open file of a number, nullptr when none (or no such number).
    Open* slot(int number) const {
        return number >= 1 && number <= max_file_number ? files_[static_cast<std::size_t>(number)].get() : nullptr;
    }

    // Numbered files 1 to 15, each in its slot: a read looks its file up on
    // every line.
    static constexpr int max_file_number = 15;
    DriveMap drives_;
    std::array<std::unique_ptr<Open>, max_file_number + 1> files_;
};

}  // namespace tv
