// libFuzzer target: any bytes as a document file, plain (".BAT") or not, read
// by the standard reader or the file window's. See document_input.hpp.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "document_input.hpp"

namespace {

// The folder the inputs are written to, removed at exit (its name is kept in
// a plain array, which outlives every static object).
char made[4096];

const std::filesystem::path& folder() {
    static const std::filesystem::path dir = [] {
        const std::string templ = (std::filesystem::temp_directory_path() / "tvfuzz-XXXXXX").string();
        if (templ.size() >= sizeof made) std::abort();
        templ.copy(made, templ.size());
        if (!::mkdtemp(made)) std::abort();
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(made, ec);
        });
        return std::filesystem::path(made);
    }();
    return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The first byte picks the file name and the reader; the rest is the file.
    const uint8_t pick = size ? data[0] : 0;
    const std::string name = (pick & 1) ? "INPUT.BAT" : "INPUT.DOC";
    const tv::ReaderKind kind = (pick & 2) ? tv::ReaderKind::FileWindow : tv::ReaderKind::Standard;
    const std::string_view bytes(reinterpret_cast<const char*>(data) + (size ? 1 : 0), size ? size - 1 : 0);
    tv::fuzzing::load_document_bytes(bytes, folder(), name, kind);
    return 0;
}
