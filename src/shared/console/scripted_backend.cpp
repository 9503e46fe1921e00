/*
 * Plays the script one read at a time, spending a keyless item as empty reads: an idle count of 2
 * gives two before the next key.
 */
#include "shared/console/scripted_backend.hpp"

namespace tv {

std::string ScriptedBackend::poll_key() {
    ++polls_;
    for (;;) {
        if (idle_left_ > 0) {
            --idle_left_;
            return "";
        }
        if (next_ >= script_.size()) {
            exhausted_ = true;
            return "";
        }
        const ScriptItem& item = script_[next_++];
        if (item.key.empty()) {
            idle_left_ = item.idle;
            continue;
        }
        return item.key;
    }
}

}  // namespace tv
