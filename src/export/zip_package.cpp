/*
 * Builds a zip archive wholly in memory with libzip and returns its bytes, and turns a pugixml
 * tree into the bytes of one part. The archive is written into a buffer source, closed, and the
 * same source is then reopened and read out. Libzip's reference counts decide who frees what, so
 * the order of keep, close, discard and free matters.
 */
#include "export/zip_package.hpp"

#include <memory>
#include <sstream>
#include <stdexcept>
#include <zip.h>

namespace tv {
namespace {

[[noreturn]] void fail(const std::string& what, zip_error_t* error) {
    const std::string why = error ? zip_error_strerror(error) : "unknown failure";
    throw std::runtime_error("zip package: " + what + ": " + why);
}

}  // namespace

std::string zip_package(const std::vector<PackagePart>& parts) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    if (!buffer) fail("no buffer", &error);
    zip_t* archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
    if (!archive) {
        zip_source_free(buffer);
        fail("cannot start", &error);
    }
    zip_source_keep(buffer);  // read back after the archive is closed
    // The reason is copied first because zip_strerror's text belongs to the archive. The discard
    // then drops the archive's reference to the buffer, and the free drops the one kept above.
    const auto give_up = [&](const std::string& what) {
        const std::string why = zip_strerror(archive);
        zip_discard(archive);
        zip_source_free(buffer);
        throw std::runtime_error("zip package: " + what + ": " + why);
    };
    for (const PackagePart& p : parts) {
        // The bytes are lent, not copied, and are read when the archive is closed, so the parts
        // must stay unchanged until then.
        zip_source_t* part = zip_source_buffer(archive, p.bytes.data(), p.bytes.size(), 0);
        if (!part) give_up(p.name);
        const zip_int64_t index = zip_file_add(archive, p.name.c_str(), part, ZIP_FL_ENC_UTF_8);
        // A successful add hands the part to the archive; only a refused one is still ours to
        // free.
        if (index < 0) {
            zip_source_free(part);
            give_up(p.name);
        }
        // The fastest deflate: XML packs well at any level, and most of the
        // time of a larger export would otherwise go into the search for matches.
        if (zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), p.stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE,
                                     p.stored ? 0 : 1) != 0)
            give_up(p.name);
        // A fixed time keeps the package the same for the same document.
        zip_file_set_mtime(archive, static_cast<zip_uint64_t>(index), 315532800 + 86400 * 365, 0);
    }
    // A failed close leaves the archive open, so it can still be discarded.
    if (zip_close(archive) != 0) give_up("cannot finish");

    std::string bytes;
    if (zip_source_open(buffer) != 0) {
        zip_source_free(buffer);
        throw std::runtime_error("zip package: cannot be read back");
    }
    char chunk[65536];
    for (zip_int64_t n; (n = zip_source_read(buffer, chunk, sizeof chunk)) > 0;) bytes.append(chunk, static_cast<std::size_t>(n));
    zip_source_close(buffer);
    zip_source_free(buffer);
    return bytes;
}

std::string xml_bytes(const pugi::xml_document& doc) {
    std::ostringstream out;
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
    // Raw format adds no whitespace that a reader could take for text, and pugixml's own
    // declaration would be a second one.
    doc.save(out, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
    return out.str();
}

}  // namespace tv
