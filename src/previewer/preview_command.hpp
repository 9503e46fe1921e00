// `torvale preview STREAM ...` draws a printer byte stream as the printer
// would have printed it (PDF, PNG pages, text); `torvale print DOC ...` loads
// a document file, prints it with the print formatter into memory, without
// any dialogue, and draws the result in the same way. Both run in the
// program torvale-preview, which alone links the drawing libraries, so that
// torvale and the tools start without loading them.
#pragma once

namespace tv {

// argv[1] is the subcommand. Exit status: 0 written; 2 bad usage, an
// unreadable input, an unknown profile, an output that cannot be written or a
// document that failed to print; 1 internal fault.
int preview_main(int argc, char** argv);

}  // namespace tv
