/*
 * Keeps the table of programs the host can start and answers lookups and help texts from it. The
 * job descriptions are built first, from the request and function code constants; the table then
 * joins them to names, main routines and summaries. Both are made once, on first use, and shared
 * by every Registry object. Lookups return pointers into that table, and the two help builders
 * format its rows, splitting the job descriptions at "; ".
 */
#include "host/registry.hpp"

#include "calc/calcindex.hpp"
#include "format/docformat.hpp"
#include "help/helpmenu.hpp"
#include "indexscan/torvalei.hpp"
#include "print/plain/plainprint.hpp"
#include "print/propprint.hpp"
#include "propspace/propspace.hpp"
#include "recovery/torvalex.hpp"
#include "window/filewindow.hpp"
#include "shared/block/job_codes.hpp"

#include <string>
#include <vector>

namespace tv {
namespace {

// Spells a code as the option a user would type, so code 2 becomes "--request 2".
std::string req(int code) { return "--request " + std::to_string(code); }
std::string fn(int code) { return "--function " + std::to_string(code); }
std::string num(int code) { return std::to_string(code); }

// What starts each program's jobs, made from the codes the programs compare with.
struct JobTexts {
    // The initializer in job_texts fills these by position. As all are strings, a swapped pair
    // would still compile and put one program's jobs under another's name.
    std::string torvalex, helpmenu, calcindex, propprint, docformat, propspace, filewindow, torvalei;
};

const JobTexts& job_texts() {
    namespace print = request::print;
    // Static because the table keeps only string_views of these strings. Wherever "; " stands in a
    // text, the help starts a new line, so a remark that belongs to one job is set off with a
    // comma, colon or brackets instead.
    static const JobTexts texts{
        "any request with --set error_number=N (hands back with request " + num(to_editor::after_early_error) +
            " below 24, else " + num(to_editor::done) + "); " + req(request::index_scan_failed) +
            ": the index scanner failed, back to TORVALEI afterwards",
        "any request (hands back with " + num(to_editor::whole_screen) + ")",
        req(request::calc::index_formatter) + ": the index and table formatter; any other request: the calculator",
        req(print::copies_dialogue) + ": NUMBER of COPIES prompt, then print; " + req(print::print_once) +
            ": print once without dialogue; " + req(print::mail_merge) +
            " with --open 1=DATA and --set merge_names[i]=[NAME]: mail merge; " + req(print::remove_page_markers) +
            ": remove the page markers, no print; " + req(print::file_list_job) +
            " with --file-name INDEX, TABLE, PAGES, COUNT or another text: linked print; " + req(print::next_linked_file) +
            ": next file of a linked print; any other request: print the document",
        req(request::format::settings_screen) + ": the settings screen (hands back with " + num(to_editor::whole_screen) +
            "); " + req(request::format::draw_mode) + ": draw mode at the cursor; " + fn(function::justify) + ": justify; " +
            fn(function::hyphenate) + ": hyphenation; " + fn(function::remove_blanks) + ": remove repeated blanks; " +
            fn(function::column_copy_or_move) + ": column block copy or move; " + fn(function::columns) +
            ": set the block in columns; " + fn(function::column_arithmetic) + ": column arithmetic; " +
            fn(function::column_blanks) + ": column blanks and right alignment; " + fn(function::paragraph_indent) +
            ": paragraph indent; " + fn(function::sort) + ": line sort; any other function: hands back with " +
            num(to_editor::block_function_done),
        "--file-name J: the whole document; --file-name O: the current screen (row 25 \"PROP SMALL\"); "
        "any other text: the current screen; hands back with " +
            num(to_editor::done),
        "--file-name W: the file window; --file-name U: convert foreign files; --file-name G: graphs from the last line; "
        "--file-name DRIVER1 or DRIVER2: install that driver file; " +
            req(request::window::envelope) + ": the envelope from the /ENV block",
        "--set job_kind=3 (index: keys from INDEX.QV) or 4 (table: marked /. lines), link_files[i], link_last, link_mode; " +
            req(request::index_scan_failed) + ": back from the error screen, finish and hand back what was collected",
    };
    return texts;
}

// One entry a program: name, main routine, what it does, what starts its jobs.
const std::vector<ProgramEntry>& entries() {
    // Fetched before the table is built, so the strings are complete when the views are taken, and
    // static destruction, which runs in reverse, drops the table before them.
    const JobTexts& j = job_texts();
    // The order of the rows is the order in which the help and the unknown-program message list
    // the programs.
    static const std::vector<ProgramEntry> all = {
        {"TORVALEX", run_torvalex, "the error-recovery screen: shows error_number and its message on row 25, waits for a key",
         j.torvalex},
        {"helpmenu", run_helpmenu, "the help screen menu: fourteen topics from the help file HELP.QV, S scans all pages, Home leaves",
         j.helpmenu},
        {"calcindex", run_calcindex, "the desk calculator (Ins writes its number into the document) and the index and table formatter",
         j.calcindex},
        {"propprint", run_propprint, "the print formatter: pagination, dot commands, headers, footers and footnotes, proportional spacing, linked printing, mail merge",
         j.propprint},
        {"docformat", run_docformat, "the document format program: settings screen, headers and footers, margin re-wrap, draw mode and the block functions",
         j.docformat},
        {"plainprint", run_plainprint, "the plain-print formatter: propprint for printers without proportional spacing (pitch and half-line commands, underline passes)",
         "the same requests as propprint"},
        {"propspace", run_propspace, "the proportional-spacing preparation: re-wraps by measured print widths and marks the document /PS",
         j.propspace},
        {"filewindow", run_filewindow, "the file window: view a file beside the document, search it, convert files, graphs, printer drivers, envelope",
         j.filewindow},
        {"TORVALEI", run_torvalei, "the index and table scanner: paginates the listed files and collects index keys or table marks with their pages",
         j.torvalei},
    };
    return all;
}

// Writes each job on its own indented line: "a; b" with a two-space indent gives "  a" and "  b",
// each ended by a newline. Empty `jobs` adds nothing.
void append_jobs(std::string& out, std::string_view jobs, std::string_view indent) {
    while (!jobs.empty()) {
        const std::size_t end = jobs.find("; ");
        out += indent;
        // For the last job `end` is npos, and substr then takes all that is left.
        out += jobs.substr(0, end);
        out += '\n';
        // Skips the two characters of the separator. After the last job the view becomes empty,
        // which ends the loop; a text ending in "; " gives no blank line either.
        jobs = end == std::string_view::npos ? std::string_view{} : jobs.substr(end + 2);
    }
}

}  // namespace

std::span<const ProgramEntry> Registry::programs() const { return entries(); }

// Both sides go through program_key, so the caller's spelling and the table's are compared in the
// same form. The pointer refers to the static table and stays valid after this Registry is gone.
const ProgramEntry* Registry::entry(std::string_view name) const {
    const std::string key = program_key(name);
    for (const auto& e : entries())
        if (program_key(e.name) == key) return &e;
    return nullptr;
}

std::string program_list(const Registry& registry) {
    std::string out = "PROGRAMS:\n";
    for (const auto& e : registry.programs()) {
        out += "  ";
        out += e.name;
        out += " - ";
        out += e.summary.empty() ? std::string_view("(no description)") : e.summary;
        out += '\n';
        // Six spaces set the jobs under their program, whose own line is indented by two.
        append_jobs(out, e.jobs, "      ");
    }
    return out;
}

std::string program_description(const ProgramEntry& entry) {
    std::string out(entry.name);
    out += ": ";
    out += entry.summary;
    // The full stop is added here, so summaries in the table are written without one.
    out += ".\nJobs:\n";
    // The last job ends with a newline too, which lets deliverable_main append its own text
    // directly.
    append_jobs(out, entry.jobs, "  ");
    return out;
}

}  // namespace tv
