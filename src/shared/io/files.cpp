#include "shared/io/files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <sstream>
#include <utility>
#include <vector>

#include "shared/base/errors.hpp"
#include "shared/base/text.hpp"
#include "shared/io/short_names.hpp"


namespace tv {
namespace fs = std::filesystem;

namespace {

bool bad_name_char(unsigned char c) {
    return c < 32 || c == '*' || c == '?' || c == '"' || c == '<' || c == '>' || c == '|' || c == ':';
}

// A name mapped onto the host, and whether it was seen to exist on the way
// (so that the callers need not ask the file system again).
struct Found {
    fs::path path;
    bool exists = false;
};

// The entry of `dir` whose name equals `part` ignoring case, or `part` itself.
Found find_nocase(const fs::path& dir, const std::string& part) {
    std::error_code ec;
    fs::path as_written = dir / part;
    if (fs::exists(as_written, ec)) return {std::move(as_written), true};
    const std::string want = upper(part);
    for (fs::directory_iterator it(dir.empty() ? fs::path(".") : dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (upper(name) == want) return {dir / name, true};
    }
    return {std::move(as_written), false};
}

// How a name's parts are mapped: looked up on the disk (in another case, or
// through a listing's short form, where they are not there as written), or
// taken as written without asking the file system.
enum class Lookup { OnDisk, AsWritten };
Found resolve_found(const DriveMap& drives, std::string_view name, Lookup lookup = Lookup::OnDisk);

// The file a read alias puts in place of `name`, if one does.
const fs::path* read_alias(const DriveMap& drives, std::string_view name) {
    for (const auto& [alias, file] : drives.read_aliases)
        if (alias.size() == name.size() &&
            std::equal(alias.begin(), alias.end(), name.begin(), [](char a, char b) { return std::toupper(static_cast<unsigned char>(a)) == std::toupper(static_cast<unsigned char>(b)); }))
            return &file;
    return nullptr;
}

}  // namespace

fs::path DriveMap::folder_for(char drive) const {
    const int i = std::toupper(static_cast<unsigned char>(drive)) - 'A';
    if (i < 0 || i >= static_cast<int>(drives.size())) throw RunError(err::device_unavailable, std::string("drive ") + drive + ":");
    return drives[static_cast<std::size_t>(i)];
}

void DriveMap::make_absolute() {
    if (!data_folder.empty()) data_folder = fs::absolute(data_folder);
    for (fs::path& drive : drives)
        if (!drive.empty()) drive = fs::absolute(drive);
}

fs::path resolve_name(const DriveMap& drives, std::string_view name) { return resolve_found(drives, name).path; }

namespace {

Found resolve_found(const DriveMap& drives, std::string_view name, Lookup lookup) {
    std::string rest(name);
    // Trailing blanks come from fixed-width fields; they are not part of a name.
    while (!rest.empty() && rest.back() == ' ') rest.pop_back();
    fs::path base;
    if (rest.size() >= 2 && rest[1] == ':' && std::isalpha(static_cast<unsigned char>(rest[0]))) {
        base = drives.folder_for(rest[0]);
        rest.erase(0, 2);
    }
    if (rest.empty()) throw RunError(err::bad_file_name, std::string(name));
    fs::path out = base;
    bool absolute = false;
    if (base.empty() && (rest[0] == '/' || rest[0] == '\\')) {
        out = "/";
        absolute = true;
    }
    std::size_t start = absolute ? 1 : 0;
    std::vector<std::string> parts;
    while (start <= rest.size()) {
        const std::size_t sep = rest.find_first_of("\\/", start);
        const std::string part = rest.substr(start, sep == std::string::npos ? std::string::npos : sep - start);
        if (!part.empty()) parts.push_back(part);
        if (sep == std::string::npos) break;
        start = sep + 1;
    }
    if (parts.empty()) throw RunError(err::bad_file_name, std::string(name));
    bool exists = false;  // known for the last part looked up
    for (const auto& part : parts) {
        if (std::any_of(part.begin(), part.end(), [](char c) { return bad_name_char(static_cast<unsigned char>(c)); }))
            throw RunError(err::bad_file_name, std::string(name));
        if (part == "." || part == ".." || lookup == Lookup::AsWritten) {
            out /= part;
            exists = false;
            continue;
        }
        Found found = find_nocase(out, part);
        out = std::move(found.path);
        exists = found.exists;
    }
    if (lookup == Lookup::AsWritten) return {std::move(out), false};
    // A short form from a directory listing stands for the long name it was made from.
    std::error_code ec;
    if (!exists && !(exists = fs::exists(out, ec)))
        if (auto real = find_listed_name(out.parent_path(), out.filename().string())) {
            out = out.parent_path() / *real;
            exists = true;
        }
    return {std::move(out), exists};
}

}  // namespace

fs::path resolve_for_reading(const DriveMap& drives, std::string_view name) {
    if (const fs::path* file = read_alias(drives, name)) return *file;
    Found found = resolve_found(drives, name);
    if (drives.data_folder.empty() || found.exists) return std::move(found.path);
    std::string bare(name);
    while (!bare.empty() && bare.back() == ' ') bare.pop_back();
    if (bare.find_first_of(":\\/") != std::string::npos) return std::move(found.path);
    const fs::path shared = find_nocase(drives.data_folder, bare).path;
    std::error_code ec;
    return fs::is_regular_file(shared, ec) ? shared : std::move(found.path);
}

Files::Open& Files::get(int number, FileMode want) {
    Open* open = slot(number);
    if (open == nullptr) throw RunError(err::bad_file_number, "file " + std::to_string(number) + " is not open");
    Open& f = *open;
    const bool ok = want == f.mode || (want == FileMode::Output && f.mode == FileMode::Append);
    if (!ok) throw RunError(err::bad_file_number, "file " + std::to_string(number) + " is open in another mode");
    return f;
}

void Files::open(int number, std::string_view name, FileMode mode, int record_length) {
    if (number < 1 || number > max_file_number) throw RunError(err::bad_file_number, "file number " + std::to_string(number));
    if (is_open(number)) throw RunError(err::file_already_open, "file " + std::to_string(number));
    if (record_length < 1 || record_length > 32767) throw RunError(err::bad_argument, "record length");
    // Input is first tried where the name points as written: a file that
    // opens there is the one the lookup would find (every part of its path
    // exists as written), and no further look at the file system is needed.
    struct Descriptor {  // closed unless handed on
        int fd = -1;
        ~Descriptor() {
            if (fd >= 0) ::close(fd);
        }
    } input;
    fs::path written;
    if (mode == FileMode::Input && read_alias(drives_, name) == nullptr) {
        written = resolve_found(drives_, name, Lookup::AsWritten).path;
        input.fd = ::open(written.c_str(), O_RDONLY | O_CLOEXEC);
    }
    const bool reading = mode == FileMode::Input || mode == FileMode::Records;
    const fs::path path = input.fd >= 0 ? std::move(written) : reading ? resolve_for_reading(drives_, name) : resolve(name);
    auto f = std::make_unique<Open>();
    f->mode = mode;
    f->record_length = record_length;
    f->name = std::string(name);
    const auto is_folder = [&] {
        std::error_code ec;
        return fs::is_directory(path, ec);
    };
    const auto folder_error = [&] { return RunError(err::bad_file_name, path.string() + " is a folder"); };
    // Input is opened first and looked at through its descriptor (one
    // look at the file system, not two); a folder is refused either way.
    if (mode != FileMode::Input && is_folder()) throw folder_error();
    switch (mode) {
    case FileMode::Input: {
        if (input.fd < 0) input.fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        const int fd = std::exchange(input.fd, -1);
        if (fd < 0) {
            const int cause = errno;
            if (is_folder()) throw folder_error();
            throw os_error(cause, path.string());
        }
        struct stat st {};
        const bool known = ::fstat(fd, &st) == 0;
        if (known && S_ISDIR(st.st_mode)) {
            ::close(fd);
            throw folder_error();
        }
        f->input = std::make_unique<LineReader>(fd, path.string(), known ? &st : nullptr);
        break;
    }
    case FileMode::Output:
        f->output = std::make_unique<SafeFileWriter>(path);
        break;
    case FileMode::Append:
        f->stream.open(path, std::ios::binary | std::ios::out | std::ios::app);
        if (!f->stream) throw os_error(errno, path.string());
        break;
    case FileMode::Records:
        f->stream.open(path, std::ios::binary | std::ios::in);
        if (!f->stream) throw os_error(errno, path.string());
        break;
    }
    files_[static_cast<std::size_t>(number)] = std::move(f);
}

void Files::close(int number) {
    if (slot(number) == nullptr) return;
    std::unique_ptr<Open> f = std::move(files_[static_cast<std::size_t>(number)]);
    if (f->output) f->output->commit();
    if (f->stream.is_open()) {
        f->stream.flush();
        const bool ok = static_cast<bool>(f->stream);
        f->stream.close();
        if (!ok) throw RunError(err::disk_full, f->name);
    }
}

void Files::close_all() {
    std::optional<RunError> first;
    for (int number = 1; number <= max_file_number; ++number) {
        try {
            close(number);
        } catch (const RunError& e) {
            if (!first) first = e;
        }
    }
    if (first) throw *first;
}

namespace {

[[noreturn]] void line_too_long(const std::string& name) {
    throw RunError(err::out_of_string_space, name + ": a line longer than " + std::to_string(max_input_line) + " bytes");
}

// Takes bytes up to (not including) one of `stops` or the end of the file,
// at most max_input_line of them.
std::string take_until(LineReader& in, std::string_view stops, const std::string& name) {
    std::string out;
    for (int c = in.peek(); c >= 0; c = in.peek()) {
        if (stops.find(static_cast<char>(c)) != std::string_view::npos) break;
        if (out.size() >= max_input_line) line_too_long(name);
        out.push_back(static_cast<char>(c));
        in.skip();
    }
    return out;
}

// Takes the next byte when it is `c`.
bool take_if(LineReader& in, char c) {
    if (in.peek() != static_cast<unsigned char>(c)) return false;
    in.skip();
    return true;
}

}  // namespace

bool Files::at_end(int number) { return get(number, FileMode::Input).input->at_end(); }

long long Files::bytes_read(int number) { return get(number, FileMode::Input).input->consumed(); }

std::string Files::read_line(int number) { return std::string(read_line_view(number)); }

std::string_view Files::read_line_view(int number) {
    Open& f = get(number, FileMode::Input);
    const std::string_view piece = f.input->next_piece();
    if (piece.empty()) throw RunError(err::input_past_end, f.name);
    return whole_line(f, piece);
}

bool Files::next_line(int number, std::string_view& line) {
    Open& f = get(number, FileMode::Input);
    const std::string_view piece = f.input->next_piece();
    if (piece.empty()) return false;
    line = whole_line(f, piece);
    return true;
}

// A line that lies whole in the read buffer never passes the longest line.
static_assert(LineReader::buffer_size <= max_input_line);

std::string_view Files::whole_line(Open& f, std::string_view piece) {
    LineReader& in = *f.input;
    // A line that ends within the buffer is handed out as it lies there; a
    // longer one is put together from its pieces.
    std::string_view line;
    bool ended = piece.back() == '\n';
    if (ended) {
        piece.remove_suffix(1);
        if (piece.size() > max_input_line) line_too_long(f.name);
        line = piece;
    } else {
        std::string& whole = f.long_line;
        whole.assign(piece);
        while (!ended) {
            piece = in.next_piece();
            if (piece.empty()) break;
            ended = piece.back() == '\n';
            if (ended) piece.remove_suffix(1);
            if (whole.size() + piece.size() > max_input_line) line_too_long(f.name);
            whole.append(piece);
        }
        line = whole;
    }
    // CR LF ends a line as LF does; a CR before the end of the file stays.
    if (ended && !line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
}

std::string Files::read_item(int number) {
    Open& f = get(number, FileMode::Input);
    LineReader& in = *f.input;
    while (take_if(in, ' ') || take_if(in, '\r') || take_if(in, '\n')) {
    }
    if (in.at_end()) throw RunError(err::input_past_end, f.name);
    if (take_if(in, '"')) {
        std::string item = take_until(in, "\"", f.name);
        take_if(in, '"');
        while (take_if(in, ' ')) {
        }
        take_if(in, ',');
        return item;
    }
    std::string item = take_until(in, ",\r\n", f.name);
    if (!in.at_end()) in.skip();  // the comma or line end that ended the item
    while (!item.empty() && item.back() == ' ') item.pop_back();
    return item;
}

void Files::write(int number, std::string_view bytes) {
    Open& f = get(number, FileMode::Output);
    if (f.output) return f.output->write(bytes);
    f.stream.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!f.stream) throw RunError(err::disk_full, f.name);
}

void Files::write_line(int number, std::string_view bytes) {
    write(number, bytes);
    write(number, "\r\n");
}

std::string Files::read_record(int number, long record) {
    Open& f = get(number, FileMode::Records);
    if (record < 1) throw RunError(err::bad_argument, "record number " + std::to_string(record));
    std::string out(static_cast<std::size_t>(f.record_length), ' ');
    const long long offset = static_cast<long long>(record - 1) * f.record_length;
    const auto length = static_cast<long long>(f.record_length);
    // Records come from a stretch of the file read at once, so turning to
    // the next help page costs no read; one outside it reads a new stretch.
    const long long held_end = f.record_block_at + static_cast<long long>(f.record_block.size());
    const bool held = f.record_block_at >= 0 && offset >= f.record_block_at &&
                      (offset + length <= held_end || f.record_block_ends_file);
    if (!held) {
        constexpr long long stretch = 8192;
        f.record_block.assign(static_cast<std::size_t>(std::max(stretch, length)), '\0');
        f.record_block_at = -1;
        f.stream.clear();
        f.stream.seekg(static_cast<std::streamoff>(offset));
        f.stream.read(f.record_block.data(), static_cast<std::streamsize>(f.record_block.size()));
        if (f.stream.bad()) throw RunError(err::media_error, f.name);
        const auto got = static_cast<std::size_t>(f.stream.gcount());
        f.record_block_ends_file = got < f.record_block.size();
        f.record_block.resize(got);
        f.record_block_at = offset;
        f.stream.clear();
    }
    // Bytes beyond the end of the file read as blanks.
    const long long from = offset - f.record_block_at;
    const long long got = std::clamp(static_cast<long long>(f.record_block.size()) - from, 0LL, length);
    if (got > 0) std::copy_n(f.record_block.data() + from, got, out.data());
    return out;
}

}  // namespace tv
