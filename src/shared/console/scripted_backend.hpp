// Console backend that takes its keys from a key script (tests, batch runs).
#pragma once

#include <cstddef>
#include <vector>

#include "shared/console/console.hpp"
#include "shared/base/escapes.hpp"

namespace tv {

class ScriptedBackend : public ConsoleBackend {
public:
    explicit ScriptedBackend(std::vector<ScriptItem> script = {}) : script_(std::move(script)) {}

    std::string poll_key() override;
    // True once a read found the script used up: every idle read of an
    // <idle:N> has been given (with its idle step) before that.
    bool keys_exhausted() const override { return exhausted_; }
    void beep() override { ++beeps_; }
    void pause_ms(int ms) override { paused_ms_ += ms; }
    void discard_typeahead() override {}
    // The display size the script runs on (80x25 unless given).
    void set_size(int cols, int rows) { size_ = {cols, rows}; }
    std::pair<int, int> size() const override { return size_; }

    int beeps() const { return beeps_; }
    long paused_ms() const { return paused_ms_; }
    long polls() const { return polls_; }

private:
    std::vector<ScriptItem> script_;
    std::size_t next_ = 0;
    int idle_left_ = 0;
    bool exhausted_ = false;
    int beeps_ = 0;
    long paused_ms_ = 0;
    long polls_ = 0;
    std::pair<int, int> size_{screen_cols, screen_rows};
};

}  // namespace tv
