// The printer: a byte sink behind one of three targets, a file path, a
// "|command" whose standard input gets the bytes, or a device path. Printer
// conditions are run-time errors 24 (time-out), 25 (fault), 27 (out of paper)
// and 68 (unavailable); tests inject them after a given number of bytes.
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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
    void send(std::string_view bytes);
    void set_width(int columns) { width_ = columns; }
    // The bytes this printer accepts in all; the send that would pass it
    // delivers what fits and raises error 27 (out of paper).
    void set_limit(long bytes) { limit_ = bytes; }
    long limit() const { return limit_; }
    int width() const { return width_; }
    long bytes_sent() const { return sent_; }
    // Flushes and closes the target (the end of the run); errors as for send.
    void finish();
    const std::string& target() const { return target_; }

private:
    void open_target();
    void put(std::string_view bytes);

    std::string target_ = "PRINTER.OUT";
    std::optional<PrinterFault> fault_;
    std::FILE* out_ = nullptr;
    bool is_pipe_ = false;
    std::vector<char> buffer_;  // out_'s buffer (files and devices), kept until out_ is closed
    long sent_ = 0;
    long limit_ = default_printer_limit;
    int width_ = 80;
};

}  // namespace tv
