/*
 * Turns angle-bracket notation into bytes or key entries, and bytes back into text. Both parsers
 * scan left to right, take a doubled "<" as a literal one, otherwise jump to the next ">" and read
 * what lies between; what they cannot read throws EscapeError. Byte escapes accept only a decimal
 * number there, while key scripts pass the token to a lookup that tries key names before plain
 * numbers.
 */
#include "shared/base/escapes.hpp"

#include <array>
#include <cctype>
#include <charconv>
#include <utility>

#include "shared/base/keys.hpp"

namespace tv {
namespace {

bool parse_uint(std::string_view s, int& out, int max) {
    if (s.empty() || s.size() > 12) return false;
    int v = 0;
    // from_chars stops quietly at the first character it cannot use, so the end pointer is checked
    // too: "12x" is refused. `out` changes only on success.
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || p != s.data() + s.size() || v < 0 || v > max) return false;
    out = v;
    return true;
}

bool equals_nocase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
    return true;
}

const std::array<std::pair<std::string_view, int>, 14> named_extended = {{
    {"Home", key::home_scan}, {"End", key::end_scan}, {"Up", key::up_scan}, {"Down", key::down_scan},
    {"Left", key::left_scan}, {"Right", key::right_scan}, {"PgUp", key::pgup_scan}, {"PgDn", key::pgdn_scan},
    {"Ins", key::ins_scan}, {"Del", key::del_scan}, {"F1", 59}, {"F2", 60}, {"F3", 61}, {"F4", 62},
}};

// Returns the key for a token name (without the angle brackets), or "" when unknown.
std::string token_key(std::string_view name) {
    if (equals_nocase(name, "Enter")) return "\r";
    if (equals_nocase(name, "Esc")) return "\x1b";
    if (equals_nocase(name, "Tab")) return "\t";
    if (equals_nocase(name, "Backspace")) return "\b";
    for (const auto& [n, scan] : named_extended)
        if (equals_nocase(name, n)) return key::extended(scan);
    // F1 to F4 have already matched in the table. F5 gives 58 + 5 = 63 and F10 gives 68; F11 is
    // over the bound, falls through and ends as unknown.
    if (name.size() >= 2 && (name[0] == 'F' || name[0] == 'f')) {
        int n = 0;
        if (parse_uint(name.substr(1), n, 10) && n >= 1) return key::extended(58 + n);
    }
    // Letters map to the bytes 1 to 26: Ctrl-C is 'C' - 'A' + 1 = 3.
    if (name.size() == 6 && equals_nocase(name.substr(0, 5), "Ctrl-") && std::isalpha(static_cast<unsigned char>(name[5])))
        return std::string(1, static_cast<char>(std::toupper(static_cast<unsigned char>(name[5])) - 'A' + 1));
    if (name.size() == 5 && equals_nocase(name.substr(0, 4), "Alt-"))
        if (const int scan = key::alt_scan(name[4]); scan != 0) return key::extended(scan);
    int n = 0;
    // "0" gives a string holding one zero byte, which is not empty and so is not mistaken for an
    // unknown name.
    if (parse_uint(name, n, 255)) return std::string(1, static_cast<char>(n));
    // "0,59" gives the zero byte and 59, the same key as F1.
    if (name.size() > 2 && name[0] == '0' && name[1] == ',' && parse_uint(name.substr(2), n, 255))
        return key::extended(n);
    return "";
}

}  // namespace

std::string parse_byte_escapes(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '<') {
            out.push_back(text[i]);
            continue;
        }
        // Tested before the search for ">": otherwise "<<13>" would be read as the bad number
        // "<13".
        if (i + 1 < text.size() && text[i + 1] == '<') {
            out.push_back('<');
            ++i;
            continue;
        }
        const auto close = text.find('>', i);
        int v = 0;
        if (close == std::string_view::npos || !parse_uint(text.substr(i + 1, close - i - 1), v, 255))
            throw EscapeError("bad byte escape at position " + std::to_string(i + 1) +
                              ": use <NNN> (0..255) for a byte and << for \"<\"");
        out.push_back(static_cast<char>(v));
        // The loop's own increment then steps past the ">".
        i = close;
    }
    return out;
}

std::string format_byte_escapes(std::string_view bytes) {
    std::string out;
    for (const char ch : bytes) {
        // Where char is signed, byte 200 would otherwise be written as -56.
        const auto c = static_cast<unsigned char>(ch);
        // "<" itself comes out as <60>, so parse_byte_escapes reads the result back to the same
        // bytes.
        if (c >= 32 && c <= 126 && c != '<')
            out.push_back(static_cast<char>(c));
        else
            out += "<" + std::to_string(c) + ">";
    }
    return out;
}

std::vector<ScriptItem> parse_key_script(std::string_view script) {
    std::vector<ScriptItem> items;
    for (std::size_t i = 0; i < script.size(); ++i) {
        if (script[i] != '<') {
            items.push_back({std::string(1, script[i]), 0});
            continue;
        }
        if (i + 1 < script.size() && script[i + 1] == '<') {
            items.push_back({"<", 0});
            ++i;
            continue;
        }
        const auto close = script.find('>', i);
        if (close == std::string_view::npos)
            throw EscapeError("key script: \"<\" at position " + std::to_string(i + 1) + " has no closing \">\" (write << for a literal \"<\")");
        const std::string_view name = script.substr(i + 1, close - i - 1);
        int n = 0;
        // A bare "idle:" is too short for this branch and is reported as an unknown key.
        if (name.size() > 5 && equals_nocase(name.substr(0, 5), "idle:")) {
            if (!parse_uint(name.substr(5), n, max_idle_reads))
                throw EscapeError("key script: bad idle count in <" + std::string(name) + "> (a whole number 0.." +
                                  std::to_string(max_idle_reads) + ")");
            // The empty key marks an idle entry, even when the count is 0.
            items.push_back({"", n});
        } else {
            std::string k = token_key(name);
            if (k.empty()) throw EscapeError("key script: unknown key <" + std::string(name) + ">");
            items.push_back({std::move(k), 0});
        }
        i = close;
    }
    return items;
}

}  // namespace tv
