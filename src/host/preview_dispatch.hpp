// The preview subcommands of torvale ("preview", "print") are carried out by
// the program torvale-preview beside torvale, which alone links the drawing
// libraries (cairo, fontconfig, freetype and theirs): every other start of
// torvale and of the tools is spared loading them. The document conversions
// ("doc export", "doc import") are carried out by torvale-export, which
// links only the package libraries (libzip, pugixml), so that an export
// does not load the drawing either.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "shared/block/shared_block.hpp"

namespace tv {

// True for the subcommands torvale-preview carries out.
bool is_preview_command(std::string_view word);
// The command lines torvale-preview carries out: the preview commands.
bool runs_in_preview_program(int argc, char** argv);
// The command lines torvale-export carries out: `doc export` and `doc import`.
bool runs_in_export_program(int argc, char** argv);

// torvale-preview beside this program (TORVALE_PREVIEW_PROGRAM names another).
std::filesystem::path preview_program();
// torvale-export beside this program (TORVALE_EXPORT_PROGRAM names another).
std::filesystem::path export_program();

// Replaces this process with `program` and the same arguments; returns only
// when it cannot be started (status 2, with the reason on standard error).
int exec_helper_program(const std::filesystem::path& program, int argc, char** argv);

// Draws the printer byte stream in the file `stream` as a PDF at `pdf` for
// the printer set-up the block carries (the editor's preview of its last
// print job). Returns the number of sheets drawn; a failure throws
// std::runtime_error with torvale-preview's own words.
int draw_stream_pdf(const std::string& stream, const SharedBlock& b, const std::string& pdf);

// As draw_stream_pdf, with torvale-preview's output options (`--pdf FILE`,
// `--text FILE`; "-" is this program's standard output).
void draw_stream(const std::string& stream, const SharedBlock& b, const std::vector<std::string>& outputs);

}  // namespace tv
