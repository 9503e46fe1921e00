/*
 * Buffers the bytes of a print job and writes them to a file, a command's input, or a device or
 * named pipe. Bytes pass the fault and limit checks, then put() opens the target if needed, adds
 * them to the buffer and flushes once a full piece has gathered. Write failures go through fail(),
 * which turns them into a RunError. The target must be open before anything is buffered, since
 * flushing writes straight to its descriptor. finish() flushes and closes, and reports a bad
 * ending; the destructor does the same silently.
 */
#include "shared/io/printer.hpp"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "shared/base/errors.hpp"
#include "shared/base/text.hpp"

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
    // from_chars stops at the first byte that is no digit, so the end pointer must be checked too:
    // "paper@120" gives 120, "paper@12x" is refused. It also accepts a minus sign, hence the test
    // for negative counts.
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
    try {
        flush_buffer();
    } catch (const RunError&) {  // a destructor reports nothing; finish() is where failures show
    }
    (void)close_target();
}

namespace {


// The words for a command's ending status, empty when it ended well.
std::string ending_words(int status) {
    // -1 is pclose() itself failing, not a wait status, so it is sorted out before the macros look
    // at it.
    if (status == -1) return "could not be waited for";
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return {};
    if (WIFEXITED(status)) return "the command ended with status " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) return "the command was ended by signal " + std::to_string(WTERMSIG(status));
    return "the command ended abnormally";
}

}  // namespace

void Printer::fail(int number, int os_error, const std::string& what) {
    // Dropped first, so that neither the destructor nor a later finish() tries the failed bytes
    // again.
    buffer_.clear();
    std::string detail = "printer " + target_;
    std::string reason = os_error ? std::strerror(os_error) : "";
    // A command that stopped reading: its ending status says why.
    if (pipe_) {
        // Waits for the command to end. If it ended with status 0 there are no words, and the
        // system's error text stays as the reason.
        const std::string ending = close_target();
        if (!ending.empty()) reason = ending;
    }
    if (!what.empty()) detail += ": " + what;
    throw RunError(number, detail, reason);
}

void Printer::open_target() {
    if (fd_ >= 0) return;
    if (!target_.empty() && target_[0] == '|') {
        pipe_ = ::popen(target_.c_str() + 1, "we");
        if (!pipe_) fail(err::device_unavailable, errno);
        // The descriptor still belongs to the stream, so it must be released by pclose() and never
        // closed by itself.
        fd_ = ::fileno(pipe_);
        waits_ = true;  // a command that stops reading is a printer that times out
    } else {
        struct stat st {};
        // A path that does not exist yet fails stat() and is created below as a plain file.
        waits_ = ::stat(target_.c_str(), &st) == 0 && (S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode));
        if (!waits_) {
            fd_ = ::open(target_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        } else {
            // A named pipe without a reader refuses a non-blocking open: wait
            // for a reader up to the time-out instead of hanging.
            const auto deadline = std::chrono::steady_clock::now() + timeout_;
            for (;;) {
                fd_ = ::open(target_.c_str(), O_WRONLY | O_APPEND | O_NONBLOCK | O_CLOEXEC);
                if (fd_ >= 0 || errno != ENXIO) break;
                if (std::chrono::steady_clock::now() >= deadline)
                    fail(err::device_timeout, 0, "nothing took the bytes within " + duration_words(timeout_));
                ::usleep(10000);
            }
        }
        if (fd_ < 0) fail(err::device_unavailable, errno);
    }
    // A full pipe or device then answers EAGAIN instead of blocking, which is what lets
    // flush_buffer() apply the time-out.
    if (waits_) (void)::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) | O_NONBLOCK);
}

void Printer::flush_buffer() {
    std::string_view rest = buffer_;
    while (!rest.empty()) {
        const ssize_t n = ::write(fd_, rest.data(), rest.size());
        if (n >= 0) {
            // A write may take only part: if 4096 of 65536 bytes go, the loop carries on with the
            // remaining 61440.
            rest.remove_prefix(static_cast<std::size_t>(n));
            continue;
        }
        if (errno == EINTR) continue;
        if (errno == EAGAIN) {
            // The time-out counts from the last byte taken: a slow reader is fine.
            struct pollfd p {fd_, POLLOUT, 0};
            const int ready = ::poll(&p, 1, static_cast<int>(timeout_.count()));
            if (ready == 0) fail(err::device_timeout, 0, "nothing took the bytes within " + duration_words(timeout_));
            if (ready < 0 && errno != EINTR) fail(err::device_fault, errno);
            // Ready or interrupted, the write is tried again; each further EAGAIN starts a new
            // full wait.
            continue;
        }
        fail(errno == ENOSPC ? err::disk_full : err::device_fault, errno);
    }
    buffer_.clear();
}

std::string Printer::close_target() {
    std::string words;
    if (pipe_) {
        words = ending_words(::pclose(pipe_));
        pipe_ = nullptr;
    } else if (fd_ >= 0) {
        if (::close(fd_) != 0 && errno != EINTR) words = std::strerror(errno);
    }
    // Marks the target closed, so the next byte takes the slow path in send() and opens it again.
    fd_ = -1;
    return words;
}

void Printer::put(std::string_view bytes) {
    if (bytes.empty()) return;
    open_target();
    // Allocated once instead of doubling its way there (each doubling a copy
    // and fresh pages to fault in).
    if (buffer_.capacity() < buffer_room) buffer_.reserve(buffer_room);
    buffer_.append(bytes);
    // Counts bytes accepted, not bytes written. finish() does not reset it, so the limit and an
    // injected fault count over the printer's whole life.
    sent_ += static_cast<long>(bytes.size());
    if (buffer_.size() >= buffer_size) flush_buffer();
}

void Printer::send_checked(std::string_view bytes) {
    const long size = static_cast<long>(bytes.size());
    // With a fault at 120 and 100 bytes sent, a send of 50 delivers 20 and throws; a later send
    // finds no room and throws at once. Reaching exactly 120 is still allowed.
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
    // A job that sent no bytes never opened its target, so no file is created and no command run.
    if (fd_ < 0) return;
    flush_buffer();
    // Noted now because close_target() clears pipe_.
    const bool command = pipe_ != nullptr;
    const std::string words = close_target();
    if (!words.empty()) throw RunError(err::device_fault, "printer " + target_ + (command ? "" : ": cannot be closed"), words);
}

}  // namespace tv
