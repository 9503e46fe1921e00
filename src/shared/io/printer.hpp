// The printer: a byte sink behind one of three targets, a file path, a
// "|command" whose standard input gets the bytes, or a device path (a named
// pipe, a character device). Printer conditions are run-time errors 24
// (time-out), 25 (fault), 27 (out of paper) and 68 (unavailable); tests
// inject them after a given number of bytes.
// - A device or a named pipe that does not take the bytes (no reader, a
//   reader that stops reading) within the device time-out is error 24.
// - A command that ends with a status other than 0 is error 25 with the
//   status in the detail, found when the job's output is closed.
#pragma once

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

namespace tv {

enum class PrinterFaultKind { Paper, Timeout, Fault, Offline };

struct PrinterFault {
    PrinterFaultKind kind;
    long after_bytes;  // raised by the send that would go past this many bytes
};

// Parses "paper@120" and the like; nullopt when the text is not of that form.
std::optional<PrinterFault> parse_printer_fault(std::string_view text);
int printer_fault_error(PrinterFaultKind kind);

// The most bytes one print job may send unless a setting says otherwise
// (--printer-limit, TORVALE_PRINTER_LIMIT): 64 MB. A document whose numbers
// (column offsets, line spacing, page length) would send more ends as if the
// printer had run out of paper, error 27, through the program's trap.
inline constexpr long default_printer_limit = 64L * 1024 * 1024;

// How long a device or a named pipe may keep the bytes waiting: 10 seconds.
inline constexpr std::chrono::milliseconds default_device_timeout{10000};

// Parses a printer limit: a whole number of bytes, at least 1; nullopt otherwise.
std::optional<long> parse_printer_limit(std::string_view text);

class Printer {
public:
    Printer() = default;
    Printer(std::string target, std::optional<PrinterFault> fault) : target_(std::move(target)), fault_(fault) {}
    Printer(const Printer&) = delete;
    Printer& operator=(const Printer&) = delete;
    ~Printer();

    // Sends bytes; the target is opened at the first byte of the run.
    void send(std::string_view bytes) {
        // The common case, bytes that only join the buffer, is taken here;
        // everything else (the first bytes, a full buffer, a limit or a fault
        // condition in reach) goes the whole way.
        const long size = static_cast<long>(bytes.size());
        if (!fault_ && sent_ + size <= limit_ && fd_ >= 0 && buffer_.capacity() >= buffer_room &&
            buffer_.size() + bytes.size() < buffer_size) {
            buffer_.append(bytes);
            sent_ += size;
            return;
        }
        send_checked(bytes);
    }
    void set_width(int columns) { width_ = columns; }
    // The bytes this printer accepts in all; the send that would pass it
    // delivers what fits and raises error 27 (out of paper).
    void set_limit(long bytes) { limit_ = bytes; }
    long limit() const { return limit_; }
    int width() const { return width_; }
    long bytes_sent() const { return sent_; }
    // The longest a device or named pipe may leave the bytes waiting.
    void set_timeout(std::chrono::milliseconds t) { timeout_ = t; }
    // Flushes and closes the target (the end of a job): a file holds the
    // job, a command gets the end of its input and is waited for. Errors as
    // for send, and error 25 for a command that ended with a status other
    // than 0. The next byte opens the target again.
    void finish();
    const std::string& target() const { return target_; }

private:
    // Bytes are written in pieces of buffer_size; the buffer has room for a
    // full piece and the line that passes the mark, allocated once.
    static constexpr std::size_t buffer_size = 64 * 1024;
    static constexpr std::size_t buffer_room = buffer_size + 16 * 1024;

    void send_checked(std::string_view bytes);
    void open_target();
    void put(std::string_view bytes);
    void flush_buffer();
    // Closes the target; for a command, the words of a bad ending status.
    std::string close_target();
    [[noreturn]] void fail(int number, int os_error, const std::string& what = {});

    std::string target_ = "PRINTER.OUT";
    std::optional<PrinterFault> fault_;
    int fd_ = -1;
    std::FILE* pipe_ = nullptr;  // the command's input, for a "|command" target
    bool waits_ = false;         // a device or named pipe: writes wait at most the time-out
    std::string buffer_;
    std::chrono::milliseconds timeout_ = default_device_timeout;
    long sent_ = 0;
    long limit_ = default_printer_limit;
    int width_ = 80;
};

}  // namespace tv
