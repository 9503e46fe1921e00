// `torvale edit [FILE]`: the stand-in editor on the block, starting each tool
// through the same hand-off loop as `torvale run`.
#pragma once

#include <ostream>
#include <string>

#include "editor/editor.hpp"
#include "host/run_command.hpp"

namespace tv {

// As the editor opens a file: an existing document file is loaded (a file
// cut to 1083 lines gives a warning); a missing one starts a fresh document
// of that name.
// A file without the document format (no character 254 in it), or a new
// file named *.txt, is plain text: read as UTF-8 lines (see OpenedFile).
editor::OpenedFile open_for_editing(SharedBlock& b, const DriveMap& drives, const std::string& name,
                                    std::ostream& warnings);

// Runs the editor until the user leaves; each tool's hand-offs go to `trace`.
// The outcome is Editor when the user left, KeysExhausted when the key
// script ran out or a signal or a hang-up ended the keys: then the unsaved
// text is written to the recovery file (said on `warnings`) and
// `end_signal` says which signal (-1: the terminal hung up).
RunResult run_edit_session(Machine& m, const Registry& registry, std::ostream* trace, const editor::OpenedFile& file,
                           std::ostream& warnings);

}  // namespace tv
