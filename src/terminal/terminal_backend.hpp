// The console on a real terminal: raw keyboard input decoded into the
// system's keys, the screen drawn with ANSI sequences (only the changed cells
// once it has been drawn), the terminal restored however the program ends.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include <stdexcept>
#include <utility>
#include <vector>

#include "shared/base/errors.hpp"
#include "terminal/ansi_render.hpp"
#include "shared/console/console.hpp"
#include "terminal/key_decoder.hpp"

namespace tv {

// The terminal cannot be used interactively (TERM=dumb, an unknown type, no
// cursor addressing); the message says what to do instead.
struct TerminalUnusable : UserError {
    using UserError::UserError;
};

// How to drive the terminal: from terminfo for TERM, the locale and NO_COLOR.
struct TerminalSetup {
    std::string enter_screen = "\x1b[?1049h", exit_screen = "\x1b[?1049l";
    std::vector<std::pair<std::string, int>> keys;  // sequences beyond the built-in table
    RenderStyle style;
    std::string warning;  // one line for standard error before the screen is taken (empty: none)
    // The editor's way: Ctrl-C is a key (the terminal sends no SIGINT for
    // it), and SIGHUP, SIGTERM and SIGINT end the wait for keys (see
    // end_request) instead of ending the program, so that it can keep the
    // user's text before it goes.
    bool keep_text_on_signals = false;
};

// Throws TerminalUnusable when TERM names no terminal that can show the screen.
TerminalSetup terminal_setup_from_environment();

class TerminalBackend : public ConsoleBackend {
public:
    // Puts the terminal on standard input/output into raw mode and switches
    // to its alternate screen. Throws std::runtime_error when either is not a
    // terminal or the terminal cannot be set up, std::logic_error when
    // another TerminalBackend is active.
    explicit TerminalBackend(TerminalSetup setup = {});
    ~TerminalBackend() override;
    TerminalBackend(const TerminalBackend&) = delete;
    TerminalBackend& operator=(const TerminalBackend&) = delete;

    std::string poll_key() override;
    // Once the terminal has hung up, no key will come again.
    // Once the terminal has hung up, or a signal asked the editor to end, no key will come again.
    bool keys_exhausted() const override { return (hung_up_ && !decoder_.has_pending()) || end_request() > 0; }
    void idle() override;
    bool sleeps_until_input() const override { return true; }
    void wait_input(int timeout_ms) override;
    void beep() override;
    void pause_ms(int ms) override;
    void present(const Screen& screen, const CursorView& cursor) override;
    void present_frame(const Frame& frame, const CursorView& cursor) override;
    std::pair<int, int> size() const override;
    int end_request() const override;

private:
    void show(const Frame& frame, const CursorView& cursor);
    void look_at_signals();
    void read_input();
    void update_size();

    RenderStyle style_;
    KeyDecoder decoder_;
    std::chrono::steady_clock::time_point last_input_{};
    bool hung_up_ = false;

    Frame shown_;
    CursorView shown_cursor_;
    bool redraw_all_ = true;  // the terminal's content is unknown
    int cols_ = screen_cols, rows_ = screen_rows;
    bool notice_shown_ = false;
};

// Throws std::runtime_error with a message for the user when standard input
// or standard output is not a terminal, TerminalUnusable when TERM cannot be
// used.
std::unique_ptr<ConsoleBackend> make_terminal_backend(bool keep_text_on_signals = false);

}  // namespace tv
