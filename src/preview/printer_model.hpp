// The printer model: reads the byte stream the print formatters send and
// works out where the printer puts every character. The carriage position is
// counted in 1/120 inch from the carriage's home at the left, the paper
// position in 1/48 inch from the top of the first sheet. What the profile
// does not know is skipped and counted; no byte sequence is an error.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "preview/profile.hpp"
#include "shared/base/errors.hpp"

#include <stdexcept>

namespace tv::preview {

// Distances on paper.
inline constexpr int carriage_per_inch = 120;
inline constexpr int paper_per_inch = 48;
inline constexpr int base_column = 12;  // one column of the base pitch (10 per inch), 1/120 inch
inline constexpr int line_feed = 8;     // one line of 6 per inch, 1/48 inch
inline constexpr int half_line = 4;

enum class Face : uint8_t { Fixed, Proportional };

// Print styles a mark can carry (bits).
enum Style : uint8_t { plain = 0, bold = 1, underline = 2, italic = 4 };

// One character put on paper.
struct Mark {
    int32_t sheet = 0;  // 0 = the first sheet
    int32_t x = 0;      // the print point, 1/120 inch from the carriage home
    int32_t y = 0;      // the paper position of the print line, 1/48 inch from the sheet's top
    int32_t left = 0;   // where the character's box starts, 1/120 inch from home
    int16_t width = 0;  // the width of its box, 1/120 inch
    int32_t pass = 0;   // counts carriage returns and paper feeds before it: marks of one print line share it
    int16_t after = 0;  // how far the carriage went on over blanks after it, before the next character or return
    int16_t lead = 0;   // the first of its print line: how far it went over blanks of the text (under width commands other than the base pitch's) before it
    uint8_t ch = 0;     // code page 437
    Face face = Face::Fixed;
    uint8_t style = plain;

    // The middle of the character's box.
    int32_t middle() const { return left + width / 2; }
};

struct ModelOptions {
    int form_length = 66 * line_feed;  // one sheet, 1/48 inch
    int reverse_feed_code = -1;        // the code after escape that feeds back half a line; -1: the profile's own
    uint8_t command_prefix = 27;       // what the dot-matrix printer's commands begin with
};

// A skipped byte, for the message that lists the first few.
struct Skip {
    std::size_t offset = 0;
    uint8_t byte = 0;
};

struct Printout {
    std::vector<Mark> marks;  // sorted by sheet; in stream order within a sheet
    int sheets = 0;           // sheets the paper passed (at least 1 when anything was sent)
    int form_length = 0;      // 1/48 inch
    long skipped = 0;         // bytes the profile did not know
    std::vector<Skip> first_skips;  // the first few of them
    bool proportional = false;      // some character is printed in proportional spacing

    // The marks of one sheet (0-based).
    std::span<const Mark> sheet(int n) const;
};

Printout interpret(std::string_view stream, const Profile& profile, const ModelOptions& options = {});

// A stream file read in order through a window of its own, so that a stream
// of any length costs a buffer, not its length. Read failures (the file
// shrinking under the reader included) are StreamFileError.
class StreamFile {
public:
    // Takes over `fd`, a regular file of `size` bytes.
    StreamFile(int fd, std::size_t size, std::string name);
    ~StreamFile();
    StreamFile(const StreamFile&) = delete;
    StreamFile& operator=(const StreamFile&) = delete;

    std::size_t size() const { return size_; }
    char operator[](std::size_t i) {
        if (i - base_ >= length_) refill(i);  // also below the window: the unsigned difference wraps
        return window_[i - base_];
    }
    // The first `n` bytes (at most), for judging the profile.
    std::string head(std::size_t n);

private:
    void refill(std::size_t i);

    int fd_;
    std::size_t size_;
    std::string name_;
    std::vector<char> window_;
    std::size_t base_ = 0, length_ = 0;
};

// A printer stream file that cannot be read to its end: a refusal.
struct StreamFileError : UserError {
    using UserError::UserError;
};

// The sheets of a printout handed on one at a time, so that only the marks
// of sheets not yet complete are held. A first pass keeps no marks: it finds
// what the Printout says besides them (sheets, skipped bytes) and, for each
// sheet below `limit`, which mark is its last; the second pass hands each
// sheet below `limit` on, whole and in order, as soon as its last mark is
// put (the sheets between and after without marks as empty ones), and keeps
// no mark of a sheet at or past `limit`. Each sheet's marks are those
// interpret() gives it, in the same order.
struct SheetPlan {
    Printout summary;                // without marks
    int limit = 0;
    std::vector<long long> last_mark;  // by sheet below limit: the count of marks put up to its last, 0 if none
};
using SheetHandler = std::function<void(int sheet, std::span<const Mark> marks)>;

SheetPlan plan_sheets(std::string_view stream, const Profile& profile, const ModelOptions& options, int limit);
SheetPlan plan_sheets(StreamFile& stream, const Profile& profile, const ModelOptions& options, int limit);
void interpret_sheets(std::string_view stream, const Profile& profile, const ModelOptions& options, const SheetPlan& plan,
                      const SheetHandler& on_sheet);
void interpret_sheets(StreamFile& stream, const Profile& profile, const ModelOptions& options, const SheetPlan& plan,
                      const SheetHandler& on_sheet);

}  // namespace tv::preview
