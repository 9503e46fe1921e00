// Plain text files in the editor: UTF-8 lines in, UTF-8 lines out, each
// character through code page 437.
#include <algorithm>

#include "editor/editor.hpp"
#include "format/format_common.hpp"
#include "shared/base/chars.hpp"
#include "shared/base/cp437.hpp"
#include "shared/base/utf8.hpp"
#include "shared/document_file.hpp"

namespace tv::editor {
namespace {

constexpr std::size_t longest_line = 32767;

// One line of UTF-8 as CP437 bytes; characters with no CP437 form (and
// bytes that are not UTF-8) become "?" and are counted.
Text line_from_utf8(std::string_view line, long& unmappable) {
    Text out;
    out.reserve(line.size());
    for (std::size_t i = 0; i < line.size();) {
        const auto lead = static_cast<unsigned char>(line[i]);
        if (lead < 0x80) {
            out.push_back(lead == 0 ? ' ' : static_cast<char>(lead));
            ++i;
            continue;
        }
        const Utf8Char c = decode_utf8(line, i);
        if (c.kind != Utf8Char::Kind::valid) {
            out.push_back('?');
            ++unmappable;
            ++i;
            continue;
        }
        const int b = cp437_from_code_point(c.code_point);
        if (b <= 0) ++unmappable;
        out.push_back(b <= 0 ? '?' : static_cast<char>(b));
        i += c.length;
    }
    return out;
}

}  // namespace

bool is_document_bytes(std::string_view bytes) { return bytes.find(chars::end_of_line_mark) != std::string_view::npos; }

OpenedFile load_plain_text(SharedBlock& b, std::string_view bytes, long* lines_in_file) {
    OpenedFile f;
    f.plain_text = true;
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);  // a byte-order mark
    std::vector<Text> lines;
    long count = 0;
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t end = bytes.find('\n', start);
        const bool ended = end != std::string_view::npos;
        if (!ended) end = bytes.size();
        std::string_view line = bytes.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
            if (count == 0) f.crlf = true;
        }
        ++count;
        if (static_cast<int>(lines.size()) < max_text_lines) {
            Text t = line_from_utf8(line, f.unmappable);
            if (t.size() > longest_line) t.resize(longest_line);
            lines.push_back(std::move(t));
        }
        start = end + 1;
    }
    if (lines.empty()) lines.emplace_back();
    if (lines_in_file) *lines_in_file = count;
    // A plain document: margin 1, line length 255, the plain settings.
    for (int i = 1; i <= max_text_lines; ++i) b.doc_lines[static_cast<std::size_t>(i)].clear();
    b.doc_lines[0].clear();
    b.last_line = static_cast<int16_t>(lines.size());
    for (std::size_t k = 0; k < lines.size(); ++k) b.doc_lines[k + 1] = std::move(lines[k]);
    parse_format_record(b);
    rebuild_ruler(b);
    for (int i = 1; i <= b.last_line; ++i) format::refresh_width_free(b, i);
    b.cursor_row = 1;
    b.current_line = 0;
    b.range_line = b.last_line;
    return f;
}

std::string plain_text_bytes(const SharedBlock& b, bool crlf) {
    std::string out;
    const int last = std::clamp<int>(b.last_line, 1, max_text_lines);
    for (int i = 1; i <= last; ++i) {
        std::string_view text = b.doc_lines[static_cast<std::size_t>(i)];
        if (!text.empty() && text.back() == paragraph_mark) text.remove_suffix(1);
        for (char c : text) {
            const auto byte = static_cast<unsigned char>(c);
            // Control bytes (a tab) stay as they are; the rest as their glyphs.
            if (byte < 32)
                out.push_back(c);
            else
                append_cp437_glyph(out, byte);
        }
        out += crlf ? "\r\n" : "\n";
    }
    return out;
}

}  // namespace tv::editor
