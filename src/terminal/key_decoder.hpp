// Turns the bytes a terminal sends for the keyboard (VT/xterm escape
// sequences, UTF-8 text) into the system's keys: one CP437 byte, or 0 and a
// scan code; Alt with a letter or digit as ESC before it or with the eighth
// bit set gives the PC's Alt key. Incremental: bytes are fed as they are read, and a sequence cut
// across two reads is completed by the next one.
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tv {

class KeyDecoder {
public:
    // A sequence the terminal sends for an extended key (from terminfo),
    // recognised before the built-in table. Sequences start with ESC.
    void add_sequence(std::string bytes, int scan);

    // Whether a byte above 127 that is not UTF-8 is Alt with the key of its
    // low 7 bits (a terminal whose Alt sets the eighth bit). True for a
    // UTF-8 terminal, where such a byte is never text; a terminal of 8-bit
    // characters sends its text that way, so there it is false.
    void set_meta_bit_is_alt(bool on) { meta_is_alt_ = on; }

    void feed(std::string_view bytes);

    // The next decoded key, or nothing when none is complete yet.
    std::optional<std::string> pop_key();

    // True while the bytes fed so far end in an unfinished escape sequence or
    // UTF-8 character, which more bytes may complete.
    bool has_pending() const { return !pending_.empty(); }
    // True when no decoded key waits to be taken.
    bool empty_of_keys() const { return keys_.empty(); }

    // Called when no more bytes followed an unfinished input within a short
    // time: a lone ESC is the Esc key; ESC and the start of a sequence that
    // was never finished are Esc followed by the other bytes as typed; a cut
    // UTF-8 character gives its bytes as they are.
    void flush_pending_escape();

private:
    void decode(bool at_timeout);

    std::string pending_;
    std::deque<std::string> keys_;
    std::vector<std::pair<std::string, std::string>> extra_;  // sequence, key
    bool meta_is_alt_ = true;
};

}  // namespace tv
