#include "terminal/terminal_backend.hpp"

#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string_view>
#include <thread>

#include <langinfo.h>
#include <locale.h>

#include "terminal/ansi_render.hpp"
#include "terminal/terminfo.hpp"

namespace tv {
namespace {

// The alternate screen, when terminfo names none.
constexpr std::string_view default_enter_screen = "\x1b[?1049h", default_exit_screen = "\x1b[?1049l";
// After the alternate screen: no auto-wrap, cursor hidden.
constexpr std::string_view enter_modes = "\x1b[?7l\x1b[?25l";
// Before leaving it: normal colours, the alternate screen cleared (some
// terminals carry its lines over to the normal screen after a resize),
// default cursor shape, auto-wrap, cursor visible.
constexpr std::string_view restore_modes = "\x1b[0m\x1b[2J\x1b[0 q\x1b[?7h\x1b[?25h";

// More bytes of an escape sequence arrive together with its ESC, or right
// after it; an ESC left alone this long was the Esc key.
constexpr auto escape_timeout = std::chrono::milliseconds(50);
constexpr auto idle_sleep = std::chrono::milliseconds(ConsoleBackend::idle_period_ms);

// Signals that end the program: the terminal is restored, then the signal
// takes its previous course (normally the default action: the program ends).
constexpr std::array<int, 9> ending_signals = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGABRT,
                                               SIGSEGV, SIGBUS,  SIGFPE, SIGILL};

// What the signal handlers and the exit hook need. It lives outside the
// backend object because a handler can only reach static storage; at most
// one TerminalBackend is active at a time.
// A byte sequence a signal handler can write: fixed storage, no allocation.
struct FixedSequence {
    std::array<char, 512> bytes{};
    std::size_t size = 0;
    void set(std::string_view s) {
        size = std::min(s.size(), bytes.size());
        std::copy_n(s.data(), size, bytes.data());
    }
    std::string_view view() const { return {bytes.data(), size}; }
};

struct TerminalState {
    termios original{}, raw{};
    FixedSequence enter, restore;
    volatile sig_atomic_t active = 0;
    volatile sig_atomic_t resized = 0;
    volatile sig_atomic_t resumed = 0;  // back from a suspension: the screen must be drawn again
    volatile sig_atomic_t end_signal = 0;  // keep_text_on_signals: the signal that asked us to end
    bool keep_text = false;
    std::array<struct sigaction, ending_signals.size()> previous{};
    std::array<bool, ending_signals.size()> installed{};
    struct sigaction previous_winch {}, previous_tstp {};
    bool tstp_installed = false;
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

// Async-signal-safe: only write(2).
void write_raw(std::string_view seq) {
    std::size_t left = seq.size();
    const char* p = seq.data();
    while (left > 0) {
        const ssize_t n = ::write(STDOUT_FILENO, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        p += n;
        left -= static_cast<std::size_t>(n);
    }
}

// Async-signal-safe: only write(2) and tcsetattr(3).
void leave_screen() {
    write_raw(state.restore.view());
    ::tcsetattr(STDIN_FILENO, TCSADRAIN, &state.original);
}

void enter_screen() {
    ::tcsetattr(STDIN_FILENO, TCSANOW, &state.raw);
    write_raw(state.enter.view());
}

void restore_terminal() {
    if (!state.active) return;
    state.active = 0;
    leave_screen();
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

// keep_text_on_signals: the program is asked to end; it keeps the user's
// text and ends by itself.
void on_end_request(int sig) { state.end_signal = sig; }
bool asks_to_end(int sig) { return sig == SIGHUP || sig == SIGTERM || sig == SIGINT; }

void on_suspend(int);

void install_suspend_handler() {
    struct sigaction sa {};
    sa.sa_handler = on_suspend;
    sigemptyset(&sa.sa_mask);
    ::sigaction(SIGTSTP, &sa, nullptr);
}

// Ctrl+Z: the terminal is given back as it was, the program stops; when it
// is continued, raw mode and the alternate screen return and the next
// present draws the whole screen again.
void on_suspend(int) {
    const int saved_errno = errno;
    if (state.active) leave_screen();
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    ::sigaction(SIGTSTP, &dfl, nullptr);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTSTP);
    ::raise(SIGTSTP);
    ::sigprocmask(SIG_UNBLOCK, &set, nullptr);  // the stop happens here
    // Continued.
    ::sigprocmask(SIG_BLOCK, &set, nullptr);
    install_suspend_handler();
    if (state.active) {
        enter_screen();
        state.resumed = 1;
    }
    errno = saved_errno;
}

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
        if (!state.installed[i]) continue;
        if (state.keep_text && asks_to_end(sig)) {
            struct sigaction end {};
            end.sa_handler = on_end_request;
            sigemptyset(&end.sa_mask);
            ::sigaction(sig, &end, nullptr);
        } else {
            ::sigaction(sig, &sa, nullptr);
        }
    }
    struct sigaction winch {};
    winch.sa_handler = on_winch;
    winch.sa_flags = SA_RESTART;
    sigemptyset(&winch.sa_mask);
    ::sigaction(SIGWINCH, &winch, &state.previous_winch);
    ::sigaction(SIGTSTP, nullptr, &state.previous_tstp);
    // A shell without job control has the program ignore Ctrl+Z; so do we.
    state.tstp_installed = state.previous_tstp.sa_handler != SIG_IGN;
    if (state.tstp_installed) install_suspend_handler();
}

void remove_handlers() {
    for (std::size_t i = 0; i < ending_signals.size(); ++i)
        if (state.installed[i]) ::sigaction(ending_signals[i], &state.previous[i], nullptr);
    ::sigaction(SIGWINCH, &state.previous_winch, nullptr);
    if (state.tstp_installed) ::sigaction(SIGTSTP, &state.previous_tstp, nullptr);
}

termios raw_mode(const termios& original) {
    termios raw = original;
    // Every key reaches the program: no line editing or echo, no XON/XOFF,
    // CR stays CR (Enter) and LF stays LF (Ctrl-J).
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | IEXTEN);
    raw.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | IGNCR | ISTRIP);
    // Ctrl-C still interrupts and Ctrl-Z suspends (ISIG stays on).
#ifdef VDSUSP
    raw.c_cc[VDSUSP] = _POSIX_VDISABLE;
#endif
#ifdef VSTATUS
    raw.c_cc[VSTATUS] = _POSIX_VDISABLE;
#endif
    // The editor reads Ctrl-C as a key.
    if (state.keep_text) raw.c_cc[VINTR] = _POSIX_VDISABLE;
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    return raw;
}

}  // namespace

TerminalBackend::TerminalBackend(TerminalSetup setup) : style_(std::move(setup.style)) {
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

    for (auto& [bytes, scan] : setup.keys) decoder_.add_sequence(std::move(bytes), scan);
    decoder_.set_meta_bit_is_alt(style_.glyphs == GlyphSet::Utf8);
    state.enter.set(setup.enter_screen + std::string(enter_modes));
    std::string restore(restore_modes);
    if (style_.glyphs == GlyphSet::LineDrawing) restore += style_.acs_off;
    state.restore.set(restore + setup.exit_screen);
    state.keep_text = setup.keep_text_on_signals;
    state.end_signal = 0;
    state.raw = raw_mode(state.original);
    state.resized = 0;
    state.resumed = 0;
    state.active = 1;
    install_handlers();
    if (::tcsetattr(STDIN_FILENO, TCSANOW, &state.raw) != 0) {
        const int err = errno;
        state.active = 0;
        remove_handlers();
        throw std::runtime_error(std::string("cannot put the terminal into raw mode: ") + std::strerror(err));
    }
    write_all(state.enter.view());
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

void TerminalBackend::wait_input(int timeout_ms) {
    using namespace std::chrono;
    auto deadline = steady_clock::now() + milliseconds(timeout_ms < 0 ? 0 : timeout_ms);
    // A lone ESC becomes the Esc key when nothing follows it in time.
    if (decoder_.has_pending()) {
        const auto escape_due = last_input_ + escape_timeout;
        if (timeout_ms < 0 || escape_due < deadline) deadline = escape_due;
        timeout_ms = 0;  // a deadline now applies
    }
    if (hung_up_ || !decoder_.empty_of_keys()) return;
    for (;;) {
        int wait = -1;
        if (timeout_ms >= 0) {
            const auto left = duration_cast<milliseconds>(deadline - steady_clock::now()).count();
            if (left <= 0) return;
            wait = static_cast<int>(left);
        }
        pollfd p{STDIN_FILENO, POLLIN, 0};
        const int ready = ::poll(&p, 1, wait);
        // Input, a hang-up, or a signal (a resize, a resume): the caller looks.
        if (ready != 0) return;
    }
}

void TerminalBackend::beep() { write_all("\a"); }

void TerminalBackend::pause_ms(int ms) {
    if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

std::pair<int, int> TerminalBackend::size() const {
    if (state.resized) {
        winsize ws{};
        if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) return {ws.ws_col, ws.ws_row};
    }
    return {cols_, rows_};
}

int TerminalBackend::end_request() const {
    if (state.end_signal) return state.end_signal;
    return hung_up_ ? -1 : 0;
}

void TerminalBackend::look_at_signals() {
    if (state.resumed) {
        state.resumed = 0;
        redraw_all_ = true;
        notice_shown_ = false;
        state.resized = 1;  // the window may have changed while we were stopped
    }
    if (state.resized) {
        state.resized = 0;
        update_size();
        // A resize may have cleared or reflowed what the terminal showed.
        redraw_all_ = true;
        notice_shown_ = false;
    }
}

void TerminalBackend::present(const Screen& screen, const CursorView& cursor) {
    look_at_signals();
    if (cols_ < screen_cols || rows_ < screen_rows) {
        if (!notice_shown_) write_all(render_too_small(cols_, rows_));
        notice_shown_ = true;
        redraw_all_ = true;
        return;
    }
    // A larger terminal shows the 80x25 screen in its middle, the rest blank.
    CursorView moved = cursor;
    moved.row += (rows_ - screen_rows) / 2;
    moved.col += (cols_ - screen_cols) / 2;
    show(centred_frame(screen, cols_, rows_), moved);
}

void TerminalBackend::present_frame(const Frame& frame, const CursorView& cursor) {
    look_at_signals();
    notice_shown_ = false;
    show(frame, cursor);
}

void TerminalBackend::show(const Frame& frame, const CursorView& cursor) {
    if (!redraw_all_ && frame == shown_ && cursor == shown_cursor_) return;
    write_all(render_frame(redraw_all_ ? nullptr : &shown_, frame, shown_cursor_, cursor, style_));
    shown_ = frame;
    shown_cursor_ = cursor;
    redraw_all_ = false;
}

namespace {

std::string env_text(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

// Whether the user's locale (LC_ALL, else LC_CTYPE, else LANG) encodes text
// as UTF-8: by the codeset of the locale the system has, else by its name (a
// locale the system does not have, or one a static program cannot load and
// takes as plain C).
bool locale_is_utf8() {
    if (locale_t loc = ::newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr))) {
        const std::string codeset = ::nl_langinfo_l(CODESET, loc);
        ::freelocale(loc);
        if (codeset == "UTF-8") return true;
    }
    std::string name = env_text("LC_ALL");
    if (name.empty()) name = env_text("LC_CTYPE");
    if (name.empty()) name = env_text("LANG");
    for (auto& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return name.find("utf-8") != std::string::npos || name.find("utf8") != std::string::npos;
}

}  // namespace

TerminalSetup terminal_setup_from_environment() {
    const std::string term = env_text("TERM");
    const std::string advice =
        "; run it in a terminal emulator such as xterm, or give the keys with --keys SCRIPT (and see the result with --screen FILE)";
    if (term.empty() || term == "dumb")
        throw TerminalUnusable("the terminal " + (term.empty() ? std::string("(TERM is not set)") : "TERM=" + term) +
                               " cannot show the 80x25 screen" + advice);
    TerminalSetup setup;
    std::optional<TerminalProfile> profile = read_terminfo(term);
    if (!profile) {
        profile = builtin_vt_profile();
        setup.warning = "torvale: warning: terminfo has no entry for TERM=" + term +
                        "; using the built-in VT/xterm sequences (install the terminal's terminfo entry to use its own)";
    }
    if (!profile->addressable)
        throw TerminalUnusable("the terminal TERM=" + term + " cannot move its cursor, so it cannot show the 80x25 screen" + advice);
    setup.enter_screen = profile->enter_screen.empty() ? std::string(default_enter_screen) : profile->enter_screen;
    setup.exit_screen = profile->exit_screen.empty() ? std::string(default_exit_screen) : profile->exit_screen;
    setup.keys = profile->keys;
    setup.style.colour = env_text("NO_COLOR").empty() && profile->colours >= 8;
    if (!locale_is_utf8()) {
        if (!profile->acs_on.empty()) {
            setup.style.glyphs = GlyphSet::LineDrawing;
            setup.enter_screen += profile->acs_enable;
            setup.style.acs_on = profile->acs_on;
            setup.style.acs_off = profile->acs_off;
            setup.style.acs_pairs = profile->acs_pairs;
        } else {
            setup.style.glyphs = GlyphSet::Ascii;
        }
    }
    return setup;
}

std::unique_ptr<ConsoleBackend> make_terminal_backend(bool keep_text_on_signals) {
    TerminalSetup setup = terminal_setup_from_environment();
    setup.keep_text_on_signals = keep_text_on_signals;
    if (!setup.warning.empty()) {
        const std::string line = setup.warning + "\n";
        (void)!::write(STDERR_FILENO, line.data(), line.size());
    }
    return std::make_unique<TerminalBackend>(std::move(setup));
}

}  // namespace tv
