// The printer: a byte sink behind one of three targets, a file path, a
// "|command" whose standard input gets the bytes, or a device path. Printer
// conditions are run-time errors 24 (time-out), 25 (fault), 27 (out of paper)
// and 68 (unavailable); tests inject them after a given number of bytes.
#pragma once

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
    long sent_ = 0;
    int width_ = 80;
};

}  // namespace tv
