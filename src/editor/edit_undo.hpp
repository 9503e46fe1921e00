// The editor's undo and redo: each step is the run of document lines one
// key (or one tool) changed, as it was before and after, with the cursor on
// both sides. The history keeps a copy of the document as the last step left
// it, so a step is found by comparing the block with that copy from both
// ends: no copy of the whole document is taken for each key.
#pragma once

#include <array>
#include <cstddef>
#include <deque>
#include <optional>
#include <vector>

#include "editor/edit_text.hpp"
#include "shared/block/shared_block.hpp"

namespace tv::editor {

// One document line with its three attributes (margin, length, width-free count).
struct DocLine {
    Text text;
    std::array<int16_t, 3> attrs{};
    bool operator==(const DocLine&) const = default;
};

struct UndoStep {
    int first = 1;                            // first line of the run
    std::vector<DocLine> before, after;       // the run's lines on each side
    Position cursor_before, cursor_after;
    std::size_t bytes() const;
};

class UndoHistory {
public:
    // At least this many steps are kept while their lines stay under
    // `max_bytes`; past either, the oldest steps go first.
    static constexpr std::size_t default_max_steps = 10000;
    static constexpr std::size_t default_max_bytes = 64u * 1024 * 1024;
    explicit UndoHistory(std::size_t max_steps = default_max_steps, std::size_t max_bytes = default_max_bytes)
        : max_steps_(max_steps), max_bytes_(max_bytes) {}

    // Starts the history on the document as it is (no steps).
    void reset(const SharedBlock& b);
    bool started() const { return started_; }

    // Records what changed in the document since the last step as one step;
    // false (and no step) when nothing did. A new step ends the redo list.
    bool record(const SharedBlock& b, Position cursor_before, Position cursor_after);

    // Undoes or redoes one step on the block; the cursor to go to, or
    // nothing when there is no step to take.
    std::optional<Position> undo(SharedBlock& b);
    std::optional<Position> redo(SharedBlock& b);

    // The document as saved is the state after the current step.
    void mark_saved() { saved_at_ = static_cast<long>(done_.size()) + dropped_; }
    bool at_saved() const { return saved_at_ == static_cast<long>(done_.size()) + dropped_; }

    std::size_t undo_steps() const { return done_.size(); }
    std::size_t redo_steps() const { return undone_.size(); }
    std::size_t bytes() const { return bytes_; }

private:
    void replace_run(SharedBlock& b, int first, std::size_t old_count, const std::vector<DocLine>& lines);
    void trim();

    std::size_t max_steps_, max_bytes_;
    bool started_ = false;
    std::vector<DocLine> shadow_;  // lines 1..last_line as the last step left them
    std::deque<UndoStep> done_;
    std::vector<UndoStep> undone_;
    std::size_t bytes_ = 0;
    long dropped_ = 0;    // steps dropped off the old end
    long saved_at_ = 0;   // the step count (with the dropped ones) of the saved document
};

}  // namespace tv::editor
