#include "terminal/key_decoder.hpp"

#include <algorithm>
#include <array>

#include "shared/base/cp437.hpp"
#include "shared/base/keys.hpp"
#include "shared/base/utf8.hpp"

namespace tv {
namespace {

struct Sequence {
    std::string_view bytes;
    int scan;
};

// The escape sequences terminals send for the PC's extended keys, in the
// canonical form the decoder reduces a received sequence to (modifier
// parameters removed): CSI (ESC [) and SS3 (ESC O) cursor keys, the VT220
// "n~" editing and function keys, the rxvt and Linux console variants.
constexpr int shift_tab_scan = 15, f11_scan = 133, f12_scan = 134;
constexpr auto sequences = std::to_array<Sequence>({
    {"\x1b[A", key::up_scan},     {"\x1bOA", key::up_scan},
    {"\x1b[B", key::down_scan},   {"\x1bOB", key::down_scan},
    {"\x1b[C", key::right_scan},  {"\x1bOC", key::right_scan},
    {"\x1b[D", key::left_scan},   {"\x1bOD", key::left_scan},
    {"\x1b[H", key::home_scan},   {"\x1bOH", key::home_scan},
    {"\x1b[1~", key::home_scan},  {"\x1b[7~", key::home_scan},
    {"\x1b[F", key::end_scan},    {"\x1bOF", key::end_scan},
    {"\x1b[4~", key::end_scan},   {"\x1b[8~", key::end_scan},
    {"\x1b[5~", key::pgup_scan},  {"\x1b[6~", key::pgdn_scan},
    {"\x1b[2~", key::ins_scan},   {"\x1b[3~", key::del_scan},
    {"\x1bOP", key::f1_scan},     {"\x1bOQ", key::f1_scan + 1},
    {"\x1bOR", key::f1_scan + 2}, {"\x1bOS", key::f1_scan + 3},
    // F1-F4 with a modifier come as CSI 1;m P..S.
    {"\x1b[P", key::f1_scan},     {"\x1b[Q", key::f1_scan + 1},
    {"\x1b[R", key::f1_scan + 2}, {"\x1b[S", key::f1_scan + 3},
    {"\x1b[11~", key::f1_scan},     {"\x1b[12~", key::f1_scan + 1},
    {"\x1b[13~", key::f1_scan + 2}, {"\x1b[14~", key::f1_scan + 3},
    {"\x1b[15~", key::f1_scan + 4}, {"\x1b[17~", key::f1_scan + 5},
    {"\x1b[18~", key::f1_scan + 6}, {"\x1b[19~", key::f1_scan + 7},
    {"\x1b[20~", key::f1_scan + 8}, {"\x1b[21~", key::f1_scan + 9},
    {"\x1b[23~", f11_scan},         {"\x1b[24~", f12_scan},
    {"\x1b[Z", shift_tab_scan},
    // The Linux console's F1-F5.
    {"\x1b[[A", key::f1_scan},     {"\x1b[[B", key::f1_scan + 1},
    {"\x1b[[C", key::f1_scan + 2}, {"\x1b[[D", key::f1_scan + 3},
    {"\x1b[[E", key::f1_scan + 4},
});

// The key of a sequence in canonical form; "" for one we do not know.
std::string key_of(std::string_view canonical) {
    const auto* it = std::find_if(sequences.begin(), sequences.end(),
                                  [&](const Sequence& s) { return s.bytes == canonical; });
    return it == sequences.end() ? std::string{} : key::extended(it->scan);
}

enum class Match { incomplete, complete };

struct EscapeMatch {
    Match match = Match::incomplete;
    std::size_t length = 0;  // bytes consumed when complete
    std::string key;         // "" when the sequence is swallowed
};

bool is_parameter(unsigned char c) { return c >= 0x30 && c <= 0x3F; }
bool is_intermediate(unsigned char c) { return c >= 0x20 && c <= 0x2F; }
bool is_final(unsigned char c) { return c >= 0x40 && c <= 0x7E; }

// The canonical form of a CSI or SS3 sequence: modifier parameters dropped
// ("ESC[1;5A" is "ESC[A", "ESC[3;2~" is "ESC[3~", "ESCO5P" is "ESCOP").
std::string canonical_form(std::string_view introducer, std::string_view params, char final_byte) {
    std::string_view first = params.substr(0, params.find(';'));
    if (introducer == "\x1bO" || (final_byte != '~' && first == "1")) first = {};
    std::string out(introducer);
    out += first;
    out += final_byte;
    return out;
}

// Reads a control sequence starting at s[0] == ESC. Anything that starts like
// a CSI or SS3 sequence is consumed whole, up to its final byte; a byte that
// cannot belong to it ends it there (and that byte is decoded on its own).
EscapeMatch match_escape(std::string_view s) {
    EscapeMatch m;
    if (s.size() < 2) return m;
    const char kind = s[1];
    if (kind != '[' && kind != 'O') {
        m.match = Match::complete;
        // ESC before a letter or a digit is how terminals send Alt with it.
        if (const int scan = key::alt_scan(kind); scan != 0) {
            m.length = 2;
            m.key = key::extended(scan);
            return m;
        }
        // ESC before any other byte: the Esc key, then that byte decoded by itself.
        m.length = 1;
        m.key = std::string(1, key::esc);
        return m;
    }
    if (kind == '[' && s.size() >= 3 && s[2] == '[') {
        // Linux console function keys: ESC [ [ letter.
        if (s.size() < 4) return m;
        m.match = Match::complete;
        m.length = 4;
        m.key = key_of(s.substr(0, 4));
        return m;
    }
    std::size_t i = 2;
    while (i < s.size() && is_parameter(static_cast<unsigned char>(s[i]))) ++i;
    const std::size_t params_end = i;
    while (i < s.size() && is_intermediate(static_cast<unsigned char>(s[i]))) ++i;
    if (i == s.size()) return m;
    m.match = Match::complete;
    if (!is_final(static_cast<unsigned char>(s[i]))) {
        m.length = i;  // a broken sequence: swallowed up to the stray byte
        return m;
    }
    m.length = i + 1;
    if (i == params_end) m.key = key_of(canonical_form(s.substr(0, 2), s.substr(2, params_end - 2), s[i]));
    return m;
}

}  // namespace

void KeyDecoder::add_sequence(std::string bytes, int scan) {
    if (bytes.size() < 2 || bytes[0] != key::esc) return;
    extra_.emplace_back(std::move(bytes), key::extended(scan));
}

void KeyDecoder::feed(std::string_view bytes) {
    pending_.append(bytes);
    decode(false);
}

std::optional<std::string> KeyDecoder::pop_key() {
    if (keys_.empty()) return std::nullopt;
    std::string k = std::move(keys_.front());
    keys_.pop_front();
    return k;
}

void KeyDecoder::flush_pending_escape() { decode(true); }

void KeyDecoder::decode(bool at_timeout) {
    const std::string_view s = pending_;
    std::size_t pos = 0;
    auto byte_key = [&](unsigned char c) { keys_.emplace_back(1, static_cast<char>(c)); };
    // A byte above 127 that is not part of a UTF-8 character: with the meta
    // bit read as Alt, the Alt key of the letter or digit in its low 7 bits;
    // else (or for other bytes) the byte itself.
    auto high_byte_key = [&](unsigned char c) {
        const int scan = meta_is_alt_ ? key::alt_scan(static_cast<char>(c & 0x7F)) : 0;
        if (scan != 0)
            keys_.push_back(key::extended(scan));
        else
            byte_key(c);
    };
    while (pos < s.size()) {
        const auto c = static_cast<unsigned char>(s[pos]);
        if (c == key::esc) {
            // The terminal's own sequences first: a whole one is its key; the
            // start of one waits for the rest.
            const std::string_view rest = s.substr(pos);
            bool waiting = false, taken = false;
            for (const auto& [seq, k] : extra_) {
                if (rest.substr(0, seq.size()) == seq) {
                    keys_.push_back(k);
                    pos += seq.size();
                    taken = true;
                    break;
                }
                if (seq.substr(0, rest.size()) == rest) waiting = true;
            }
            if (taken) continue;
            if (waiting && !at_timeout) break;
            const EscapeMatch m = match_escape(rest);
            if (m.match == Match::incomplete) {
                if (!at_timeout) break;
                // ESC O and nothing after it in time: Alt-O.
                if (rest == "\x1bO") {
                    keys_.push_back(key::extended(key::alt_scan('O')));
                    pos += 2;
                    continue;
                }
                // Nothing more came: the Esc key, and whatever followed it
                // (the start of a sequence never finished) as typed keys.
                byte_key(key::esc);
                ++pos;
                continue;
            }
            if (!m.key.empty()) keys_.push_back(m.key);
            pos += m.length;
            continue;
        }
        if (c >= 0x80) {
            const Utf8Char u = decode_utf8(s, pos);
            if (u.kind == Utf8Char::Kind::cut && !at_timeout) break;  // the rest may still come
            if (u.kind != Utf8Char::Kind::valid) {
                // Not UTF-8 after all: a meta-bit Alt key, else the bytes stand for themselves.
                for (std::size_t k = 0; k < u.length; ++k) high_byte_key(static_cast<unsigned char>(s[pos + k]));
                pos += u.length;
                continue;
            }
            if (const int b = cp437_from_code_point(u.code_point); b > 0) byte_key(static_cast<unsigned char>(b));
            pos += u.length;
            continue;
        }
        if (c == 127) byte_key(key::backspace);
        else if (c != 0) byte_key(c);
        ++pos;
    }
    pending_.erase(0, pos);
}

}  // namespace tv
