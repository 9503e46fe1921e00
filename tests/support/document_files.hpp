// Small helpers the tests use to make and list files the way the programs do.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "shared/document_file.hpp"
#include "shared/io/files.hpp"
#include "shared/io/short_names.hpp"

namespace tv {

// Writes format_document(b, name) to the file `name` as numbered file `number`.
inline void save_document(Files& files, int number, std::string_view name, const SharedBlock& b) {
    const std::string bytes = format_document(b, name);  // refused before the file is touched
    files.open(number, name, FileMode::Output);
    files.write(number, bytes);
    files.close(number);
}

// The 12-character cell of each file of a folder under its listed form, by
// real name; the same for every listing of an unchanged folder.
inline std::vector<ListedFile> listed_forms(const std::filesystem::path& folder) {
    std::vector<ListedFile> out;
    for (auto& [name, form] : listed_names(folder)) out.push_back({name, listed_cell(form)});
    return out;
}

}  // namespace tv
