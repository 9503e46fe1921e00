/*
 * Output goes to a temporary file that commit() renames over the target; until that succeeds, the
 * destructor deletes it.
 */
#include "preview/output_file.hpp"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <unistd.h>

#include "preview/render.hpp"

namespace tv::preview {

OutputFile::OutputFile(std::filesystem::path target) : target_(std::move(target)) {
    temp_ = target_;
    // The process id keeps two processes writing the same target from sharing a temporary.
    temp_ += ".tmp" + std::to_string(::getpid());
}

OutputFile::~OutputFile() {
    if (done_) return;
    std::error_code ignore;
    std::filesystem::remove(temp_, ignore);
}

void OutputFile::commit() {
    std::error_code ec;
    std::filesystem::rename(temp_, target_, ec);
    if (ec) throw RenderError(target_.string() + ": cannot be written: " + ec.message());
    // Set only after the rename succeeded, so a failed one still has its temporary removed.
    done_ = true;
}

void write_whole_file(const std::filesystem::path& target, std::string_view bytes) {
    OutputFile file(target);
    {
        std::ofstream out(file.temp(), std::ios::binary | std::ios::trunc);
        if (!out) throw RenderError(target.string() + ": cannot be written: " + std::strerror(errno));
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // Buffered bytes may fail only here; the stream's destructor would hide the error.
        out.flush();
        if (!out) throw RenderError(target.string() + ": cannot be written (disk full?)");
    }
    file.commit();
}

}  // namespace tv::preview
