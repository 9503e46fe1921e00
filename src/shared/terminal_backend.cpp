#include "shared/terminal_backend.hpp"

#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string_view>
#include <thread>

#include "shared/ansi_render.hpp"

namespace tv {
namespace {

// Alternate screen, no auto-wrap, cursor hidden.
constexpr std::string_view enter_sequence = "\x1b[?1049h\x1b[?7l\x1b[?25l";
// Normal colours, the alternate screen cleared (some terminals carry its lines
// over to the normal screen after a resize), default cursor shape, auto-wrap,
// cursor visible, normal screen.
constexpr std::string_view restore_sequence = "\x1b[0m\x1b[2J\x1b[0 q\x1b[?7h\x1b[?25h\x1b[?1049l";

// More bytes of an escape sequence arrive together with its ESC, or right
// after it; an ESC left alone this long was the Esc key.
constexpr auto escape_timeout = std::chrono::milliseconds(50);
constexpr auto idle_sleep = std::chrono::milliseconds(2);

// Signals that end the program: the terminal is restored, then the signal
// takes its previous course (normally the default action: the program ends).
constexpr std::array<int, 9> ending_signals = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGABRT,
                                               SIGSEGV, SIGBUS,  SIGFPE, SIGILL};

// What the signal handlers and the exit hook need. It lives outside the
// backend object because a handler can only reach static storage; at most
// one TerminalBackend is active at a time.
struct TerminalState {
    termios original{};
    volatile sig_atomic_t active = 0;
    volatile sig_atomic_t resized = 0;
    std::array<struct sigaction, ending_signals.size()> previous{};
    std::array<bool, ending_signals.size()> installed{};
    struct sigaction previous_winch {};
};
TerminalState state;

void write_all(std::string_view data) {
    while (!data.empty()) {
        const ssize_t n = ::write(STDOUT_FILENO, data.data(), data.size());
        if (n > 0) {
            data.remove_prefix(static_cast<std::size_t>(n));
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && errno == EAGAIN) {
            pollfd p{STDOUT_FILENO, POLLOUT, 0};
            ::poll(&p, 1, 100);
        } else {
            return;  // the terminal is gone; nothing more can be shown
        }
    }
}

// Async-signal-safe: only write(2) and tcsetattr(3).
void restore_terminal() {
    if (!state.active) return;
    state.active = 0;
    std::size_t left = restore_sequence.size();
    const char* p = restore_sequence.data();
    while (left > 0) {
        const ssize_t n = ::write(STDOUT_FILENO, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    ::tcsetattr(STDIN_FILENO, TCSADRAIN, &state.original);
}

bool is_fault(int sig) { return sig == SIGSEGV || sig == SIGBUS || sig == SIGFPE || sig == SIGILL; }

void on_ending_signal(int sig, siginfo_t* info, void*) {
    const int saved_errno = errno;
    restore_terminal();
    for (std::size_t i = 0; i < ending_signals.size(); ++i)
        if (ending_signals[i] == sig) ::sigaction(sig, &state.previous[i], nullptr);
    // A real fault returns to the faulting instruction, which faults again
    // and reaches the previous handler with its true details; any other
    // signal is raised again.
    if (!(is_fault(sig) && info != nullptr && info->si_code > 0)) {
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, sig);
        ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
        ::raise(sig);
    }
    errno = saved_errno;
}

void on_winch(int) { state.resized = 1; }

void install_handlers() {
    struct sigaction sa {};
    sa.sa_sigaction = on_ending_signal;
    sa.sa_flags = SA_SIGINFO;
    sigemptyset(&sa.sa_mask);
    for (std::size_t i = 0; i < ending_signals.size(); ++i) {
        const int sig = ending_signals[i];
        ::sigaction(sig, nullptr, &state.previous[i]);
        // A signal the program was told to ignore (nohup) stays ignored.
        state.installed[i] = state.previous[i].sa_handler != SIG_IGN;
        if (state.installed[i]) ::sigaction(sig, &sa, nullptr);
    }
    struct sigaction winch {};
    winch.sa_handler = on_winch;
    winch.sa_flags = SA_RESTART;
    sigemptyset(&winch.sa_mask);
    ::sigaction(SIGWINCH, &winch, &state.previous_winch);
}

void remove_handlers() {
    for (std::size_t i = 0; i < ending_signals.size(); ++i)
        if (state.installed[i]) ::sigaction(ending_signals[i], &state.previous[i], nullptr);
    ::sigaction(SIGWINCH, &state.previous_winch, nullptr);
}

termios raw_mode(const termios& original) {
    termios raw = original;
    // Every key reaches the program: no line editing or echo, no XON/XOFF,
    // CR stays CR (Enter) and LF stays LF (Ctrl-J).
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | IEXTEN);
    raw.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | IGNCR | ISTRIP);
    // Ctrl-C still interrupts (ISIG stays on); Ctrl-Z is a key of the
    // programs, not a suspend.
    raw.c_cc[VSUSP] = _POSIX_VDISABLE;
#ifdef VDSUSP
    raw.c_cc[VDSUSP] = _POSIX_VDISABLE;
#endif
#ifdef VSTATUS
    raw.c_cc[VSTATUS] = _POSIX_VDISABLE;
#endif
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    return raw;
}

}  // namespace

TerminalBackend::TerminalBackend() {
    if (!::isatty(STDIN_FILENO) || !::isatty(STDOUT_FILENO))
        throw std::runtime_error(
            "the interactive console needs a terminal: standard input and standard output must both be a terminal");
    if (state.active) throw std::logic_error("a terminal console is already active");
    if (::tcgetattr(STDIN_FILENO, &state.original) != 0)
        throw std::runtime_error(std::string("cannot read the terminal settings: ") + std::strerror(errno));
    static const bool exit_hook = [] {
        // Covers std::exit, which does not unwind to this object's destructor.
        std::atexit([] { restore_terminal(); });
        return true;
    }();
    (void)exit_hook;

    state.resized = 0;
    state.active = 1;
    install_handlers();
    const termios raw = raw_mode(state.original);
    if (::tcsetattr(STDIN_FILENO, TCSANOW, &raw) != 0) {
        const int err = errno;
        state.active = 0;
        remove_handlers();
        throw std::runtime_error(std::string("cannot put the terminal into raw mode: ") + std::strerror(err));
    }
    write_all(enter_sequence);
    update_size();
}

TerminalBackend::~TerminalBackend() {
    restore_terminal();
    remove_handlers();
}

void TerminalBackend::update_size() {
    winsize ws{};
    if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) {
        cols_ = ws.ws_col;
        rows_ = ws.ws_row;
    } else {
        // A terminal that does not tell its size is taken to be big enough.
        cols_ = screen_cols;
        rows_ = screen_rows;
    }
}

void TerminalBackend::read_input() {
    pollfd p{STDIN_FILENO, POLLIN, 0};
    const int ready = ::poll(&p, 1, 0);
    if (ready <= 0) return;
    if (p.revents & POLLIN) {
        std::array<char, 512> buf;
        const ssize_t n = ::read(STDIN_FILENO, buf.data(), buf.size());
        if (n > 0) {
            decoder_.feed(std::string_view(buf.data(), static_cast<std::size_t>(n)));
            last_input_ = std::chrono::steady_clock::now();
            return;
        }
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
        hung_up_ = true;
    } else if (p.revents & (POLLHUP | POLLERR | POLLNVAL)) {
        hung_up_ = true;
    }
}

std::string TerminalBackend::poll_key() {
    if (auto k = decoder_.pop_key()) return *k;
    if (!hung_up_) read_input();
    if (auto k = decoder_.pop_key()) return *k;
    if (decoder_.has_pending() && (hung_up_ || std::chrono::steady_clock::now() - last_input_ >= escape_timeout))
        decoder_.flush_pending_escape();
    if (auto k = decoder_.pop_key()) return *k;
    return {};
}

void TerminalBackend::idle() { std::this_thread::sleep_for(idle_sleep); }

void TerminalBackend::beep() { write_all("\a"); }

void TerminalBackend::pause_ms(int ms) {
    if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void TerminalBackend::present(const Screen& screen, const CursorView& cursor) {
    if (state.resized) {
        state.resized = 0;
        update_size();
        // A resize may have cleared or reflowed what the terminal showed.
        redraw_all_ = true;
        notice_shown_ = false;
    }
    if (cols_ < screen_cols || rows_ < screen_rows) {
        if (!notice_shown_) write_all(render_too_small(cols_, rows_));
        notice_shown_ = true;
        redraw_all_ = true;
        return;
    }
    if (!redraw_all_ && screen == shown_ && cursor == shown_cursor_) return;
    write_all(render_ansi(redraw_all_ ? nullptr : &shown_, screen, shown_cursor_, cursor));
    shown_ = screen;
    shown_cursor_ = cursor;
    redraw_all_ = false;
}

std::unique_ptr<ConsoleBackend> make_terminal_backend() { return std::make_unique<TerminalBackend>(); }

}  // namespace tv
