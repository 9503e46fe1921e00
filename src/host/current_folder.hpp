// Working in another folder for a while: a document's footnote and linked
// files are looked up beside it, as when the editor works in its folder.
#pragma once

#include <filesystem>

#include "shared/base/errors.hpp"

namespace tv {

// The current folder is `folder` until the end of the scope; one that
// cannot be entered is refused (status 2) with the system's reason.
class CurrentFolder {
public:
    explicit CurrentFolder(const std::filesystem::path& folder) : before_(std::filesystem::current_path()) {
        std::error_code ec;
        std::filesystem::current_path(folder, ec);
        if (ec) throw UserError(folder.string() + ": cannot be entered: " + ec.message());
    }
    ~CurrentFolder() {
        std::error_code ignore;
        std::filesystem::current_path(before_, ignore);
    }
    CurrentFolder(const CurrentFolder&) = delete;
    CurrentFolder& operator=(const CurrentFolder&) = delete;

private:
    std::filesystem::path before_;
};

}  // namespace tv
