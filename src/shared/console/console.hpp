// The console every program draws on and reads keys from: the virtual screen
// with its operations, over a backend that supplies keys and shows the screen.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <optional>
#include <string_view>
#include <utility>

#include "shared/console/screen.hpp"

namespace tv {

// Where keys come from and where the screen goes.
class ConsoleBackend {
public:
    virtual ~ConsoleBackend() = default;
    // One look at the keyboard: "" (no key), one byte, or 0 and a scan code.
    virtual std::string poll_key() = 0;
    // True once no key will ever come again (a used-up key script).
    virtual bool keys_exhausted() const { return false; }
    // Called by a wait after every empty poll (the terminal sleeps briefly).
    virtual void idle() {}
    // A backend that can sleep until a key comes (the terminal) lets a wait
    // run its idle steps ahead up to the next one that changes the screen,
    // then sleep for the time those steps stand for: the rhythm stays, and
    // the program does not wake between changes. wait_input sleeps at most
    // timeout_ms (-1: without end) and returns early when input arrives.
    virtual bool sleeps_until_input() const { return false; }
    virtual void wait_input(int /*timeout_ms*/) {}
    // The time one empty poll of a wait stands for.
    static constexpr int idle_period_ms = 2;
    virtual void beep() {}
    // A pause the user should see (the calculator's error pause).
    virtual void pause_ms(int) {}
    // Shows the screen as it stands now (the terminal draws the changed cells).
    virtual void present(const Screen&, const CursorView&) {}
    // The size of the display in columns and rows: 80x25 unless the backend
    // knows better (a terminal tells its size; a key script may be given one).
    virtual std::pair<int, int> size() const { return {screen_cols, screen_rows}; }
    // Shows a frame of the display's size instead of the 80x25 screen.
    virtual void present_frame(const Frame&, const CursorView&) {}
    // Why the keys ended for good while the program still waited for them:
    // a signal that asks the program to end (SIGHUP, SIGTERM, SIGINT) or -1
    // for a terminal that hung up; 0 while keys may come, or when a key
    // script was used up.
    virtual int end_request() const { return 0; }
    // Throws away the keys typed ahead and not yet read. A key script types
    // each key only when it is read, so nothing is ever waiting there.
    virtual void discard_typeahead() {
        while (!poll_key().empty()) {
        }
    }
};

class Console {
public:
    explicit Console(std::unique_ptr<ConsoleBackend> backend);

    // Colours: foreground 0..31 (16 and above blink), background 0..15 (taken mod 8).
    void set_colors(int fg, int bg);
    // Row 1..25, column 1..80; anything else is run-time error 5.
    void locate(int row, int col);
    void write(std::string_view text);
    void write_line(std::string_view text = {});
    // " 53 " and "-5 ".
    void write_number(long value);
    // A picture of n "#": the value rounded half away from zero, right-aligned in n columns.
    void write_picture(double value, int width);
    void tab_to(int col);
    void blanks(int n);
    void clear();
    // Row 25 filled with 80 blanks in the current colours, cursor back at row 25, column 1.
    void clear_status_row();

    int cursor_row() const { return row_; }
    int cursor_column() const { return col_ > screen_cols ? screen_cols : col_; }
    uint8_t cell_char(int row, int col) const;
    uint8_t cell_attr(int row, int col) const;
    uint8_t current_attr() const { return attr_; }

    // One look at the keyboard; never waits.
    std::string read_key();
    // Polls until a key comes, calling idle_step after every empty poll.
    // When the keys have run out for good, ends the run (KeysExhausted).
    std::string wait_key(const std::function<void()>& idle_step = {});
    void beep();
    // Throws away keys typed ahead (a held-down key's repeats).
    void discard_typeahead() { backend_->discard_typeahead(); }
    // Shows the screen, then pauses (the calculator's error pause).
    void pause_ms(int ms) {
        present();
        backend_->pause_ms(ms);
    }

    // The calculator's visible block cursor; hidden again by hide_block_cursor().
    void show_block_cursor(int row, int col);
    void hide_block_cursor();

    const Screen& screen() const { return screen_; }
    Screen& screen() { return screen_; }
    ConsoleBackend& backend() { return *backend_; }
    const ConsoleBackend& backend() const { return *backend_; }
    void present();

    // A frame of the display's size shown in place of the screen (the
    // editor's whole-terminal view): the first 80 columns of its last row
    // are taken from row 25 of the screen, where prompts and messages are
    // written; the frame's own cells stay beyond them. Cleared again, the
    // screen is shown as before.
    void show_frame(Frame f) { frame_ = std::move(f); }
    void clear_frame() { frame_.reset(); }
    const std::optional<Frame>& frame() const { return frame_; }
    // The frame as it is shown: with the status row from the screen.
    Frame composed_frame() const;

private:
    void put(uint8_t ch);
    // put() for n characters none of which moves the cursor (29, 31).
    void put_run(const char* chars, std::size_t n);

    std::unique_ptr<ConsoleBackend> backend_;
    Screen screen_;
    std::optional<Frame> frame_;
    CursorView cursor_;
    int row_ = 1, col_ = 1;  // col_ is 81 after the last cell of row 25 was written
    uint8_t attr_ = 0x07;
    bool wrapped_ = false;  // the last character filled column 80 and moved to the next row
};

}  // namespace tv
