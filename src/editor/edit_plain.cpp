// Plain text files in the editor: UTF-8 lines in, UTF-8 lines out, each
// character through code page 437.
#include <algorithm>
#include <cstring>
#include <optional>

#include "editor/editor.hpp"
#include "format/format_common.hpp"
#include "shared/base/chars.hpp"
#include "shared/base/cp437.hpp"
#include "shared/base/utf8.hpp"
#include "shared/document_file.hpp"
#include "shared/io/line_reader.hpp"

namespace tv::editor {
namespace {

// One line of UTF-8 as CP437 bytes, its first max_text_length characters
// (a text holds no more); characters with no CP437 form (and bytes that are not
// UTF-8) become "?" and are counted.
Text line_from_utf8(std::string_view line, long& unmappable) {
    Text out;
    out.reserve(std::min(line.size(), max_text_length));
    for (std::size_t i = 0; i < line.size() && out.size() < max_text_length;) {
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

// Plain text taken a line at a time: the first max_text_lines lines kept as
// CP437 text, the rest only counted.
class PlainLines {
public:
    bool keeping() const { return static_cast<int>(lines_.size()) < max_text_lines; }
    long count() const { return count_; }

    // One line, without its line end; `cr`: it ended with CR LF (the CR
    // already taken off).
    void add(std::string_view line, bool cr) {
        if (count_ == 0 && line.substr(0, 3) == "\xEF\xBB\xBF") line.remove_prefix(3);  // a byte-order mark
        if (count_ == 0) f_.crlf = cr;
        ++count_;
        if (keeping()) lines_.push_back(line_from_utf8(line, f_.unmappable));
    }

    // The lines into the block as a plain document: margin 1, line length
    // 255, the plain settings.
    OpenedFile finish(SharedBlock& b) {
        f_.plain_text = true;
        if (lines_.empty()) lines_.emplace_back();
        for (int i = 1; i <= max_text_lines; ++i) b.doc_lines[static_cast<std::size_t>(i)].clear();
        b.doc_lines[0].clear();
        b.last_line = static_cast<int16_t>(lines_.size());
        for (std::size_t k = 0; k < lines_.size(); ++k) b.doc_lines[k + 1] = std::move(lines_[k]);
        parse_format_record(b);
        rebuild_ruler(b);
        for (int i = 1; i <= b.last_line; ++i) format::refresh_width_free(b, i);
        b.cursor_row = 1;
        b.current_line = 0;
        b.range_line = b.last_line;
        return f_;
    }

private:
    std::vector<Text> lines_;
    long count_ = 0;
    OpenedFile f_;
};

}  // namespace

OpenedFile load_plain_text(SharedBlock& b, std::string_view bytes, long* lines_in_file) {
    PlainLines lines;
    for (std::size_t start = 0; start < bytes.size();) {
        std::size_t end = bytes.find('\n', start);
        if (end == std::string_view::npos) end = bytes.size();
        std::string_view line = bytes.substr(start, end - start);
        const bool cr = !line.empty() && line.back() == '\r';
        if (cr) line.remove_suffix(1);
        lines.add(line, cr);
        start = end + 1;
    }
    if (lines_in_file) *lines_in_file = lines.count();
    return lines.finish(b);
}

std::optional<OpenedFile> load_plain_text_file(SharedBlock& b, int fd, const std::string& name, LoadReport& report) {
    LineReader in(fd, name);
    PlainLines lines;
    std::string raw;              // the line being read, as much as is kept of it
    std::size_t line_bytes = 0;  // its bytes so far, kept or not
    bool cr = false, any = false;
    long long cut = 0;           // bytes past plain_line_bytes of the kept lines
    const auto end_line = [&] {
        if (cr && line_bytes == raw.size()) raw.pop_back();
        lines.add(raw, cr);
        raw.clear();
        line_bytes = 0;
        cr = false;
    };
    report = {};
    try {
        for (std::string_view piece; !(piece = in.next_piece()).empty();) {
            any = true;
            if (std::memchr(piece.data(), chars::end_of_line_mark, piece.size())) return std::nullopt;
            const bool ended = piece.back() == '\n';
            if (ended) piece.remove_suffix(1);
            if (!piece.empty()) cr = piece.back() == '\r';
            line_bytes += piece.size();
            if (lines.keeping()) {
                const std::size_t kept = std::min(piece.size(), plain_line_bytes - raw.size());
                raw.append(piece.substr(0, kept));
                cut += static_cast<long long>(piece.size() - kept);
            }
            if (ended) end_line();
            // Counting stops as for a document file: past max_counted_bytes
            // once the block is full, or of bytes cut from the kept lines.
            if ((lines.keeping() ? cut : in.consumed()) > max_counted_bytes) {
                report.counted_all = false;
                // A kept line cut there is loaded as far as it was read; a
                // later line not read to its end is not counted.
                if (!lines.keeping()) line_bytes = 0;
                break;
            }
        }
    } catch (const RunError&) {
        return std::nullopt;  // the file cannot be read: the document reader says why
    }
    if (!any) return std::nullopt;  // an empty file is an empty document
    if (line_bytes > 0) end_line();
    report.lines_in_file = lines.count();
    report.lines_loaded = static_cast<int>(std::min<long>(lines.count(), max_text_lines));
    return lines.finish(b);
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
