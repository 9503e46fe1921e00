// Where the print formatter's bytes go: the machine's printer, or a buffer in
// tests. The line outputs build their bytes and hand them over here.
#pragma once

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
