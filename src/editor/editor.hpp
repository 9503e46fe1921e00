// The stand-in editor: a full-screen editor over the shared block that opens a
// document file, shows and changes it, starts every tool on it as the real
// editor would, and saves it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "editor/edit_text.hpp"
#include "editor/edit_undo.hpp"
#include "shared/document_file.hpp"
#include "shared/runtime.hpp"

namespace tv::editor {

// How a tool's run ended, as the host saw it.
enum class ToolOutcome {
    Returned,       // control came back to the editor
    Failed,         // the program stopped without handing back (the message says why)
    KeysExhausted,  // the key script ran out while the tool waited for a key
};
struct ToolRun {
    ToolOutcome outcome = ToolOutcome::Returned;
    std::string message;
};

// What the editor needs from the host that starts it: which programs exist,
// running one through the hand-off loop, and the printout preview.
class EditorHost {
public:
    virtual ~EditorHost() = default;
    virtual bool has_program(std::string_view name) const = 0;
    virtual ToolRun run_program(Machine& m, std::string_view name) = 0;
    // Renders the last print job; returns the words for row 25.
    virtual std::string preview_last_print(Machine& m) = 0;
};

// What kind of file the document came from: a document file, or plain text
// (UTF-8 lines, saved back the same way unless the user saves it as a document).
struct OpenedFile {
    bool plain_text = false;
    bool crlf = false;         // its lines ended with CR LF
    long unmappable = 0;       // characters without a CP437 form, read as "?"
    bool save_as_document = false;
};

// What the editor keeps between keys besides the block: the cursor's text
// position, the marks, whether the document has unsaved changes, and the
// message row 25 shows until the next key.
struct Session {
    int pos = 0;              // 0-based text position in the cursor line
    bool modified = false;
    int mark_first = 0, mark_last = 0;          // marked lines; 0: not set
    int mark_first_pos = 0, mark_last_pos = 0;  // text positions of the two marks
    std::string message;
    bool message_is_error = false;
    int strip_page = 0;       // key strip page on row 25; 0: the status row
    bool quit = false;
    OpenedFile file;
    std::string restored_from;  // the recovery file the text was restored from ("": none)
    UndoHistory history;
    Text last_search;
    int found_line = 0, found_pos = 0, found_len = 0;  // the found text, highlighted until the next key
    // The display: the terminal's full size, rows - 1 of them text.
    int view_cols = 80, view_rows = 25;
    bool too_small() const { return view_cols < 80 || view_rows < 25; }
    int text_rows() const { return too_small() ? 24 : view_rows - 1; }
};

// Rows of text the editor shows on the 80x25 screen (row 25 is the status row).
inline constexpr int text_rows = 24;

// Gets the block ready for editing: at least one line, the cursor inside
// the document and the view around it.
void prepare_block(SharedBlock& b);

// Draws the text rows and the status row on the whole display: on the
// console's screen at 80x25, else as a frame of the display's size.
void draw_screen(Machine& m, Session& s);
// Draws them on the 80x25 screen, which a tool then draws over (without the
// message or the highlight; the session keeps both).
void draw_screen_for_tool(Machine& m, Session& s);
void draw_view(Machine& m, Session& s, int cols, int rows);

// Handles one key; sets s.quit when the user leaves.
void handle_key(Machine& m, EditorHost& host, Session& s, const std::string& key);

// The editor program: draws, reads a key, handles it, until the user leaves.
void run_editor(Machine& m, EditorHost& host, Session& s);

// Saves the document under `doc_name` (asking for a name when there is none):
// the new file goes to a temporary that is renamed over the old one, which
// is kept as NAME.BAK. A failure leaves both files untouched and says so on
// row 25; returns false then.
bool save_document_file(Machine& m, Session& s);
// NAME.BAK beside NAME: the extension replaced by BAK, in small letters when
// the file's extension (or, without one, its name) is in small letters.
std::string backup_name(std::string_view name);
// The recovery file an edit cut off by a signal or a hang-up leaves beside
// the document: the document's name with ".SAV" (".sav" as for the backup).
std::string recovery_name(std::string_view name);
// Writes the document as it stands to its recovery file (a document file);
// returns the name written, or "" when it could not be written.
std::string write_recovery(Machine& m);

// Plain text files: UTF-8 lines read through code page 437 into the block
// (a character without a CP437 form becomes "?" and is counted; a line keeps
// its first max_text_length characters), and the document written back as
// UTF-8 lines (a paragraph mark at a line's end left out).
OpenedFile load_plain_text(SharedBlock& b, std::string_view bytes, long* lines_in_file = nullptr);
// The bytes of a line read for the block: enough for its first
// max_text_length characters (at most four bytes each, and one cut off at the
// end stays past them). The rest of a longer line is read over, not kept.
inline constexpr std::size_t plain_line_bytes = 4 * (max_text_length + 1);
// The same for the file open as `fd` (taken over; `name` for a read
// failure), read as a stream with no more held than the block keeps: the
// first 1083 lines loaded, later ones only counted. As for a document file,
// counting stops once the file has given max_counted_bytes after the block is
// full, or once that many bytes were read over in the kept lines; `report`
// says how far it counted. None, with the block untouched, for an empty
// file, one that cannot be read, and a document file (one that holds
// character 254): the document reader takes those.
std::optional<OpenedFile> load_plain_text_file(SharedBlock& b, int fd, const std::string& name, LoadReport& report);
std::string plain_text_bytes(const SharedBlock& b, bool crlf);

}  // namespace tv::editor
