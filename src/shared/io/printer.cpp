#include "shared/io/printer.hpp"

#include <cerrno>
#include <cstdio>
#include <charconv>
#include <cstring>
#include <sys/stat.h>

#include "shared/base/errors.hpp"

namespace tv {

std::optional<PrinterFault> parse_printer_fault(std::string_view text) {
    const auto at = text.find('@');
    if (at == std::string_view::npos) return std::nullopt;
    const std::string_view kind = text.substr(0, at), count = text.substr(at + 1);
    PrinterFault f{};
    if (kind == "paper") f.kind = PrinterFaultKind::Paper;
    else if (kind == "timeout") f.kind = PrinterFaultKind::Timeout;
    else if (kind == "fault") f.kind = PrinterFaultKind::Fault;
    else if (kind == "offline") f.kind = PrinterFaultKind::Offline;
    else return std::nullopt;
    auto [p, ec] = std::from_chars(count.data(), count.data() + count.size(), f.after_bytes);
    if (ec != std::errc() || p != count.data() + count.size() || f.after_bytes < 0 || count.empty()) return std::nullopt;
    return f;
}

std::optional<long> parse_printer_limit(std::string_view text) {
    long v = 0;
    auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (text.empty() || ec != std::errc() || p != text.data() + text.size() || v < 1) return std::nullopt;
    return v;
}

int printer_fault_error(PrinterFaultKind kind) {
    switch (kind) {
    case PrinterFaultKind::Paper: return err::out_of_paper;
    case PrinterFaultKind::Timeout: return err::device_timeout;
    case PrinterFaultKind::Fault: return err::device_fault;
    case PrinterFaultKind::Offline: return err::device_unavailable;
    }
    return err::device_fault;
}

Printer::~Printer() {
    if (!out_) return;
    if (is_pipe_)
        ::pclose(out_);
    else
        std::fclose(out_);
}

void Printer::open_target() {
    if (out_) return;
    if (!target_.empty() && target_[0] == '|') {
        out_ = ::popen(target_.c_str() + 1, "w");
        is_pipe_ = true;
    } else {
        struct stat st {};
        const bool device = ::stat(target_.c_str(), &st) == 0 && (S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode));
        out_ = std::fopen(target_.c_str(), device ? "ab" : "wb");
        is_pipe_ = false;
        // A printout is written in large pieces (a few writes for a whole
        // document rather than one every 4 KB).
        if (out_) {
            buffer_.resize(64 * 1024);
            std::setvbuf(out_, buffer_.data(), _IOFBF, buffer_.size());
        }
    }
    if (!out_) {
        const int e = errno;
        throw RunError(err::device_unavailable, "printer " + target_, e ? std::strerror(e) : "");
    }
}

void Printer::put(std::string_view bytes) {
    if (bytes.empty()) return;
    open_target();
    if (std::fwrite(bytes.data(), 1, bytes.size(), out_) != bytes.size()) {
        const int e = errno;
        throw RunError(e == ENOSPC ? err::disk_full : err::device_fault, "printer " + target_, e ? std::strerror(e) : "");
    }
    sent_ += static_cast<long>(bytes.size());
}

void Printer::send(std::string_view bytes) {
    const long size = static_cast<long>(bytes.size());
    if (fault_ && sent_ + size > fault_->after_bytes) {
        const long room = fault_->after_bytes - sent_;
        if (room > 0) put(bytes.substr(0, static_cast<std::size_t>(room)));
        throw RunError(printer_fault_error(fault_->kind), "printer");
    }
    if (sent_ + size > limit_) {
        const long room = limit_ - sent_;
        if (room > 0) put(bytes.substr(0, static_cast<std::size_t>(room)));
        throw RunError(err::out_of_paper, "printer: the job passed the printer limit of " + std::to_string(limit_) +
                                              " bytes (--printer-limit, TORVALE_PRINTER_LIMIT)");
    }
    put(bytes);
}

void Printer::finish() {
    if (!out_) return;
    std::FILE* f = out_;
    out_ = nullptr;
    const bool flushed = std::fflush(f) == 0;
    const int rc = is_pipe_ ? ::pclose(f) : std::fclose(f);
    if (!flushed || (!is_pipe_ && rc != 0)) throw RunError(err::device_fault, "printer " + target_);
}

}  // namespace tv
