#include "editor/edit_tools.hpp"

#include <algorithm>

#include "editor/edit_text.hpp"
#include "shared/field_entry.hpp"
#include "shared/base/keys.hpp"
#include "shared/block/job_codes.hpp"
#include "shared/base/text.hpp"

namespace tv::editor {
namespace {

// Tools on keys of their own.
constexpr ToolJob direct_jobs[] = {
    {"F2", "PRINT", "propprint", request::print::copies_dialogue, function::none, "", Needs::Nothing, Around::Nothing, ""},
    {"F4", "CALCULATOR", "calcindex", 0, function::none, "", Needs::Nothing, Around::Nothing, "", true},
    {"F5", "FILE WINDOW", "filewindow", 0, function::none, "W", Needs::Nothing, Around::Nothing, "", true},
    {"F6", "SETTINGS", "docformat", request::format::settings_screen, function::none, "", Needs::Nothing, Around::Nothing, ""},
    {"F7", "DRAW", "docformat", request::format::draw_mode, function::none, "", Needs::Nothing, Around::Nothing, ""},
};
// Entry i is the key of direct_jobs[i], so the two lists must keep the same order and length; F3
// is left out because it marks the block.
constexpr int direct_scans[] = {key::f1_scan + 1, key::f1_scan + 3, key::f1_scan + 4, key::f1_scan + 5,
                                key::f1_scan + 6};

// The document format program's block functions (F8).
constexpr ToolJob format_jobs[] = {
    {"J", "JUSTIFY", "docformat", 0, function::justify, "", Needs::Block, Around::Nothing, ""},
    {"R", "REMOVE BLANKS", "docformat", 0, function::remove_blanks, "", Needs::Block, Around::Nothing, ""},
    {"I", "INDENT", "docformat", 0, function::paragraph_indent, "", Needs::Block, Around::Nothing, ""},
    {"H", "HYPHENATE", "docformat", 0, function::hyphenate, "", Needs::Nothing, Around::Nothing, ""},
    {"C", "COLUMNS", "docformat", 0, function::columns, "", Needs::Block, Around::Nothing, ""},
    {"M", "COPY/MOVE COLUMNS", "docformat", 0, function::column_copy_or_move, "", Needs::ColumnBlock, Around::Nothing, ""},
    {"A", "ARITHMETIC", "docformat", 0, function::column_arithmetic, "", Needs::Block, Around::Nothing, ""},
    {"B", "COLUMN BLANKS", "docformat", 0, function::column_blanks, "", Needs::Block, Around::Nothing, ""},
    {"S", "SORT", "docformat", 0, function::sort, "", Needs::Block, Around::Nothing, ""},
};

// Everything else (F9).
constexpr ToolJob tool_jobs[] = {
    {"P", "PRINT ONCE", "propprint", request::print::print_once, function::none, "", Needs::Nothing, Around::Nothing, ""},
    {"N", "PLAIN PRINT", "plainprint", request::print::copies_dialogue, function::none, "", Needs::Nothing, Around::Nothing, ""},
    {"L", "LINKED", "propprint", request::print::file_list_job, function::none, "LINK", Needs::Nothing, Around::KeepDocument, ""},
    {"G", "PAGES", "propprint", request::print::file_list_job, function::none, "PAGES", Needs::Nothing, Around::KeepDocument, ""},
    {"W", "COUNT", "propprint", request::print::file_list_job, function::none, "COUNT", Needs::Nothing, Around::KeepDocument, ""},
    {"X", "INDEX", "propprint", request::print::file_list_job, function::none, "INDEX", Needs::Nothing, Around::Nothing, "TORVALEI", true},
    {"T", "TABLE", "propprint", request::print::file_list_job, function::none, "TABLE", Needs::Nothing, Around::Nothing, "TORVALEI", true},
    {"M", "MERGE", "propprint", request::print::mail_merge, function::none, "", Needs::SavedFile, Around::MergeData, "", true},
    {"F", "FORMAT INDEX", "calcindex", request::calc::index_formatter, function::none, "", Needs::Nothing, Around::Nothing, "", true},
    {"O", "PROP ALL", "propspace", 0, function::none, "J", Needs::Nothing, Around::Nothing, ""},
    {"Q", "PROP SCREEN", "propspace", 0, function::none, "O", Needs::Nothing, Around::Nothing, ""},
    {"U", "CONVERT", "filewindow", 0, function::none, "U", Needs::Nothing, Around::Nothing, ""},
    {"R", "GRAPH", "filewindow", 0, function::none, "G", Needs::Nothing, Around::Nothing, "", true},
    {"1", "DRIVER1", "filewindow", 0, function::none, "DRIVER1", Needs::Nothing, Around::Nothing, ""},
    {"2", "DRIVER2", "filewindow", 0, function::none, "DRIVER2", Needs::Nothing, Around::Nothing, ""},
    {"E", "ENVELOPE", "filewindow", request::window::envelope, function::none, "", Needs::Nothing, Around::Nothing, "", true},
    {"V", "PREVIEW PDF", "", 0, function::none, "", Needs::Nothing, Around::Preview, ""},
    {"H", "HELP", "helpmenu", 0, function::none, "", Needs::Nothing, Around::Nothing, ""},
};

// The editor's own answers on row 25 keep the letters as typed.
FieldVariant answer_field() {
    FieldVariant v = field_variants::propprint();
    v.letters = LetterCase::CapitalsWhileFunctionCode;
    v.map_tab_and_f1 = false;
    return v;
}

}  // namespace

void say(Session& s, std::string text, Tone tone) {
    s.message = std::move(text);
    s.message_is_error = tone == Tone::Error;
}

std::optional<Text> ask_or_cancel(Machine& m, std::string_view prompt, int width, const Text& offered) {
    show_prompt(m.console, m.block, prompt);
    const int16_t mode = m.block.function_code;
    m.block.function_code = 0;
    m.block.file_name = offered;
    bool cancelled = false;
    FieldVariant field = answer_field();
    field.special_keys = [&cancelled](Machine& machine, const std::string& key) {
        if (key != std::string(1, key::esc)) return SpecialKey{};
        cancelled = true;
        machine.block.file_name.clear();
        return SpecialKey{SpecialKey::Kind::End, 0};
    };
    if (offered.empty())
        enter_field(m, width, field);
    else
        edit_field(m, width, field);
    m.block.function_code = mode;
    if (cancelled) return std::nullopt;
    Text answer = m.block.file_name;
    while (!answer.empty() && answer.back() == ' ') answer.pop_back();
    while (!answer.empty() && answer.front() == ' ') answer.erase(0, 1);
    return answer;
}

Text ask(Machine& m, std::string_view prompt, int width, const Text& offered) {
    return ask_or_cancel(m, prompt, width, offered).value_or(Text());
}

namespace {

// The mail merge's data file: its name and its field names, asked on row 25;
// the file is opened for reading as file 1 and stays open across the run.
bool prepare_merge(Machine& m, Session& s) {
    const Text data = ask(m, "MERGE DATA FILE: ", 30);
    if (data.empty()) {
        say(s, "MAIL MERGE: NO DATA FILE GIVEN");
        return false;
    }
    Text offered;
    for (int f = 0; f < 16; ++f) {
        Text name = m.block.merge_names[static_cast<std::size_t>(f)];
        if (name.size() >= 2 && name.front() == '[' && name.back() == ']') name = name.substr(1, name.size() - 2);
        if (name.empty()) continue;
        offered += offered.empty() ? name : "," + name;
    }
    const Text fields = ask(m, "FIELD NAMES, COMMA BETWEEN: ", 50, offered);
    std::size_t start = 0;
    for (int f = 0; f < 16; ++f) {
        Text name;
        if (start <= fields.size()) {
            const std::size_t comma = fields.find(',', start);
            name = fields.substr(start, comma == Text::npos ? Text::npos : comma - start);
            start = comma == Text::npos ? fields.size() + 1 : comma + 1;
        }
        while (!name.empty() && name.back() == ' ') name.pop_back();
        while (!name.empty() && name.front() == ' ') name.erase(0, 1);
        m.block.merge_names[static_cast<std::size_t>(f)] = name.empty() ? Text() : "[" + name + "]";
    }
    try {
        if (m.files.is_open(1)) m.files.close(1);
        m.files.open(1, data, FileMode::Input);
    } catch (const RunError& e) {
        say(s, "MAIL MERGE: DATA FILE " + upper(data) + " CANNOT BE READ (ERROR " + std::to_string(e.number) + ")", Tone::Error);
        return false;
    }
    return true;
}

// start_job sets `modified` from this, so a change to the lines, their attributes or the name
// counts, while a change in another field of the block does not.
bool same_document(const SharedBlock& a, const SharedBlock& b) {
    return a.last_line == b.last_line && a.doc_lines == b.doc_lines && a.line_attr == b.line_attr &&
           a.doc_name == b.doc_name;
}

// After a job that only reads the document and prints files from disk: the
// user's document comes back as it was, with what the job found out.
void keep_document(SharedBlock& b, const SharedBlock& before) {
    SharedBlock after = std::move(b);
    b = before;
    b.link_files = after.link_files;
    b.link_last = after.link_last;
    b.page_counter = after.page_counter;
    b.request_code = after.request_code;
}

// The words row 25 gives a failure.
std::string failure_words(int number) {
    const std::string words = error_screen_words(number);
    return "ERROR " + std::to_string(number) + (words.empty() ? std::string() : " " + words);
}

// The row-25 line of a tool that failed. Row 25 holds 80 characters: a
// reason too long to leave room for the word that the document is kept
// shrinks to the error number, and is cut if even that does not fit.
std::string failure_line(const std::string& label, const std::string& reason, int number) {
    static constexpr std::string_view kept = " - THE DOCUMENT IS AS BEFORE";
    // The closing words take 28 of the 80 characters, which leaves 52 for the label and the
    // reason.
    const std::size_t room = static_cast<std::size_t>(screen_cols) - kept.size();
    std::string line = label + " FAILED: " + reason;
    // A number of 0 means the tool gave only words, so there is no number to fall back on and the
    // line is just cut.
    if (line.size() > room && number != 0) line = label + " FAILED: ERROR " + std::to_string(number);
    if (line.size() > room) line.resize(room);
    return line + std::string(kept);
}

}  // namespace

const ToolJob* direct_job(const std::string& key) {
    for (std::size_t i = 0; i < std::size(direct_scans); ++i)
        if (key::is_scan(key, direct_scans[i])) return &direct_jobs[i];
    return nullptr;
}

std::span<const ToolJob> format_menu_jobs() { return format_jobs; }
std::span<const ToolJob> tool_menu_jobs() { return tool_jobs; }

// The letter has to match as stored, in capitals; a small letter gives nullptr.
const ToolJob* menu_job(std::span<const ToolJob> jobs, char letter) {
    for (const ToolJob& j : jobs)
        if (!j.key_name.empty() && j.key_name[0] == letter) return &j;
    return nullptr;
}

void start_job(Machine& m, EditorHost& host, Session& s, const ToolJob& job) {
    SharedBlock& b = m.block;
    const std::string label(job.label);

    // A job that is not built yet, or that needs what the editor does not have, says so.
    if (job.around == Around::Preview) {
        say(s, host.preview_last_print(m));
        return;
    }
    if (!host.has_program(job.program)) {
        say(s, label + ": " + upper(job.program) + " IS NOT BUILT YET");
        return;
    }
    if (!job.hands_on_to.empty() && !host.has_program(job.hands_on_to)) {
        say(s, label + ": THE " + upper(job.hands_on_to) + " INDEX SCANNER IS NOT BUILT YET");
        return;
    }
    const bool block_needed = job.needs == Needs::Block || job.needs == Needs::ColumnBlock;
    if (block_needed && (s.mark_first == 0 || s.mark_last == 0)) {
        say(s, label + ": MARK THE BLOCK FIRST (F3 AT ITS START, F3 AT ITS END)", Tone::Error);
        return;
    }
    if (job.needs == Needs::SavedFile && (s.modified || b.doc_name.empty())) {
        say(s, label + ": SAVE THE DOCUMENT FIRST (F10) - THE MERGE READS IT FROM DISK", Tone::Error);
        return;
    }
    const SharedBlock before = b;
    if (job.around == Around::MergeData && !prepare_merge(m, s)) {
        m.files.close_all();
        return;
    }

    // The request, the function and the job word, the block and the cursor as the tool reads them.
    b.request_code = wrap16(job.request);
    b.function_code = wrap16(job.function);
    b.file_name = Text(job.file_name);
    b.source_name = b.doc_name;
    if (block_needed) {
        b.block_first = wrap16(std::min(s.mark_first, s.mark_last));
        b.block_last = wrap16(std::max(s.mark_first, s.mark_last));
        b.range_line = wrap16(b.block_first - 1);
        b.range_end = b.block_last;
        const int from = std::min(s.mark_first_pos, s.mark_last_pos), to = std::max(s.mark_first_pos, s.mark_last_pos);
        b.block_column = wrap16(from + 1);
        b.block_width = wrap16(std::max(1, to - from + 1));
    }
    const std::size_t failures_before = m.failures.size();
    // The tool starts on the editor's screen as it stands (its first 24
    // rows), without a menu over it, and with row 25 blank for the tool's
    // own status row and prompts.
    draw_screen_for_tool(m, s);
    b.cursor_row = wrap16(std::clamp<int>(b.cursor_row, 1, text_rows));
    set_normal_colors(m.console);
    m.console.clear_status_row();

    const ToolRun run = host.run_program(m, job.program);
    m.files.close_all();
    if (run.outcome == ToolOutcome::KeysExhausted) {
        // A signal or a hang-up: what is kept is the document as it was before the job.
        if (m.console.backend().end_request() != 0) b = before;
        throw KeysExhausted{};
    }

    // What came back: a failure leaves the document as it was before the job.
    const bool failed = run.outcome == ToolOutcome::Failed || b.request_code == to_editor::after_early_error || m.failures.size() > failures_before;
    if (failed) {
        const int number = m.failures.size() > failures_before ? m.failures.back().number : b.error_number;
        const int16_t error = b.error_number;
        b = before;
        b.error_number = error;
        if (run.outcome == ToolOutcome::Failed)
            say(s, failure_line(label, upper(run.message), 0), Tone::Error);
        else
            say(s, failure_line(label, failure_words(number), number), Tone::Error);
    } else {
        if (job.around == Around::KeepDocument) keep_document(b, before);
        const bool changed = !same_document(b, before);
        if (changed) s.modified = true;
        // Mode, cursor and view as they were, unless the job's work moved them.
        b.entry_cursor = before.entry_cursor;
        if (!(job.moves_cursor && changed)) {
            b.current_line = before.current_line;
            b.cursor_row = before.cursor_row;
            b.first_column = before.first_column;
            b.cursor_column = before.cursor_column;
        }
        if (b.doc_name != before.doc_name)
            say(s, "THE DOCUMENT IS NOW NAMED " + upper(b.doc_name) + " - F10 SAVES IT");
        else if (b.request_code == to_editor::driver_not_found)
            say(s, "PRINTER DRIVER: " + (b.driver_name.empty() ? std::string("NONE") : upper(b.driver_name)));
    }
    // The editor's own words again: its mode, and the cursor inside the document.
    b.function_code = before.function_code;
    prepare_block(b);
    b.cursor_row = wrap16(std::clamp<int>(b.cursor_row, 1, std::min<int>(s.text_rows(), b.current_line + 1)));
    s.pos = held(b, {b.current_line + 1, s.pos}).pos;
    if (s.mark_first > b.last_line) s.mark_first = s.mark_last = 0;
    if (s.mark_last > b.last_line) s.mark_last = b.last_line;
}

}  // namespace tv::editor
