/*
 * Turns manifest lines into JSON text and back, and keeps the files that hold them. The reader
 * walks the text with a cursor and records a mismatch in a flag that stays set, so
 * parse_manifest_line can read on and check it at a few points. The escapes written by put_string
 * and undone by Reader::string are a pair and must change together. A running batch first replaces
 * the manifest with the lines it keeps, then appends; a merged one is sorted and written whole.
 */
#include "batch/manifest.hpp"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <unistd.h>

#include "batch/fd_io.hpp"
#include "shared/base/errors.hpp"
#include "shared/base/safe_write.hpp"
#include "shared/base/utf8.hpp"

namespace tv::batch {
namespace fs = std::filesystem;

namespace {

// Length of the well-formed UTF-8 character at s[k], or 0.
std::size_t utf8_length(std::string_view s, std::size_t k) {
    const Utf8Char c = decode_utf8(s, k);
    return c.kind == Utf8Char::Kind::valid ? c.length : 0;
}

void put_string(std::string& out, std::string_view s) {
    static const char hex[] = "0123456789abcdef";
    out += '"';
    for (std::size_t k = 0; k < s.size();) {
        const auto c = static_cast<unsigned char>(s[k]);
        const std::size_t n = utf8_length(s, k);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c == '\n') {
            out += "\\n";
        } else if (c < 0x20 || c == 0x7f || n == 0) {
            out += "\\u00";
            // The two hex digits are the high and low half of the byte: E9 gives hex[14] and
            // hex[9], "e9".
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out.append(s.substr(k, n));
            k += n;
            // k has already moved past the whole character. The escape branches fall through to
            // the single step below, so a broken sequence is taken byte by byte.
            continue;
        }
        ++k;
    }
    out += '"';
}

const char* status_word(Status s) { return s == Status::Done ? "done" : "failed"; }

// A reader of the one shape of object the manifest holds.
class Reader {
public:
    // Keeps a view, so the text must outlive the reader.
    explicit Reader(std::string_view t) : t_(t) {}
    bool ok() const { return ok_; }
    void ws() {
        while (k_ < t_.size() && (t_[k_] == ' ' || t_[k_] == '\t' || t_[k_] == '\r')) ++k_;
    }
    // A miss leaves ok_ alone, which lets callers test for optional commas and closing brackets;
    // expect is the form that makes a miss an error.
    bool eat(char c) {
        ws();
        if (k_ < t_.size() && t_[k_] == c) {
            ++k_;
            return true;
        }
        return false;
    }
    void expect(char c) {
        if (!eat(c)) ok_ = false;
    }
    bool at_end() {
        ws();
        return k_ == t_.size();
    }
    std::string string() {
        std::string out;
        if (!eat('"')) {
            ok_ = false;
            return out;
        }
        while (k_ < t_.size() && t_[k_] != '"') {
            char c = t_[k_++];
            if (c != '\\') {
                out += c;
                continue;
            }
            // A backslash at the very end leaves the loop, and the missing closing quote then
            // clears ok_.
            if (k_ >= t_.size()) break;
            c = t_[k_++];
            switch (c) {
            case 'n': out += '\n'; break;
            case 't': out += '\t'; break;
            case 'r': out += '\r'; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'u': {
                // The digits are checked first because stoul would also take a sign, leading
                // spaces or fewer than four digits.
                if (k_ + 4 > t_.size() ||
                    !std::all_of(t_.begin() + static_cast<long>(k_), t_.begin() + static_cast<long>(k_ + 4),
                                 [](char h) { return std::isxdigit(static_cast<unsigned char>(h)) != 0; })) {
                    ok_ = false;
                    return out;
                }
                const unsigned v = static_cast<unsigned>(std::stoul(std::string(t_.substr(k_, 4)), nullptr, 16));
                k_ += 4;
                if (v < 0x100)
                    out += static_cast<char>(v);  // our escape of a single byte
                else
                    append_utf8(out, v);
                break;
            }
            // Covers the escaped quote and backslash, which stand for themselves.
            default: out += c;
            }
        }
        if (!eat('"')) ok_ = false;
        return out;
    }
    // Reads whole numbers. Of "1.5" it takes the 1, and the point left behind makes the caller's
    // next expect fail.
    long number() {
        ws();
        const std::size_t start = k_;
        if (k_ < t_.size() && t_[k_] == '-') ++k_;
        while (k_ < t_.size() && t_[k_] >= '0' && t_[k_] <= '9') ++k_;
        if (k_ == start) {
            ok_ = false;
            return 0;
        }
        return std::stol(std::string(t_.substr(start, k_ - start)));
    }
    // Skips a value of a field this reader does not know.
    void skip_value() {
        ws();
        if (k_ < t_.size() && t_[k_] == '"') {
            string();
        } else if (eat('[')) {
            if (eat(']')) return;
            do skip_value();
            while (ok_ && eat(','));
            expect(']');
        } else {
            while (k_ < t_.size() && t_[k_] != ',' && t_[k_] != '}') ++k_;
        }
    }

private:
    std::string_view t_;
    std::size_t k_ = 0;
    bool ok_ = true;
};

std::string bytes_of(const std::vector<ManifestLine>& lines) {
    std::string out;
    for (const ManifestLine& l : lines) out += to_json(l) + "\n";
    return out;
}

}  // namespace

// Line ends inside texts are escaped, so the object stays on one line; read_manifest and the pool
// both split at the line end.
std::string to_json(const ManifestLine& l) {
    std::string out = "{\"source\":";
    put_string(out, l.source);
    out += ",\"status\":\"";
    out += status_word(l.status);
    out += "\",\"outputs\":[";
    for (std::size_t k = 0; k < l.outputs.size(); ++k) {
        if (k) out += ',';
        put_string(out, l.outputs[k]);
    }
    out += "],\"error\":" + std::to_string(l.error) + ",\"message\":";
    put_string(out, l.message);
    out += ",\"sheets\":" + std::to_string(l.sheets) + ",\"bytes\":" + std::to_string(l.bytes) + ",\"ms\":" + std::to_string(l.ms) + "}";
    return out;
}

// Fields may come in any order. Source and status are required, and the others keep their defaults
// when absent.
std::optional<ManifestLine> parse_manifest_line(std::string_view text) {
    Reader r(text);
    ManifestLine l;
    bool has_source = false, has_status = false;
    r.expect('{');
    if (!r.eat('}')) {
        do {
            const std::string key = r.string();
            r.expect(':');
            // Checked before the key is used, so a damaged name can't be taken for an unknown
            // field and skipped.
            if (!r.ok()) return std::nullopt;
            if (key == "source") {
                l.source = r.string();
                has_source = true;
            } else if (key == "status") {
                const std::string s = r.string();
                if (s != "done" && s != "failed") return std::nullopt;
                l.status = s == "done" ? Status::Done : Status::Failed;
                has_status = true;
            } else if (key == "outputs") {
                r.expect('[');
                if (!r.eat(']')) {
                    do l.outputs.push_back(r.string());
                    while (r.ok() && r.eat(','));
                    r.expect(']');
                }
            } else if (key == "error") {
                l.error = static_cast<int>(r.number());
            } else if (key == "message") {
                l.message = r.string();
            } else if (key == "sheets") {
                l.sheets = static_cast<int>(r.number());
            } else if (key == "bytes") {
                l.bytes = r.number();
            } else if (key == "ms") {
                l.ms = r.number();
            } else {
                r.skip_value();
            }
        } while (r.ok() && r.eat(','));
        r.expect('}');
    }
    // A line cut short fails here for want of its closing brace, and text after the object is
    // refused too.
    if (!r.ok() || !r.at_end() || !has_source || !has_status || l.source.empty()) return std::nullopt;
    return l;
}

// A shard count of 0 or 1 means an undivided run.
std::string manifest_name(unsigned shard_index, unsigned shard_count) {
    if (shard_count <= 1) return "manifest.jsonl";
    return "manifest-" + std::to_string(shard_index) + "-of-" + std::to_string(shard_count) + ".jsonl";
}

bool is_shard_manifest_name(std::string_view f) {
    // 15 is the length of "manifest-" plus ".jsonl", so the two can't overlap, and the size test
    // also keeps the subtraction from wrapping. "manifest-1-of-4.jsonl" passes, "manifest.jsonl"
    // doesn't; the numbers themselves aren't checked.
    return f.size() > 15 && f.substr(0, 9) == "manifest-" && f.substr(f.size() - 6) == ".jsonl" && f.find("-of-") != std::string_view::npos;
}

std::map<std::string, ManifestLine> read_manifest(const fs::path& file) {
    std::map<std::string, ManifestLine> lines;
    std::ifstream in(file, std::ios::binary);
    std::string text;
    // A file that can't be opened ends the loop at once. Moving into the entry doesn't spoil its
    // key, since the source is still intact when the entry is looked up.
    while (std::getline(in, text))
        if (auto l = parse_manifest_line(text)) lines[l->source] = std::move(*l);
    return lines;
}

ManifestWriter::ManifestWriter(const fs::path& file, const std::vector<ManifestLine>& kept) : file_(file) {
    // Written before the file is opened for appending: a safe write may put a new file under the
    // name, and an earlier descriptor would still point to the old one.
    write_file_safely(file, bytes_of(kept));
    fd_ = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd_ < 0) throw os_error(errno, file.string() + ": cannot be written");
}

ManifestWriter::~ManifestWriter() {
    // Lines are flushed to disk here, once, and not after each append.
    if (fd_ >= 0) {
        ::fdatasync(fd_);
        ::close(fd_);
    }
}

void ManifestWriter::append(const ManifestLine& line) {
    // The line end is part of the same buffer, so a line and its end go out in one write call
    // unless that call comes up short.
    const std::string bytes = to_json(line) + "\n";
    if (!write_all(fd_, bytes.data(), bytes.size())) throw os_error(errno, file_.string() + ": cannot be written");
}

void write_manifest(const fs::path& file, std::vector<ManifestLine> lines) {
    // Sorting makes the file independent of the order in which documents finished. Sources should
    // be unique, as lines with equal ones come out in no fixed order.
    std::sort(lines.begin(), lines.end(), [](const ManifestLine& a, const ManifestLine& b) { return a.source < b.source; });
    write_file_safely(file, bytes_of(lines));
}

}  // namespace tv::batch
