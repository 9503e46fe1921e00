// Where the print formatter's bytes go: the machine's printer, or a buffer in
// tests. The line outputs build their bytes and hand them over here.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>

#include "shared/runtime.hpp"

namespace tv {

class PrinterPort {
public:
    virtual ~PrinterPort() = default;
    virtual void send(std::string_view bytes) = 0;
};

// The printer of the machine: its conditions (out of paper, time-out, fault,
// not ready) are run-time errors raised by send.
class MachinePrinterPort : public PrinterPort {
public:
    explicit MachinePrinterPort(Machine& m) : m_(m) {}
    void send(std::string_view bytes) override { m_.printer->send(bytes); }

private:
    Machine& m_;
};

// Sends `unit` `count` times in pieces of about 64 KB. A number from the
// document (a far start column, many reverse feeds) then costs no more memory
// than one piece, and the printer limit ends it after the first pieces.
inline void send_repeated(PrinterPort& port, std::string_view unit, long count) {
    if (count <= 0 || unit.empty()) return;
    constexpr std::size_t piece_bytes = 64 * 1024;
    const long per_piece = std::max<long>(1, static_cast<long>(piece_bytes / unit.size()));
    std::string piece;
    for (long k = 0; k < std::min(count, per_piece); ++k) piece += unit;
    for (long left = count; left > 0; left -= per_piece)
        port.send(left >= per_piece ? std::string_view(piece) : std::string_view(piece).substr(0, static_cast<std::size_t>(left) * unit.size()));
}

// Collects the bytes (tests, the benchmark).
class BufferPrinterPort : public PrinterPort {
public:
    void send(std::string_view bytes) override { bytes_.append(bytes); }
    const std::string& bytes() const { return bytes_; }
    void clear() { bytes_.clear(); }

private:
    std::string bytes_;
};

}  // namespace tv
