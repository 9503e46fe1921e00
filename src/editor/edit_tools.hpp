// The tools the editor starts: which program, with which request code,
// function code and `file_name`, and how the editor reads what comes back.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "editor/editor.hpp"
#include "shared/base/text.hpp"

namespace tv::editor {

// What a job needs from the editor before it starts.
enum class Needs {
    Nothing,
    Block,        // a marked block of lines
    ColumnBlock,  // a marked block of lines and columns, the cursor at the target
    SavedFile,    // the document saved on disk (the mail merge reads it back)
};
// What the editor does around the run.
enum class Around {
    Nothing,
    MergeData,   // asks for the data file and field names, opens it as file 1
    KeepDocument,  // the job prints files from disk: the document comes back as it was
    Preview,     // not a program: the host renders the last print job
};

struct ToolJob {
    std::string_view key_name;  // as the key strip and the README name it
    std::string_view label;     // for row 25
    std::string_view program;
    int request = 0;
    int function = 0;
    std::string_view file_name;
    Needs needs = Needs::Nothing;
    Around around = Around::Nothing;
    std::string_view hands_on_to;  // a program the job hands control to in turn
    // The job's work puts the cursor where it changed the document (the
    // calculator's insert, the file window's append, a new document); for
    // every other job the cursor, the view and the mode stay as they were.
    bool moves_cursor = false;
};

// The jobs on their own keys, of the format menu (F8) and of the tools menu (F9).
const ToolJob* direct_job(const std::string& key);
std::span<const ToolJob> format_menu_jobs();
std::span<const ToolJob> tool_menu_jobs();
// The job whose key letter (the first character of key_name) is `letter`.
const ToolJob* menu_job(std::span<const ToolJob> jobs, char letter);

// Row 25's words until the next key: in 4 on 0 for an error, else in prompt colours.
enum class Tone { Normal, Error };
void say(Session& s, std::string text, Tone tone = Tone::Normal);

// Asks on row 25 with the field entry (letters kept as typed); returns the
// answer without blanks around it (empty: the user gave none).
Text ask(Machine& m, std::string_view prompt, int width, const Text& offered = {});
// The same, where Esc cancels the question: nothing then.
std::optional<Text> ask_or_cancel(Machine& m, std::string_view prompt, int width, const Text& offered = {});

// Starts the job on the document through the host's hand-off loop and reads
// back what it hands back. A job that fails leaves the document as it was
// before the job ran and says so on row 25.
void start_job(Machine& m, EditorHost& host, Session& s, const ToolJob& job);

}  // namespace tv::editor
