/*
 * Keeps the editor's undo and redo history by comparing the document block with a private copy,
 * shadow_, of its lines. The first record call only takes that copy; later ones find the changed
 * run, store it as a step and bring the copy up to date. Undo and redo move a step between the two
 * lists and write its other side into both block and copy. Changes must be recorded before an undo
 * or redo, because steps are applied by line number to a block expected to match the copy.
 */
#include "editor/edit_undo.hpp"

#include <algorithm>

namespace tv::editor {
namespace {

int lines_of(const SharedBlock& b) { return std::clamp<int>(b.last_line, 0, max_text_lines); }

// Attributes count as content, so a change of margin alone makes a step.
bool same_line(const DocLine& d, const SharedBlock& b, int line) {
    return d.attrs[0] == b.attr(line, 0) && d.attrs[1] == b.attr(line, 1) && d.attrs[2] == b.attr(line, 2) &&
           d.text == b.doc_lines[static_cast<std::size_t>(line)];
}

DocLine line_of(const SharedBlock& b, int line) {
    return {b.doc_lines[static_cast<std::size_t>(line)], {b.attr(line, 0), b.attr(line, 1), b.attr(line, 2)}};
}

std::size_t bytes_of(const std::vector<DocLine>& lines) {
    std::size_t n = 0;
    for (const DocLine& d : lines) n += sizeof(DocLine) + d.text.size();
    return n;
}

}  // namespace

std::size_t UndoStep::bytes() const { return sizeof(UndoStep) + bytes_of(before) + bytes_of(after); }

void UndoHistory::reset(const SharedBlock& b) {
    started_ = true;
    shadow_.clear();
    const int n = lines_of(b);
    shadow_.reserve(static_cast<std::size_t>(n));
    for (int i = 1; i <= n; ++i) shadow_.push_back(line_of(b, i));
    done_.clear();
    undone_.clear();
    bytes_ = 0;
    dropped_ = 0;
    saved_at_ = 0;
}

bool UndoHistory::record(const SharedBlock& b, Position cursor_before, Position cursor_after) {
    if (!started_) {
        reset(b);
        return false;
    }
    const int n_old = static_cast<int>(shadow_.size()), n_new = lines_of(b);
    const int common = std::min(n_old, n_new);
    int head = 0;
    while (head < common && same_line(shadow_[static_cast<std::size_t>(head)], b, head + 1)) ++head;
    if (head == n_old && head == n_new) return false;
    int tail = 0;
    while (tail < common - head &&
           same_line(shadow_[static_cast<std::size_t>(n_old - 1 - tail)], b, n_new - tail))
        ++tail;

    UndoStep step;
    step.first = head + 1;
    step.before.assign(shadow_.begin() + head, shadow_.begin() + (n_old - tail));
    for (int i = head + 1; i <= n_new - tail; ++i) step.after.push_back(line_of(b, i));
    step.cursor_before = cursor_before;
    step.cursor_after = cursor_after;

    shadow_.erase(shadow_.begin() + head, shadow_.begin() + (n_old - tail));
    shadow_.insert(shadow_.begin() + head, step.after.begin(), step.after.end());

    for (const UndoStep& s : undone_) bytes_ -= s.bytes();
    undone_.clear();
    // A redo that could have led back to the saved document is gone.
    if (saved_at_ > static_cast<long>(done_.size()) + dropped_) saved_at_ = -1;
    bytes_ += step.bytes();
    done_.push_back(std::move(step));
    trim();
    return true;
}

void UndoHistory::trim() {
    // The newest step survives the byte limit even when it alone exceeds it; the step limit has no
    // such exception.
    while (!done_.empty() && (done_.size() > max_steps_ || (bytes_ > max_bytes_ && done_.size() > 1))) {
        bytes_ -= done_.front().bytes();
        done_.pop_front();
        // Keeps done_.size() + dropped_ unchanged by the drop, so saved_at_ still names the same
        // state.
        ++dropped_;
    }
}

void UndoHistory::replace_run(SharedBlock& b, int first, std::size_t old_count, const std::vector<DocLine>& lines) {
    const int old_last = lines_of(b);
    const int shift = static_cast<int>(lines.size()) - static_cast<int>(old_count);
    const int new_last = old_last + shift;
    const int tail_from = first + static_cast<int>(old_count);  // first line after the run
    const auto move_line = [&](int from, int to) {
        b.doc_lines[static_cast<std::size_t>(to)] = std::move(b.doc_lines[static_cast<std::size_t>(from)]);
        for (int j = 0; j < 3; ++j) b.attr(to, j) = b.attr(from, j);
    };
    if (shift > 0)
        for (int i = old_last; i >= tail_from; --i) move_line(i, i + shift);
    else if (shift < 0)
        for (int i = tail_from; i <= old_last; ++i) move_line(i, i + shift);
    for (std::size_t k = 0; k < lines.size(); ++k) {
        const int i = first + static_cast<int>(k);
        b.doc_lines[static_cast<std::size_t>(i)] = lines[k].text;
        for (int j = 0; j < 3; ++j) b.attr(i, j) = lines[k].attrs[static_cast<std::size_t>(j)];
    }
    for (int i = new_last + 1; i <= old_last; ++i) {
        b.doc_lines[static_cast<std::size_t>(i)].clear();
        for (int j = 0; j < 3; ++j) b.attr(i, j) = 0;
    }
    b.last_line = wrap16(new_last);
    const auto at = shadow_.begin() + (first - 1);
    shadow_.erase(at, at + static_cast<std::ptrdiff_t>(old_count));
    shadow_.insert(shadow_.begin() + (first - 1), lines.begin(), lines.end());
}

std::optional<Position> UndoHistory::undo(SharedBlock& b) {
    if (done_.empty()) return std::nullopt;
    UndoStep step = std::move(done_.back());
    done_.pop_back();
    replace_run(b, step.first, step.after.size(), step.before);
    const Position to = step.cursor_before;
    // bytes_ stays as it is, since it counts the steps of both lists.
    undone_.push_back(std::move(step));
    return to;
}

std::optional<Position> UndoHistory::redo(SharedBlock& b) {
    if (undone_.empty()) return std::nullopt;
    UndoStep step = std::move(undone_.back());
    undone_.pop_back();
    replace_run(b, step.first, step.before.size(), step.after);
    const Position to = step.cursor_after;
    done_.push_back(std::move(step));
    return to;
}

}  // namespace tv::editor
