/*
 * Holds the fixed table of programs and answers lookups and help texts from it. A lookup compares
 * the program_key of both names, so it finds an entry under any spelling with the same key. The
 * full list and the single description read the same rows and break the jobs text into lines with
 * one helper. A new row therefore makes a program startable and puts it into the help together.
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

namespace tv {
namespace {

// One entry a program: name, main routine, what it does, what starts its jobs.
constexpr ProgramEntry entries[] = {
    {"TORVALEX", run_torvalex, "the error-recovery screen: shows error_number and its message on row 25, waits for a key",
     "any request with --set error_number=N (hands back with request 100 below 24, else 2); "
     "--request 75: the index scanner failed, back to TORVALEI afterwards"},
    {"helpmenu", run_helpmenu, "the help screen menu: fourteen topics from the help file HELP.QV, S scans all pages, Home leaves",
     "any request (hands back with 22)"},
    {"calcindex", run_calcindex, "the desk calculator (Ins writes its number into the document) and the index and table formatter",
     "--request 8: the index and table formatter; any other request: the calculator"},
    {"propprint", run_propprint, "the print formatter: pagination, dot commands, headers, footers and footnotes, proportional spacing, linked printing, mail merge",
     "--request 1: NUMBER of COPIES prompt, then print; --request 2: print once without dialogue; "
     "--request 3 with --open 1=DATA and --set merge_names[i]=[NAME]: mail merge; --request 9: remove the page markers, no print; "
     "--request 0 with --file-name INDEX, TABLE, PAGES, COUNT or another text: linked print; "
     "--request 5: next file of a linked print; any other request: print the document"},
    {"docformat", run_docformat, "the document format program: settings screen, headers and footers, margin re-wrap, draw mode and the block functions",
     "--request 22: the settings screen (hands back with 22); --request 23: draw mode at the cursor; "
     "--function 5: justify; --function 6: hyphenation; --function 10: remove repeated blanks; "
     "--function 12: column block copy or move; --function 13: set the block in columns; "
     "--function 14: column arithmetic; --function 16: column blanks and right alignment; "
     "--function 18: paragraph indent; --function 19: line sort; any other function: hands back with 20"},
    {"plainprint", run_plainprint, "the plain-print formatter: propprint for printers without proportional spacing (pitch and half-line commands, underline passes)",
     "the same requests as propprint"},
    {"propspace", run_propspace, "the proportional-spacing preparation: re-wraps by measured print widths and marks the document /PS",
     "--file-name J: the whole document; --file-name O: the current screen (row 25 \"PROP SMALL\"); "
     "any other text: the current screen; hands back with 2"},
    {"filewindow", run_filewindow, "the file window: view a file beside the document, search it, convert files, graphs, printer drivers, envelope",
     "--file-name W: the file window; --file-name U: convert foreign files; --file-name G: graphs from the last line; "
     "--file-name DRIVER1 or DRIVER2: install that driver file; --request 14: the envelope from the /ENV block"},
    {"TORVALEI", run_torvalei, "the index and table scanner: paginates the listed files and collects index keys or table marks with their pages",
     "--set job_kind=3 (index: keys from INDEX.QV) or 4 (table: marked /. lines), link_files[i], link_last, link_mode; "
     "--request 75: back from the error screen, finish and hand back what was collected"},
};

// Writes one line for each job by cutting at "; ", so a job's own text must not hold a semicolon
// followed by a blank. With a two-blank indent, "a: x; b: y" gives the lines "  a: x" and "  b:
// y"; an empty text gives no line.
void append_jobs(std::string& out, std::string_view jobs, std::string_view indent) {
    while (!jobs.empty()) {
        // Without a further separator end is npos, and substr then takes the whole rest as the
        // last job.
        const std::size_t end = jobs.find("; ");
        out += indent;
        out += jobs.substr(0, end);
        out += '\n';
        // The test for npos is needed: npos + 2 wraps round to 1, and the last job would be
        // written again and again, one character shorter each time.
        jobs = end == std::string_view::npos ? std::string_view{} : jobs.substr(end + 2);
    }
}

}  // namespace

// The span looks into the constant table, so it stays valid for the whole run and keeps the
// table's order, which is also the order of the help.
std::span<const ProgramEntry> Registry::programs() const { return entries; }

// The result points into the constant table, so callers may keep it. On nullptr, find() also gives
// nullptr and can_start() false.
const ProgramEntry* Registry::entry(std::string_view name) const {
    // Both sides go through program_key because the table itself mixes capitals and small letters.
    const std::string key = program_key(name);
    for (const auto& e : entries)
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
        append_jobs(out, e.jobs, "      ");
    }
    return out;
}

std::string program_description(const ProgramEntry& entry) {
    std::string out(entry.name);
    out += ": ";
    out += entry.summary;
    // The full stop is added here, so a summary in the table must not end with one.
    out += ".\nJobs:\n";
    append_jobs(out, entry.jobs, "  ");
    return out;
}

}  // namespace tv
