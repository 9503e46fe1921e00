#include "shared/block/block_file.hpp"

#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <system_error>

#include <zlib.h>

#if defined(__x86_64__)
#include <immintrin.h>
// The C library's feature header is C with `_Bool`, which only g++ takes in
// C++; clang asks the processor itself.
#if !defined(__clang__) && __has_include(<sys/platform/x86.h>)
#include <sys/platform/x86.h>
#define TV_LIBC_CPU_FEATURES 1
#endif
#endif

#include "shared/base/errors.hpp"
#include "shared/base/bounded_read.hpp"
#include "shared/base/safe_write.hpp"

namespace tv {
namespace {

constexpr std::string_view magic = "TVBLK1\r\n";
constexpr std::size_t header_size = 12;  // magic + heap length

void put16(char* out, std::size_t at, uint16_t v) {
    out[at] = static_cast<char>(v & 0xFF);
    out[at + 1] = static_cast<char>(v >> 8);
}
uint16_t get16(std::string_view in, std::size_t at) {
    return static_cast<uint16_t>(static_cast<uint8_t>(in[at]) | (static_cast<uint8_t>(in[at + 1]) << 8));
}
void append32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
uint32_t get32(std::string_view in, std::size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(in[at + static_cast<std::size_t>(i)]);
    return v;
}

}  // namespace

namespace {

// zlib's CRC-32 (the IEEE polynomial, reflected), carried on from `c` over `bytes`.
uint32_t zlib_crc32(uint32_t c, std::string_view bytes) {
    const auto* p = reinterpret_cast<const Bytef*>(bytes.data());
    std::size_t left = bytes.size();
    uLong crc = c;
    while (left > 0) {
        const auto n = static_cast<uInt>(std::min<std::size_t>(left, 1u << 30));
        crc = ::crc32(crc, p, n);
        p += n;
        left -= n;
    }
    return static_cast<uint32_t>(crc);
}

#if defined(__x86_64__)
// The same CRC with carry-less multiplication: 64 bytes at a time are folded
// into four 128-bit lanes, the lanes into one, and that is reduced to 32 bits
// (Barrett). Constants: the powers of x modulo the polynomial that move a
// lane 512 bits on, then 128 bits on, then the last 64 bits down, and the
// polynomial with its Barrett quotient, all bit-reflected (the test holds
// every length to zlib's values). `n` is a multiple of 16, at least 64; `crc`
// and the result are the CRC register as it is (not inverted).
#define TV_CARRYLESS __attribute__((target("pclmul")))
TV_CARRYLESS inline __m128i load(const char* at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at)); }
// x's low half times k's low half, plus x's high half times k's high half, plus `next`.
TV_CARRYLESS inline __m128i fold(__m128i x, __m128i k, __m128i next) {
    return _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(x, k, 0x00), _mm_clmulepi64_si128(x, k, 0x11)), next);
}

TV_CARRYLESS uint32_t folded_crc32(uint32_t crc, const char* p, std::size_t n) {
    __m128i x1 = _mm_xor_si128(load(p), _mm_cvtsi32_si128(static_cast<int>(crc)));
    __m128i x2 = load(p + 16), x3 = load(p + 32), x4 = load(p + 48);
    p += 64;
    n -= 64;
    const __m128i k1k2 = _mm_set_epi64x(0x1c6e41596, 0x154442bd4);
    for (; n >= 64; n -= 64, p += 64) {
        x1 = fold(x1, k1k2, load(p));
        x2 = fold(x2, k1k2, load(p + 16));
        x3 = fold(x3, k1k2, load(p + 32));
        x4 = fold(x4, k1k2, load(p + 48));
    }
    const __m128i k3k4 = _mm_set_epi64x(0x0ccaa009e, 0x1751997d0);
    x1 = fold(x1, k3k4, x2);
    x1 = fold(x1, k3k4, x3);
    x1 = fold(x1, k3k4, x4);
    for (; n >= 16; n -= 16, p += 16) x1 = fold(x1, k3k4, load(p));
    // 128 bits to 64, then 64 to 32 (with 32 zero bits appended), then Barrett.
    const __m128i mask32 = _mm_set_epi32(0, 0, 0, -1);
    x1 = _mm_xor_si128(_mm_srli_si128(x1, 8), _mm_clmulepi64_si128(x1, k3k4, 0x10));
    x1 = _mm_xor_si128(_mm_srli_si128(x1, 4), _mm_clmulepi64_si128(_mm_and_si128(x1, mask32), _mm_set_epi64x(0, 0x163cd6124), 0x00));
    const __m128i poly = _mm_set_epi64x(0x1f7011641, 0x1db710641);
    __m128i t = _mm_and_si128(_mm_clmulepi64_si128(_mm_and_si128(x1, mask32), poly, 0x10), mask32);
    t = _mm_clmulepi64_si128(t, poly, 0x00);
    x1 = _mm_xor_si128(x1, t);
    return static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(x1, 4)));
}

// Asked of what the C library found at start-up where it tells (the
// compiler's own check would ask the processor again at every start).
bool has_carryless_multiply() {
#if defined(TV_LIBC_CPU_FEATURES)
    return CPU_FEATURE_ACTIVE(PCLMULQDQ);
#else
    return __builtin_cpu_supports("pclmul");
#endif
}
#undef TV_CARRYLESS
#endif

}  // namespace

uint32_t crc32(std::string_view bytes) { return crc32_update(0, bytes); }

uint32_t crc32_update(uint32_t crc, std::string_view bytes) {
#if defined(__x86_64__)
    // The bulk by carry-less multiplication where the processor has it, the
    // last bytes (fewer than 16) by zlib; the values are zlib's.
    if (bytes.size() >= 64 && has_carryless_multiply()) {
        const std::size_t bulk = bytes.size() & ~std::size_t{15};
        const uint32_t c = ~folded_crc32(~crc, bytes.data(), bulk);
        return zlib_crc32(c, bytes.substr(bulk));
    }
#endif
    return zlib_crc32(crc, bytes);
}

namespace {

// The heap's size; a text longer than a slot holds is refused.
std::size_t heap_size_of(const SharedBlock& block) {
    auto& b = const_cast<SharedBlock&>(block);  // accessors are shared; nothing is written
    std::size_t heap_size = 0;
    for (const auto& f : block_layout())
        if (f.kind == FieldKind::String) {
            const Text* t = f.texts(b);
            for (std::size_t i = 0; i < f.count; ++i) {
                if (t[i].size() > max_text_length)
                    throw std::length_error("text field " + std::string(f.name) + " is longer than 32767 bytes");
                heap_size += t[i].size();
            }
        }
    return heap_size;
}

// The block image into `image` (block_size bytes, cleared): the integers,
// each text's length and slot, the editor's bytes.
void put_image(const SharedBlock& block, char* image) {
    auto& b = const_cast<SharedBlock&>(block);
    uint16_t slot = 0;
    for (const auto& f : block_layout()) {
        std::size_t at = f.offset;
        switch (f.kind) {
        case FieldKind::Integer: {
            const int16_t* v = f.ints(b);
            for (std::size_t i = 0; i < f.count; ++i, at += 2) put16(image, at, static_cast<uint16_t>(v[i]));
            break;
        }
        case FieldKind::String: {
            const Text* t = f.texts(b);
            for (std::size_t i = 0; i < f.count; ++i, at += 4) {
                put16(image, at, static_cast<uint16_t>(t[i].size()));
                put16(image, at + 2, slot++);
            }
            break;
        }
        case FieldKind::EditorBytes:
            std::memcpy(image + at, f.bytes(b), f.count);
            break;
        }
    }
}

}  // namespace

namespace {

// The block file's bytes in order, gathered in `buffer` and handed to
// `flush` (which takes a view of them) before the buffer would pass `chunk`
// bytes (or the block image and one text, if more), and at the end with the
// checksum of all the bytes last.
// `flush` returns whether to go on: false stops the bytes there.
template <class Flush> void emit_block_file(const SharedBlock& block, std::string& buffer, std::size_t chunk, Flush&& flush) {
    const std::size_t heap_size = heap_size_of(block);
    uint32_t crc = 0;
    bool going = true;
    buffer.clear();
    buffer.append(magic);
    append32(buffer, static_cast<uint32_t>(heap_size));
    buffer.resize(header_size + block_size, '\0');
    put_image(block, buffer.data() + header_size);
    each_text(block, [&](const Text& t) {
        if (!going) return;
        if (buffer.size() + t.size() > chunk) {
            crc = crc32_update(crc, buffer);
            going = flush(std::string_view(buffer));
            buffer.clear();
        }
        buffer += t;
    });
    if (!going) return;
    crc = crc32_update(crc, buffer);
    append32(buffer, crc);
    flush(std::string_view(buffer));
}

// The block file's pieces held against the bytes of an existing file, read
// as they are needed into a buffer of the pieces' size.
class FileComparison {
public:
    // Only a regular file is read (never a device or a pipe, which a read could wait on or drain).
    explicit FileComparison(const std::filesystem::path& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)) {
        struct stat st {};
        if (fd_ >= 0 && (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode))) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~FileComparison() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileComparison(const FileComparison&) = delete;
    FileComparison& operator=(const FileComparison&) = delete;

    // Whether the file's next bytes are `bytes` (false also when it cannot
    // be read). Read and held against them a stretch at a time, so that a
    // difference near the start ends the reading there.
    bool next_is(std::string_view bytes) {
        constexpr std::size_t stretch = 16 * 1024;
        for (std::size_t at = 0; same_ && at < bytes.size(); at += stretch) {
            const std::string_view part = bytes.substr(at, stretch);
            same_ = fd_ >= 0 && read_exactly(part.size()) && std::string_view(held_) == part;
        }
        return same_;
    }
    // Whether every piece matched and the file has no bytes after them.
    bool same_to_the_end() {
        char extra = 0;
        return same_ && fd_ >= 0 && read_some(&extra, 1) == 0;
    }

private:
    bool read_exactly(std::size_t n) {
        held_.resize(n);
        std::size_t got = 0;
        while (got < n) {
            const ssize_t r = read_some(held_.data() + got, n - got);
            if (r <= 0) return false;
            got += static_cast<std::size_t>(r);
        }
        return true;
    }
    ssize_t read_some(char* to, std::size_t n) {
        ssize_t r;
        do r = ::read(fd_, to, n);
        while (r < 0 && errno == EINTR);
        return r;
    }
    int fd_;
    bool same_ = true;
    std::string held_;
};

}  // namespace

std::string encode_block(const SharedBlock& block) {
    // The heap's size is known before anything is copied, so the file is
    // built in one string of its final size.
    std::string out;
    out.reserve(header_size + block_size + heap_size_of(block) + 4);
    emit_block_file(block, out, std::string::npos, [](std::string_view) { return true; });
    return out;
}

SharedBlock decode_block(std::string_view in, const std::string& source) {
    auto fail = [&](const std::string& what) -> BlockFileError {
        return BlockFileError("block file " + source + ": " + what);
    };
    if (in.size() < magic.size() || in.substr(0, magic.size()) != magic) {
        if (in.size() < magic.size() && magic.substr(0, in.size()) == in)
            throw fail("too short (" + std::to_string(in.size()) + " bytes)");
        throw fail("not a block file (wrong magic)");
    }
    if (in.size() < header_size + block_size + 4)
        throw fail("too short (" + std::to_string(in.size()) + " bytes, at least " +
                   std::to_string(header_size + block_size + 4) + " needed)");
    const uint32_t heap_length = get32(in, magic.size());
    const std::size_t expected = header_size + block_size + heap_length + 4;
    if (in.size() != expected)
        throw fail((in.size() < expected ? "truncated: " : "trailing bytes: ") + std::to_string(in.size()) +
                   " bytes where the header announces " + std::to_string(expected));
    if (get32(in, in.size() - 4) != crc32(in.substr(0, in.size() - 4))) throw fail("checksum mismatch");

    SharedBlock b;
    const std::string_view image = in.substr(header_size, block_size);
    const std::string_view heap = in.substr(header_size + block_size, heap_length);
    std::size_t heap_at = 0;
    uint16_t slot = 0;
    for (const auto& f : block_layout()) {
        std::size_t at = f.offset;
        switch (f.kind) {
        case FieldKind::Integer: {
            int16_t* v = f.ints(b);
            for (std::size_t i = 0; i < f.count; ++i, at += 2) v[i] = static_cast<int16_t>(get16(image, at));
            break;
        }
        case FieldKind::String: {
            Text* t = f.texts(b);
            for (std::size_t i = 0; i < f.count; ++i, at += 4, ++slot) {
                const uint16_t len = get16(image, at);
                auto where = [&] { return "text slot " + std::to_string(slot) + " (" + std::string(f.name) + ")"; };
                if (get16(image, at + 2) != slot) throw fail(where() + " has index " + std::to_string(get16(image, at + 2)));
                if (len > max_text_length) throw fail(where() + " is longer than 32767 bytes");
                if (heap_at + len > heap.size()) throw fail(where() + " runs past the end of the text heap");
                t[i].assign(heap.substr(heap_at, len));
                heap_at += len;
            }
            break;
        }
        case FieldKind::EditorBytes:
            std::memcpy(f.bytes(b), image.data() + at, f.count);
            break;
        }
    }
    if (heap_at != heap.size())
        throw fail("text lengths add up to " + std::to_string(heap_at) + " bytes but the heap holds " +
                   std::to_string(heap.size()));
    return b;
}

std::size_t max_block_file_size() {
    std::size_t slots = 0;
    for (const auto& f : block_layout())
        if (f.kind == FieldKind::String) slots += f.count;
    return header_size + block_size + slots * max_text_length + 4;
}

SharedBlock read_block_file(const std::filesystem::path& path) {
    const auto fail = [&](const std::string& what) { return BlockFileError("block file " + path.string() + ": " + what); };
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) throw fail("is a folder");
    std::ifstream in(path, std::ios::binary);
    if (!in) throw fail(std::string("cannot be opened: ") + std::strerror(errno));
    // Read as a stream with a bound, so that a device that never ends or a
    // huge file is refused instead of filling the memory.
    const std::size_t limit = max_block_file_size();
    const auto bytes = read_at_most(in, limit);
    if (!bytes) throw fail("larger than any block file can be (" + std::to_string(limit) + " bytes); not read further");
    if (in.bad()) throw fail("cannot be read");
    return decode_block(*bytes, path.string());
}

namespace {

constexpr std::size_t write_chunk = 64 * 1024;
static_assert(write_chunk >= header_size + block_size + max_text_length + 4);

}  // namespace

void write_block_file(const std::filesystem::path& path, const SharedBlock& b) {
    try {
        // One flush, of the new bytes before the rename: the file then holds
        // the old block or the new one whole whatever happens. The folder is
        // not flushed after the rename, so a power loss in the seconds
        // before the system writes the folder itself may bring back the
        // block as it was before this run: the next run reads the new one at
        // once, and the block travels between runs only.
        SafeFileWriter out(path, Durability::BytesAtCommit);
        // Written in pieces from one small buffer: a full block is not built
        // in memory a second time beside the block itself.
        std::string buffer;
        buffer.reserve(write_chunk);
        emit_block_file(b, buffer, write_chunk, [&](std::string_view bytes) {
            out.write(bytes);
            return true;
        });
        out.commit();
    } catch (const RunError& e) {
        throw BlockFileError("block file " + e.detail + (e.reason.empty() ? "" : ": " + e.reason));
    }
}

bool block_file_holds(const std::filesystem::path& path, const SharedBlock& b) {
    FileComparison file(path);
    std::string buffer;
    buffer.reserve(write_chunk);
    emit_block_file(b, buffer, write_chunk, [&](std::string_view bytes) { return file.next_is(bytes); });
    return file.same_to_the_end();
}

bool write_changed_block_file(const std::filesystem::path& path, const SharedBlock& b) {
    if (block_file_holds(path, b)) return false;
    write_block_file(path, b);
    return true;
}
}  // namespace tv
