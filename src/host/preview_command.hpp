// `torvale preview STREAM ...` draws a printer byte stream as the printer
// would have printed it (PDF, PNG pages, text); `torvale print DOC ...` loads
// a document file, prints it with the print formatter into memory, without
// any dialogue, and draws the result in the same way.
#pragma once

#include <string>
#include <string_view>

#include "shared/shared_block.hpp"

namespace tv {

// True for the subcommands handled here ("preview", "print").
bool is_preview_command(std::string_view word);
// "--help" or "-h"; after the main help, list_preview_commands() names ours.
bool is_help_word(std::string_view word);
void list_preview_commands();
// argv[1] is the subcommand. Exit status: 0 written; 2 bad usage, an
// unreadable input, an unknown profile, an output that cannot be written or a
// document that failed to print; 1 internal fault.
int preview_main(int argc, char** argv);

// Draws a printer byte stream as a PDF file for the printer set-up the block
// carries (the editor's preview of its last print job); returns the number
// of sheets drawn. Failures throw (RenderError, std::runtime_error).
int write_stream_pdf(std::string_view stream, const SharedBlock& b, const std::string& pdf);

}  // namespace tv
