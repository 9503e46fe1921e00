/*
 * Turns the options of the document commands (merge, index, toc, format, convert, count, pages)
 * into a Job: steps that name a program, the block fields to set and the keys a user would have
 * typed at its prompts. add_job_commands binds the options to one JobOptions, and build_job,
 * called once they are parsed, picks the builder. The programs are not run here, but format and
 * merge load the document while building, and merge may turn a CSV into a temporary comma file.
 * Key strings have to follow their program's prompts in order.
 */
#include "host/job_commands.hpp"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstdint>
#include <fcntl.h>
#include <limits>
#include <map>
#include <sstream>
#include <string_view>

#include "host/doc_command.hpp"
#include "host/editor_defaults.hpp"
#include "host/messages.hpp"
#include "print/merge_engine.hpp"
#include "print/propprint.hpp"
#include "shared/base/number_range.hpp"
#include "shared/base/safe_write.hpp"
#include "shared/block/job_codes.hpp"
#include "shared/io/line_reader.hpp"

namespace tv {
namespace fs = std::filesystem;

namespace {

// The key that clears a prefilled number field of `width` digits, then `value` and Enter.
std::string typed_over(int width, int value) {
    // One Del for each place of the field: width 3 and value 60 give Del three times, then 60 and
    // Enter. Too small a width would leave old digits standing beside the new ones.
    std::string keys;
    for (int i = 0; i < width; ++i) keys += "<Del>";
    return keys + std::to_string(value) + "<Enter>";
}

// A text typed into a field: "<" written as the key script's "<<".
std::string typed(const std::string& text) {
    // A single < opens a key name such as <Enter>, so a<b has to be written a<<b.
    std::string keys;
    for (const char c : text) keys += c == '<' ? std::string("<<") : std::string(1, c);
    return keys;
}

// The print formatter's file list: LINK (2), each file (1 NAME Enter), DONE
// (3); with more than one file a regular link (1) and the first page number,
// with one the page number kept.
std::string file_list_keys(const std::vector<std::string>& files) {
    // For files A and B this gives 21A<Enter>1B<Enter>3. The first-page answer is kept apart,
    // since the page choice may have to come between.
    std::string keys = "2";
    for (const auto& f : files) keys += "1" + typed(f) + "<Enter>";
    keys += "3";
    return keys;
}
std::string first_page_keys(const std::vector<std::string>& files) { return files.size() > 1 ? "11<Enter>" : "<Enter>"; }

// A job the print formatter's file list menu runs: `job` names it (INDEX,
// TABLE, PAGES, COUNT), `keys` fill the list and answer the prompts.
JobStep file_list_step(const char* job, std::string keys) {
    JobStep s;
    s.program = "propprint";
    s.request = request::print::file_list_job;
    s.file_name = job;
    s.keys = std::move(keys);
    return s;
}

// The print formatter's file list takes at most 20 names of at most 25
// characters each (its FILESPEC field); a longer name would be cut there.
constexpr std::size_t file_list_width = 25, file_list_names = 20;

// Called before the names go into keys. Lengths are counted in bytes, and a name holding < is
// refused outright although typed could double it.
void check_file_names(const std::vector<std::string>& files) {
    if (files.size() > file_list_names)
        throw UsageError(std::to_string(files.size()) + " files: the file list takes at most " + std::to_string(file_list_names));
    for (const auto& f : files) {
        if (f.empty() || f.find('<') != std::string::npos)
            throw UsageError("'" + f + "': not a file name the file list can take");
        if (f.size() > file_list_width)
            throw UsageError(f + ": longer than the " + std::to_string(file_list_width) +
                             " characters the file list takes; name it from a folder nearer to it");
    }
}

// The index and table formatter's questions (calcindex, request 8).
std::string formatter_keys(const JobOptions& o, bool table) {
    // Each character answers one prompt, so order and number matter. An index with margins 10 and
    // 60, dots and neither flag gives YNNY, Del twice, 10 Enter, Del three times, 60 Enter, then
    // N1N. A table is not asked about sorting alone or headings; leaving those two answers out
    // keeps the later ones in step.
    std::string keys = "Y";  // FIXIT
    if (!table) keys += "N";  // not SORT ONLY
    keys += o.proportional ? "Y" : "N";
    keys += "Y" + typed_over(2, o.index_left) + typed_over(3, o.index_length);
    keys += "N";  // no more change of the margins
    static const std::map<std::string, char> leaders = {{"dots", '1'}, {"lines", '2'}, {"spaces", '3'}};
    const auto leader = leaders.find(o.leader);
    if (leader == leaders.end()) throw UsageError("--leader " + o.leader + ": expected dots, lines or spaces");
    keys += leader->second;
    if (!table) keys += o.headings ? "Y" : "N";
    return keys;
}

Job index_job(const JobOptions& o, bool table) {
    check_file_names(o.files);
    Job job;
    // The pass over the documents comes first: the formatter step is given no file names and works
    // on what this pass left.
    const JobStep scan = file_list_step(table ? "TABLE" : "INDEX", file_list_keys(o.files) + first_page_keys(o.files) + "1");
    JobStep format;
    format.program = "calcindex";
    format.request = request::calc::index_formatter;
    format.keys = formatter_keys(o, table);
    format.save = o.out;
    job.steps = {scan, format};
    // Reads of INDEX.QV are pointed at the given key list; without --keys the usual lookup stands.
    if (!o.keys_file.empty()) job.read_aliases.emplace_back("INDEX.QV", o.keys_file);
    return job;
}

// "A-B" (or "A") of document lines, 1-based.
std::pair<int, int> line_range(const std::string& text) {
    // 7 gives 7 and 7, 5-9 gives 5 and 9. The dereference of last below relies on OpenEnd::refused
    // turning away a range without an end.
    const auto range = parse_number_range(text, max_text_lines, OpenEnd::refused);
    if (!range)
        throw UsageError("--lines " + text + ": expected A-B or A with line numbers from 1 to " + std::to_string(max_text_lines));
    return {range->first, *range->last};
}

// The page choice as the print formatter's field takes it: "A", "A-B", or
// from page A to the end, written "A-" here and typed as the field's "AA".
std::string page_choice(const std::string& text) {
    constexpr auto field_width = static_cast<std::size_t>(page_range_field_width);
    std::string_view t = text;
    const bool field_form = !t.empty() && (t.back() == 'A' || t.back() == 'a');
    if (field_form) t.remove_suffix(1);
    // The upper limit is 32767. 3- has no end and is typed as 3A, 4-9 stays 4-9, and 4-4 shrinks
    // to 4.
    const auto range = parse_number_range(t, std::numeric_limits<std::int16_t>::max(), OpenEnd::allowed);
    const bool one_number = range && range->last == range->first && t.find('-') == std::string_view::npos;
    if (!range || (field_form && !one_number))
        throw UsageError("--pages " + text + ": expected A, A-B or A- (from page A to the end), page numbers from 1 to 32767");
    std::string typed_text = std::to_string(range->first);
    if (!range->last)
        typed_text += "A";
    else if (*range->last != range->first)
        typed_text += "-" + std::to_string(*range->last);
    if (typed_text.size() > field_width)
        throw UsageError("--pages " + text + ": longer than the " + std::to_string(field_width) + " characters the page field takes");
    return typed_text;
}

Job format_job(const JobOptions& o, const DriveMap& drives) {
    if (o.files.size() != 1) throw UsageError("format: give one document");
    Job job;
    SharedBlock doc = fresh_block();
    std::ostringstream ignore;
    // A scratch copy, read for its last line, with its warnings discarded; the job loads the
    // document again through the first step's doc.
    load_document_option(doc, drives, o.files[0], ignore);
    // max covers an empty document: a last_line of 0 gives the range 1 to 1 instead of one that
    // ends before it starts.
    const auto [first, last] = o.lines.empty() ? std::pair<int, int>{1, std::max<int>(doc.last_line, 1)} : line_range(o.lines);
    const std::vector<std::string> block_lines = {"block_first=" + std::to_string(first), "block_last=" + std::to_string(last)};

    // The settings screen: name and author kept, the line length (row 1)
    // and the left margin (row 5) typed over, the others kept; no REFORMAT,
    // no header or footer texts, then RETURN.
    if (o.left || o.length) {
        JobStep margins;
        margins.program = "docformat";
        margins.request = request::format::settings_screen;
        // With --length 60 alone: two Enters, Del three times, 60 Enter, four Enters for rows 2 to
        // 5, seven more, then NNNN1. One answer too few would put the later keys into the wrong
        // rows.
        margins.keys = "<Enter><Enter>";
        margins.keys += o.length ? typed_over(3, *o.length) : "<Enter>";
        margins.keys += "<Enter><Enter><Enter>";
        margins.keys += o.left ? typed_over(3, *o.left) : "<Enter>";
        for (int i = 0; i < 7; ++i) margins.keys += "<Enter>";
        margins.keys += "NNNN1";
        job.steps.push_back(margins);
    }
    const auto block_function = [&](int function, std::vector<std::string> sets, std::string keys) {
        JobStep s;
        s.program = "docformat";
        s.function = function;
        s.sets = std::move(sets);
        s.keys = std::move(keys);
        job.steps.push_back(s);
    };
    // The order is fixed, whatever the order of the options: blanks first, then justify, indent
    // and sort, each step working on the text as the one before left it.
    if (o.remove_spaces) block_function(10, block_lines, "");
    if (o.justify) block_function(5, {"range_line=" + std::to_string(first - 1), "range_end=" + std::to_string(last)}, "");
    if (o.indent) block_function(18, block_lines, "");
    if (!o.sort.empty()) {
        if (o.sort != "alpha" && o.sort != "numeric") throw UsageError("--sort " + o.sort + ": expected alpha or numeric");
        block_function(19, block_lines, o.sort == "alpha" ? "Y" : "N");
    }
    if (job.steps.empty()) throw UsageError("format: nothing to do: give --left, --length, --justify, --remove-spaces, --indent or --sort");
    // The steps work on one document: the first loads it and the last saves it. The check above
    // has made sure that there is a front and a back.
    job.steps.front().doc = o.files[0];
    job.steps.back().save = o.out;
    return job;
}

// The lines of a file (a last one without a line end counts), up to `most`,
// read a buffer at a time with no line held; none when the bytes run past
// `most_bytes` first. 0 when the file cannot be opened (the job says why).
std::optional<std::size_t> count_lines(const std::filesystem::path& path, std::size_t most, long long most_bytes) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    LineReader in(fd, path.string());
    std::size_t lines = 0;
    try {
        // An empty piece ends the loop. A long line may come in several pieces, so a piece counts
        // when it ends in a line feed or is the last: "a", line feed, "b" makes 2.
        for (std::string_view piece; lines < most && !(piece = in.next_piece()).empty();) {
            if (in.consumed() > most_bytes) return std::nullopt;
            if (piece.back() == '\n' || in.at_end()) ++lines;
        }
    } catch (const RunError&) {
        return 0;  // not a file that can be read (a folder): the job says why
    }
    return lines;
}

Job merge_job(const JobOptions& given, const DriveMap& drives) {
    // A copy, because files and names are rewritten below; given.data stays the name the user
    // typed, for the messages.
    JobOptions o = given;
    o.files = {given.form, given.data};
    Job job;
    if (o.csv) {
        // The CSV becomes a comma file in a temporary the run opens.
        auto temp = std::make_shared<TemporaryFile>("torvale-merge-data");
        SafeFileWriter comma(temp->path());
        const std::vector<std::string> names =
            comma_file_from_csv(drives, o.data, [&](std::string_view record) { comma.write(record); });
        // Reached when the whole CSV has passed; a refusal throws before it. The file must be
        // complete before it is counted and opened.
        comma.commit();
        // --names wins over the header row, and must then name the columns in their order.
        if (o.names.empty())
            for (const auto& n : names) o.names += (o.names.empty() ? "" : ",") + n;
        o.files[1] = temp->path().string();
        // Shared with the job so that the temporary outlives this function, since the run opens it
        // later.
        job.keep = temp;
    }
    JobStep step;
    step.program = "propprint";
    step.doc = o.files[0];
    step.request = request::print::mail_merge;
    step.opens = {"1=" + o.files[1]};

    // The form letter is read here as well, to learn which variables it will ask for and how wide
    // their fields are.
    SharedBlock doc = fresh_block();
    std::ostringstream ignore;
    load_document_option(doc, drives, o.files[0], ignore);
    std::vector<std::string> names;
    std::stringstream list(o.names);
    // An empty name is refused, as in a,,b or ,a, but a trailing comma adds none: a,b, gives two.
    // Brackets are refused because the names are wrapped in them next.
    for (std::string n; std::getline(list, n, ',');) {
        if (n.empty() || n.find_first_of("[]<") != std::string::npos) throw UsageError("--names " + o.names + ": '" + n + "' is not a field name");
        names.push_back(n);
    }
    if (names.empty()) throw UsageError("merge: --names is required (the data file's fields, comma-separated)");
    if (names.size() > 16) throw UsageError("--names " + o.names + ": at most 16 fields");
    for (std::size_t i = 0; i < names.size(); ++i) {
        // Set for the run's block and in the scratch document, so that own_variable_tokens sees
        // the same field names as the print will.
        step.sets.push_back("merge_names[" + std::to_string(i) + "]=[" + names[i] + "]");
        doc.merge_names[i] = "[" + names[i] + "]";
    }

    // The values typed: NAME=VALUE; a prompted variable's values go to the
    // letters in turn, the last one for the rest.
    std::map<std::string, std::vector<std::string>> values;
    for (const auto& v : o.vars) {
        // Split at the first =: a=b=c gives a the value b=c, and NAME= gives an empty value.
        // Repeating a name adds to its list.
        const auto eq = v.find('=');
        if (eq == std::string::npos || eq == 0) throw UsageError("--var " + v + ": expected NAME=VALUE");
        values[v.substr(0, eq)].push_back(v.substr(eq + 1));
    }
    // Strips [*NAME] or [NAME] down to NAME and takes the value for that turn. A name without
    // --var is refused, since an unanswered prompt would take the keys meant for the next one.
    const auto value_of = [&](const std::string& token, std::size_t turn) {
        std::string name = token.substr(token.rfind("[*", 0) == 0 ? 2 : 1);
        if (!name.empty() && name.back() == ']') name.pop_back();
        const auto it = values.find(name);
        if (it == values.end())
            throw UsageError("merge: " + o.files[0] + " asks for " + token + ": give it with --var " + name + "=VALUE");
        // With two values, turns 0, 1 and 2 give the first, the second and the second. A name in
        // the map has at least one value, so size() - 1 does not wrap.
        const std::string& value = it->second[std::min(turn, it->second.size() - 1)];
        // The field the value is typed into: 65 characters for a prompted
        // variable, the line length (at most 54) for a constant.
        const std::size_t width = token.rfind("[*", 0) == 0 ? 65 : static_cast<std::size_t>(std::clamp<int>(doc.line_length, 1, 54));
        if (value.size() > width)
            throw UsageError("--var " + name + "=" + value + ": longer than the " + std::to_string(width) + " characters its field takes");
        return value;
    };

    step.keys = typed(o.condition) + "<Enter>";
    const std::vector<Text> tokens = own_variable_tokens(doc);
    // Constants are asked for once, before printing, so their answers go in right away; prompted
    // ones wait for the loop over the records.
    std::vector<std::string> prompted;
    for (const Text& t : tokens)
        if (t.rfind("[*", 0) == 0)
            prompted.push_back(t);
        else
            step.keys += typed(value_of(t, 0)) + "<Enter>";
    step.keys += "NA";  // no pause, all pages

    if (!prompted.empty()) {
        // Where the prompted variables stand, in document order; each is
        // asked for in every letter. The print reads the keyboard before
        // every line, so each answer comes after reads that find no key and
        // one key that ends the token's blinking.
        std::vector<std::pair<std::pair<int, std::size_t>, std::string>> places;
        for (int i = 1; i <= doc.last_line && i < doc_line_count; ++i) {
            const Text& line = doc.doc_lines[static_cast<std::size_t>(i)];
            if (!line.empty() && line[0] == '/') continue;
            for (const auto& t : prompted)
                for (auto at = line.find(t); at != Text::npos; at = line.find(t, at + 1)) places.push_back({{i, at}, t});
        }
        // The search goes token by token within a line. With [*b] at position 2 and [*a] at 20 the
        // list may hold a before b; sorting by line, then position, gives the order of the
        // prompts.
        std::sort(places.begin(), places.end());
        // Needed because the whole key script is written in advance, with one set of answers for
        // each record; the limits bound its length.
        const auto counted = count_lines(resolve_for_reading(drives, o.files[1]), most_counted_records, most_counted_data_bytes);
        if (!counted)
            throw UsageError(given.data + ": more than " + std::to_string(most_counted_data_bytes >> 20) +
                             " MB of records to count for the answers to " + prompted.front() + " (at most " +
                             std::to_string(most_counted_records) + " records, within " +
                             std::to_string(most_counted_data_bytes >> 20) + " MB)");
        const std::size_t records = *counted;
        // Starts at 0 for each token. For one that stands once in the letter, values 1 and 2 and
        // three records give 1, 2, 2.
        std::map<std::string, std::size_t> turn;
        for (std::size_t r = 0; r < records; ++r)
            for (const auto& [where, t] : places) step.keys += "<idle:1000000>x" + typed(value_of(t, turn[t]++)) + "<Enter>";
    }
    job.steps = {step};
    return job;
}

}  // namespace

// Goes line by line and hands each record on as soon as it is checked, so the file is not held in
// memory. A refusal can therefore come after some records are written; the caller must keep the
// result only when this returns. The names returned are the header's.
std::vector<std::string> comma_file_from_csv(const DriveMap& drives, const std::string& name,
                                             const std::function<void(std::string_view)>& write) {
    constexpr int csv = 1;
    Files files(drives);
    long line = 0;
    std::size_t row_number = 0;  // rows so far, the header the first; empty lines are none
    // row_number rises only after a row has been split, hence the + 1 here; the checks after the
    // split use it as it is. line counts empty lines too, so it is the line's place in the file.
    const auto refuse = [&](const std::string& why) {
        throw UsageError(name + ": row " + std::to_string(row_number + 1) + " (line " + std::to_string(line) + "): " + why);
    };
    const auto unreadable = [&](const RunError& e) {
        return UsageError(name + ": cannot be read: " + (e.reason.empty() ? e.detail : e.reason));
    };
    // The next line, or none at the end of the file.
    const auto next_line = [&]() -> std::optional<std::string_view> {
        try {
            if (files.at_end(csv)) return std::nullopt;
            ++line;
            return files.read_line_view(csv);
        } catch (const RunError& e) {
            if (e.number == err::out_of_string_space)
                refuse("a line longer than " + std::to_string(max_input_line) + " bytes, more than the data file takes");
            throw unreadable(e);
        }
    };
    try {
        files.open(csv, name, FileMode::Input);
    } catch (const RunError& e) {
        throw unreadable(e);
    }
    std::vector<std::string> names, row;
    std::string field;
    while (const auto next = next_line()) {
        const std::string_view text = *next;
        // The fields, unquoted ("" inside quotes is one ").
        row.clear();
        // The push after the loop moves from field, which leaves its content unspecified, so it is
        // cleared for each line.
        field.clear();
        bool quoted = false;
        for (std::size_t i = 0; i < text.size(); ++i) {
            const char c = text[i];
            if (quoted) {
                // A doubled quote is looked for first, or its first half would close the field:
                // "say ""hi""" reads as say "hi". The i + 1 test covers a quote that ends the
                // line.
                if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                    field += '"';
                    ++i;
                } else if (c == '"') {
                    quoted = false;
                } else {
                    if (c == '\r') refuse("a line end inside a field, which the data file cannot hold");
                    field += c;
                }
                continue;
            }
            // A quote opens a quoted field only while the field is empty; in 5"x it is an ordinary
            // character. Outside quotes a carriage return is dropped below, which takes care of CR
            // LF line ends.
            if (c == '"' && field.empty()) {
                quoted = true;
            } else if (c == ',') {
                row.push_back(std::move(field));
                field.clear();
            } else if (c != '\r') {
                field += c;
            }
        }
        if (quoted)
            refuse(files.at_end(csv) ? "a quoted field that does not end"
                                     : "a line end inside a field, which the data file cannot hold");
        // The last field has no comma after it, so it is added here; a,b, thus gives three fields,
        // the third empty.
        row.push_back(std::move(field));
        // A line holding just "" looks the same and is skipped too.
        if (row.size() == 1 && row[0].empty()) continue;  // an empty line
        ++row_number;
        if (row_number == 1) {
            names = row;
            if (names.size() > 16) throw UsageError(name + ": more than 16 fields");
            continue;
        }
        if (row.size() != names.size())
            throw UsageError(name + ": row " + std::to_string(row_number) + " has " + std::to_string(row.size()) +
                             " fields, the header " + std::to_string(names.size()));
        // Ann and NY give id,Ann,NY, and a line end: a leading id and a comma after the last
        // field. This form has no quoting, so a field with a comma would read as two.
        std::string record = "id,";
        for (const auto& f : row) {
            if (f.find(',') != std::string::npos)
                throw UsageError(name + ": row " + std::to_string(row_number) + ": the field '" + f +
                                 "' holds a comma, which the data file cannot hold");
            record += f + ",";
        }
        write(record + "\r\n");
    }
    if (names.empty()) throw UsageError(name + ": no header row naming the fields");
    return names;
}

// The options are bound to o by reference, so o must outlive the parsing, and the pointers
// returned belong to app. Commands share fields such as files and out, so o holds the options of
// one command at a time.
std::vector<std::pair<std::string, CLI::App*>> add_job_commands(CLI::App& app, JobOptions& o) {
    std::vector<std::pair<std::string, CLI::App*>> added;
    const auto add = [&](const char* name, const char* what) {
        CLI::App* c = app.add_subcommand(name, what);
        added.emplace_back(name, c);
        return c;
    };
    // left and length stay unset unless given, which is how format_job tells a margin to change
    // from one to keep. The formatter options below go to fields of their own, which have
    // defaults.
    const auto margins = [&](CLI::App* c) {
        c->add_option("--left", o.left, "left margin of the lines")->check(CLI::Range(1, 55));
        c->add_option("--length", o.length, "line length")->check(CLI::Range(10, 255));
    };
    const auto formatter = [&](CLI::App* c) {
        c->add_option("--left", o.index_left, "left margin of the lines (default 10)")->check(CLI::Range(1, 55));
        c->add_option("--length", o.index_length, "line length (default 60)")->check(CLI::Range(10, 255));
        c->add_flag("--proportional", o.proportional, "true proportional spacing of the leaders");
        c->add_option("--leader", o.leader, "what leads from an entry to its pages: dots (default), lines or spaces")
            ->check(CLI::IsMember({"dots", "lines", "spaces"}));
    };
    const auto printout = [&](CLI::App* c) {
        c->add_option("--printer", o.printer, "printer target: a file, |command, or a device (default: TORVALE_PRINTER, else PRINTER.OUT)");
        c->add_option("--pdf", o.pdf, "draw the printout as a PDF (- for standard output)");
        c->add_option("--text-preview", o.text_preview, "draw the printout as a UTF-8 text preview (- for standard output)");
    };

    CLI::App* merge = add("merge", "mail merge: print the form letter once for every record of the data file");
    merge->add_option("FORM", o.form, "the form letter")->required();
    merge->add_option("DATA", o.data, "the data file: one record a line, fields separated by commas")->required();
    merge->add_option("--names", o.names,
                      "the data file's fields, in order: a,b,c (the letter writes them [a], [b], ...); with --csv the header row's by default");
    merge->add_flag("--csv", o.csv, "DATA is a CSV file (quoted fields allowed) whose first row names the fields");
    // allow_extra_args(false) holds each --var to one value; otherwise it could swallow FORM and
    // DATA when they follow it.
    merge->add_option("--var", o.vars,
                      "the value of one of the letter's own variables: NAME=VALUE; a prompted one ([*NAME]) may be given "
                      "once a letter, in turn (repeatable)")
        ->allow_extra_args(false);
    merge->add_option("--if", o.condition, "the merge conditions, as typed at MAIL MERGE - IF: (e.g. state=NY[@P] PS.TXT)");
    printout(merge);

    CLI::App* index = add("index", "build the finished index of documents from the key list INDEX.QV");
    index->add_option("DOC", o.files, "the documents, in order (as the file list takes them)")->required();
    index->add_option("--keys", o.keys_file, "the key list (default INDEX.QV in the current folder, else the installed one)");
    index->add_option("--out", o.out, "the index, as a document file (- for standard output)")->required();
    formatter(index);
    index->add_flag("--headings", o.headings, "a heading line for every letter of the alphabet");

    CLI::App* toc = add("toc", "build the table of contents of documents from their marked comment lines");
    toc->add_option("DOC", o.files, "the documents, in order (as the file list takes them)")->required();
    toc->add_option("--out", o.out, "the table, as a document file (- for standard output)")->required();
    formatter(toc);

    CLI::App* format = add("format", "change the margins of a document and run the block functions on its lines");
    // files is a list shared with commands that take several documents, so expected(1) is needed
    // to hold it to one.
    format->add_option("DOC", o.files, "the document file")->required()->expected(1);
    margins(format);
    format->add_option("--lines", o.lines, "the lines the block functions work on: A-B or A (default all)");
    format->add_flag("--justify", o.justify, "justify the lines");
    format->add_flag("--remove-spaces", o.remove_spaces, "remove repeated blanks");
    format->add_flag("--indent", o.indent, "indent the first line of each paragraph to the next tab stop and re-wrap");
    format->add_option("--sort", o.sort, "sort the lines: alpha (byte order) or numeric")->check(CLI::IsMember({"alpha", "numeric"}));
    format->add_option("--out", o.out, "the document file written (- for standard output)")->required();

    CLI::App* convert = add("convert", "convert a foreign text file into document parts TEMPA.QV, TEMPB.QV, ...");
    convert->add_option("FILE", o.files, "the file to convert")->required()->expected(1);
    // A folder here: build_job passes it on as drive_c, not as a file to save.
    convert->add_option("--out", o.out, "the folder the parts are written to")->required();

    CLI::App* count = add("count", "count the words of documents (the total is printed)");
    count->add_option("DOC", o.files, "the documents")->required();

    CLI::App* pages = add("pages", "print chosen pages of a document");
    pages->add_option("DOC", o.files, "the document")->required()->expected(1);
    pages->add_option("--pages", o.pages, "the pages: A, A-B, or A- (from page A to the end)")->required();
    printout(pages);
    for (auto& [name, c] : added) c->footer(std::string(exit_status_text));
    return added;
}

// name is a subcommand name from add_job_commands; another one yields a job without steps. The
// printer and preview choices are copied at the end whatever the command, and keep their defaults
// where it has no such options.
Job build_job(const std::string& name, const JobOptions& o, const DriveMap& drives) {
    Job job;
    if (name == "index" || name == "toc") {
        job = index_job(o, name == "toc");
    } else if (name == "format") {
        job = format_job(o, drives);
    } else if (name == "merge") {
        job = merge_job(o, drives);
    } else if (name == "convert") {
        check_file_names(o.files);
        JobStep s;
        s.program = "filewindow";
        s.file_name = "U";
        s.keys = "1" + typed(o.files[0]) + "<Enter>4";
        job.steps = {s};
        job.drive_c = o.out;
    } else if (name == "count") {
        check_file_names(o.files);
        job.steps = {file_list_step("COUNT", file_list_keys(o.files) + "x")};
        job.report = JobReport::WordCount;
    } else if (name == "pages") {
        check_file_names(o.files);
        // MEMO with --pages 3- gives 21MEMO<Enter>3 for the list, 3A<Enter> for the pages, <Enter>
        // to keep the page number, then NA1.
        job.steps = {file_list_step("PAGES", file_list_keys(o.files) + typed(page_choice(o.pages)) + "<Enter>" +
                                                 first_page_keys(o.files) + "NA1")};
    }
    job.printer = o.printer;
    job.pdf = o.pdf;
    job.text_preview = o.text_preview;
    return job;
}

}  // namespace tv
