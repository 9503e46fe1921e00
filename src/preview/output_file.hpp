// Writing an output whole or not at all: the bytes go to a temporary file
// beside the target, which is renamed over it once complete. A failure, or
// leaving without commit(), removes the temporary, so no torn file is left.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace tv::preview {

class OutputFile {
public:
    explicit OutputFile(std::filesystem::path target);
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Where to write before commit().
    const std::filesystem::path& temp() const { return temp_; }
    // Renames the temporary over the target; throws RenderError with the reason.
    void commit();

private:
    std::filesystem::path target_, temp_;
    bool done_ = false;
};

// Writes `bytes` to `target` through an OutputFile.
void write_whole_file(const std::filesystem::path& target, std::string_view bytes);

}  // namespace tv::preview
