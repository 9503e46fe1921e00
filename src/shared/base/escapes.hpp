// Byte escapes and key scripts: the text forms in which users and tests give
// CP437 bytes and keys on the command line.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "shared/base/errors.hpp"

namespace tv {

struct EscapeError : UserError {
    using UserError::UserError;
};

// "<NNN>" is the byte NNN (0..255), "<<" a literal "<"; every other character is itself.
std::string parse_byte_escapes(std::string_view text);
// Bytes 32..126 except "<" as themselves, every other byte as "<NNN>".
std::string format_byte_escapes(std::string_view bytes);

// One entry of a key script: a key (one byte, or 0 and a scan code), or a
// number of keyboard reads that find nothing.
struct ScriptItem {
    std::string key;   // empty for an idle entry
    int idle = 0;
};

// The most keyboard reads one <idle:N> may stand for.
inline constexpr int max_idle_reads = 1000000;

// Parses the key-script language: <Enter> <Esc> <Tab> <Backspace> <Home> <End>
// <Up> <Down> <Left> <Right> <PgUp> <PgDn> <Ins> <Del> <F1>..<F10>
// <Ctrl-A>..<Ctrl-Z> <Alt-A>..<Alt-Z> <Alt-0>..<Alt-9> <NNN> <0,NN> << <idle:N> (N 0..max_idle_reads); every
// other character is one key.
std::vector<ScriptItem> parse_key_script(std::string_view script);

}  // namespace tv
