/*
 * Turns a command line into one batch run, or into a merge of shard manifests. A run finds the
 * sources, keeps its shard's share, drops what an earlier manifest shows as finished, and hands
 * the rest to a worker pool whose callbacks convert each document and record its line. The
 * manifest ties runs together: it is read before any work, rewritten with the lines still wanted,
 * then appended to as documents finish. So the reading has to come before the writer is made.
 * Errors travel as exceptions up to the entry point, which turns them into messages and exit
 * statuses.
 */
#include "batch/batch_command.hpp"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <set>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "batch/convert.hpp"
#include "batch/manifest.hpp"
#include "batch/pool.hpp"
#include "batch/progress.hpp"
#include "batch/sources.hpp"
#include "host/cli_errors.hpp"
#include "host/messages.hpp"
#include "host/print_job.hpp"
#include "host/settings.hpp"
#include "preview/render.hpp"
#include "shared/base/errors.hpp"
#include "shared/base/safe_write.hpp"

namespace tv::batch {
namespace fs = std::filesystem;

namespace {

// A document that fails does not count as a fault of the program: the batch goes on and ends with
// 5, so a caller can tell it from 1, where the run itself broke off.
constexpr int exit_ok = 0, exit_fault = 1, exit_usage = 2, exit_some_failed = 5;

// Filled by the command-line parser and only read after that. An empty string or list means the
// option was not given, and the values set here are the defaults.
struct Options {
    std::vector<std::string> sources;
    std::string out;
    std::set<std::string> formats;  // options of output_formats() asked for
    std::vector<std::string> includes, excludes;
    // 0 stands for "not given" and becomes the number of cores in run_batch; the range check on
    // --jobs keeps a user from passing 0.
    unsigned workers = 0;
    double timeout = 60;
    long memory_mb = 1024;
    std::string shard;
    bool list = false, force = false, quiet = false;
    std::string progress = "auto";
    std::string program = "propprint";
    std::string printer_limit;
    std::string merge_dir;
};

// Modification time in nanoseconds, or nothing for a missing file.
std::optional<long long> mtime_of(const fs::path& p) {
    struct stat st {};
    if (::stat(p.c_str(), &st) != 0) return std::nullopt;
    // Seconds and nanoseconds are joined into one number so that two times compare with a plain <.
    // For example, 2 s and 5 ns give 2000000005.
    return static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
}

// Whether an earlier run's line lets this run skip the document: it says
// done, it made exactly the outputs asked for now, and each is there and
// newer than the document.
bool already_done(const ManifestLine* line, const Source& s, const std::vector<std::string>& outputs, const fs::path& out_dir) {
    // The lists must match in order as well as content. Both runs build theirs by walking
    // output_formats(), so the order of the flags on the command line makes no difference, while
    // adding or dropping a format makes the document be converted again.
    if (!line || line->status != Status::Done || line->outputs != outputs) return false;
    const auto source_time = mtime_of(s.path);
    if (!source_time) return false;
    for (const std::string& o : outputs) {
        const auto t = mtime_of(out_dir / o);
        // An equal time counts as not newer: if both files carry the same stamp, the document may
        // have changed after the output was made, so it is converted again.
        if (!t || *t <= *source_time) return false;
    }
    return true;
}

// With quiet set, nothing is printed unless a document failed; then both the counts and the
// pointer to the manifest appear.
void print_summary(std::ostream& err, std::size_t converted, std::size_t failed, std::size_t skipped, double seconds, long peak_kb,
                   const fs::path& manifest, bool quiet) {
    if (!quiet || failed > 0) {
        err << "torvale batch: " << converted << " converted, " << failed << " failed, " << skipped << " already done";
        // The rate is left out when every document was skipped, as there is nothing to measure.
        // Otherwise failed documents count as work too: 30 converted and 2 failed in 4 s give 8.0
        // documents/s. A peak of 2048 kB is shown as 2.0 MB.
        if (converted + failed > 0) {
            char rate[96];
            std::snprintf(rate, sizeof rate, " in %.2f s (%.1f documents/s, peak worker memory %.1f MB)", seconds,
                          seconds > 0 ? static_cast<double>(converted + failed) / seconds : 0.0, static_cast<double>(peak_kb) / 1024.0);
            err << rate;
        }
        err << "\n";
    }
    if (failed > 0)
        err << "torvale batch: " << failed << (failed == 1 ? " document" : " documents") << " failed; " << manifest.string()
            << " gives each one's reason (the lines with \"status\":\"failed\")\n";
}

// Folds the shard manifests of one folder into its manifest.jsonl, keyed by document, and leaves
// the shard files in place. The status covers the whole merged result, so a failure from an
// earlier merge still gives 5 until a shard's line for that document replaces it.
int merge_manifests(const fs::path& dir) {
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) throw UsageError("--merge-manifests " + dir.string() + ": not a folder");
    std::vector<std::pair<fs::file_time_type, fs::path>> shards;
    for (const auto& e : fs::directory_iterator(dir, ec))
        if (is_shard_manifest_name(e.path().filename().string())) shards.push_back({e.last_write_time(ec), e.path()});
    if (shards.empty()) throw UsageError("--merge-manifests " + dir.string() + ": no shard manifests (manifest-K-of-N.jsonl) in it");
    // Pairs sort by write time first and by path when the times are equal, so the order in which
    // the folder is listed has no influence on which line wins.
    std::sort(shards.begin(), shards.end());
    // The merged manifest first, then the shards' from the oldest: a later
    // line for a document wins.
    std::map<std::string, ManifestLine> merged = read_manifest(dir / "manifest.jsonl");
    for (const auto& [when, file] : shards)
        for (auto& [source, line] : read_manifest(file)) merged[source] = line;
    std::vector<ManifestLine> lines;
    std::size_t failed = 0;
    // The map is walked in key order, so the merged file comes out sorted by document. The
    // comparison adds 1 for a failed line and 0 for any other.
    for (auto& [source, line] : merged) {
        failed += line.status == Status::Failed;
        lines.push_back(line);
    }
    write_manifest(dir / "manifest.jsonl", lines);
    std::cerr << "torvale batch: merged " << shards.size() << (shards.size() == 1 ? " manifest" : " manifests") << " into "
              << (dir / "manifest.jsonl").string() << ": " << lines.size() - failed << " converted, " << failed << " failed\n";
    return failed > 0 ? exit_some_failed : exit_ok;
}

// A folder of our own for the workers' printer captures, removed at the end.
class ScratchFolder {
public:
    // Throws when the folder cannot be made, so an object that exists always has a folder behind
    // it.
    ScratchFolder() {
        std::error_code ec;
        const fs::path tmp = fs::temp_directory_path(ec);
        std::string templ = ((ec ? fs::path("/tmp") : tmp) / "torvale-batch-XXXXXX").string();
        // mkdtemp replaces the X's in the string it is given, so templ holds the real name only
        // after this call and path_ must be set from it afterwards.
        if (!::mkdtemp(templ.data())) throw std::runtime_error(std::string("no scratch folder can be made: ") + std::strerror(errno));
        path_ = templ;
    }
    // Uses the error_code form because an exception leaving a destructor would end the program; a
    // folder that cannot be removed is left behind silently.
    ~ScratchFolder() {
        std::error_code ignore;
        fs::remove_all(path_, ignore);
    }
    // A copy would name the same folder, and the first of the two to be destroyed would remove it
    // under the other.
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// Runs in a fixed order: check the options, choose the documents, stop here for --list, prepare
// the output folder and manifest, then run the pool and report. Nothing is written to the output
// folder before the --list exit.
int run_batch(const Options& o) {
    if (o.sources.empty()) throw UsageError("no SRC given: name the folders or documents to convert");
    Shard shard;
    if (!o.shard.empty()) shard = parse_shard(o.shard);
    std::vector<const OutputFormat*> formats;
    for (const OutputFormat& f : output_formats())
        if (o.formats.count(std::string(f.option))) formats.push_back(&f);
    if (formats.empty() && !o.list) {
        std::string names;
        for (const OutputFormat& f : output_formats()) names += (names.empty() ? "--" : ", --") + std::string(f.option);
        throw UsageError("nothing to write: give one or more of " + names);
    }
    if (o.out.empty() && !o.list) throw UsageError("--out DIR is required: the folder the outputs go to");
    SettingOptions given;
    if (!o.printer_limit.empty()) given.printer_limit = o.printer_limit;
    Settings settings = read_settings(given);
    // The drives stay where they are when each document is printed in its own folder.
    settings.machine.drives.make_absolute();

    Selection selection;
    // --include replaces the default patterns, while --exclude adds to those already there.
    if (!o.includes.empty()) selection.includes = o.includes;
    if (!o.excludes.empty()) selection.excludes.insert(selection.excludes.end(), o.excludes.begin(), o.excludes.end());
    if (!o.out.empty()) selection.skip_folder = o.out;
    std::vector<fs::path> roots(o.sources.begin(), o.sources.end());
    std::vector<std::string> unlisted;
    std::vector<Source> all = find_sources(roots, selection, unlisted);
    for (const std::string& u : unlisted) std::cerr << "torvale batch: warning: cannot list " << u << "\n";
    std::vector<Source> mine;
    // The test reads s.relative before the move empties it; after this loop the entries of all
    // that were taken are no longer usable.
    for (Source& s : all)
        if (in_shard(s.relative, shard)) mine.push_back(std::move(s));

    // What an earlier run left: its lines, and which documents need no work.
    const fs::path out_dir = o.out.empty() ? fs::path{} : fs::path(o.out);
    const fs::path manifest_file = out_dir / manifest_name(shard.index, shard.count);
    std::map<std::string, ManifestLine> before;
    if (!out_dir.empty()) before = read_manifest(manifest_file);
    std::vector<std::size_t> todo;
    std::vector<ManifestLine> kept;
    std::set<std::string> redone;
    for (std::size_t k = 0; k < mine.size(); ++k) {
        std::vector<std::string> outputs;
        for (const OutputFormat* f : formats) outputs.push_back(output_relative(mine[k].relative, *f));
        const auto it = before.find(mine[k].relative);
        // Without an output folder, which only --list allows, there is no earlier run to compare
        // with, so every document is taken.
        if (!o.force && !out_dir.empty() && already_done(it == before.end() ? nullptr : &it->second, mine[k], outputs, out_dir))
            continue;
        todo.push_back(k);
        redone.insert(mine[k].relative);
    }
    if (o.list) {
        for (std::size_t k : todo) std::cout << mine[k].relative << "\n";
        return exit_ok;
    }
    // Lines for documents about to be converted again are dropped, and all others stay, also those
    // of documents this run did not find. If the run is interrupted, a document not reached has no
    // line and so is taken up next time.
    for (auto& [source, line] : before)
        if (!redone.count(source)) kept.push_back(line);

    std::error_code ec;
    fs::create_directories(out_dir, ec);
    if (!fs::is_directory(out_dir, ec)) throw UsageError("--out " + o.out + ": is not a folder that can be made");
    remove_stray_temporaries(manifest_file);  // an earlier run stopped while it rewrote the manifest
    ManifestWriter manifest(manifest_file, kept);

    ConvertOptions co;
    co.formats = formats;
    co.out_dir = fs::absolute(out_dir);
    co.program = o.program;
    co.settings = settings.machine;
    co.printer_limit = settings.printer_limit;
    const ScratchFolder scratch;
    if (std::any_of(formats.begin(), formats.end(), [](const OutputFormat* f) { return f->made_from == MadeFrom::Printout; }))
        warm_up_drawing(o.program);

    // auto draws the redrawn line only when standard error is a terminal, so a log file does not
    // fill with it. quiet is tested last and so overrides plain as well.
    ProgressMode mode = ProgressMode::None;
    if (o.progress == "plain") mode = ProgressMode::Plain;
    else if (o.progress == "auto" && !o.quiet && ::isatty(2)) mode = ProgressMode::Line;
    if (o.quiet) mode = ProgressMode::None;
    Progress progress(std::cerr, mode, todo.size());

    PoolOptions po;
    // hardware_concurrency may return 0 when the number is not known, hence the floor of one
    // worker.
    po.workers = o.workers ? o.workers : std::max(1u, std::thread::hardware_concurrency());
    // Seconds become whole milliseconds; the smallest timeout accepted, 0.01, gives 10 ms and so
    // does not round down to zero.
    po.timeout = std::chrono::milliseconds(static_cast<long>(o.timeout * 1000));
    po.memory_limit = o.memory_mb * 1024 * 1024;
    long peak_kb = 0;
    // The callbacks hold references to locals of this function, so all of these must outlive
    // run_pool.
    PoolCallbacks cb;
    cb.name = [&](std::size_t i) { return mine[todo[i]].relative; };
    cb.work = [&](std::size_t i, unsigned slot) {
        ConvertOptions mine_co = co;
        // Each slot has its own capture file, so documents converted at the same time do not write
        // into one another's.
        mine_co.capture = scratch.path() / ("printer-" + std::to_string(slot) + ".out");
        const Source& s = mine[todo[i]];
        return convert_document(fs::absolute(s.path), s.relative, mine_co);
    };
    cb.done = [&](std::size_t, const ManifestLine& line) {
        // The line goes into the manifest before the progress is counted, so a document shown as
        // finished has already been handed to the record.
        manifest.append(line);
        progress.finished(line);
    };
    cb.worker_ended = [&](long kb) { peak_kb = std::max(peak_kb, kb); };
    cb.stopped = [&](std::size_t i) {
        for (const OutputFormat* f : formats) remove_stray_temporaries(co.out_dir / output_relative(mine[todo[i]].relative, *f));
    };
    cb.tick = [&] { progress.tick(); };
    const auto start = std::chrono::steady_clock::now();
    const PoolEnd end = run_pool(todo.size(), po, cb);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    progress.close();
    // The counts come from progress, which is therefore told of each document even when its mode
    // shows nothing. With 10 done and 3 failed, 7 were converted.
    const std::size_t failed = progress.failed(), converted = progress.done() - failed;
    if (end.interrupted) {
        std::cerr << "torvale batch: interrupted (" << ::strsignal(end.signal) << "): " << progress.done() << " of " << todo.size()
                  << " documents finished; the same command goes on from there\n";
        // Follows the shell's convention: SIGINT, signal 2, gives 130. Returning here also skips
        // the summary, while the scratch folder is still removed by its destructor.
        return 128 + end.signal;
    }
    print_summary(std::cerr, converted, failed, mine.size() - todo.size(), seconds, peak_kb, manifest_file, o.quiet);
    return failed > 0 ? exit_some_failed : exit_ok;
}

}  // namespace

// Declares the options, parses them into Options and runs the job asked for. Exceptions derived
// from std::exception that the job throws end here as a message and a status.
int batch_main(int argc, char** argv) {
    CLI::App app{"torvale batch: converts a tree of documents on every core: each document printed without dialogue and\n"
                 "drawn, or exported, into the outputs asked for, under DIR in the same tree"};
    app.name("torvale batch");
    Options o;
    app.add_option("SRC", o.sources, "folders to walk, or documents");
    app.add_option("--out", o.out, "the output folder: the tree of SRC is mirrored in it, with DIR/manifest.jsonl");
    for (const OutputFormat& f : output_formats()) {
        const std::string option(f.option);
        // option is captured by value because it ends with each turn of the loop, while the
        // callback runs later, during parsing; o lives until the function returns.
        app.add_flag_callback("--" + option, [&o, option] { o.formats.insert(option); },
                              std::string(f.help) + " (NAME" + std::string(f.suffix) + ")");
    }
    // A list option would otherwise take every word after it. With extra arguments off it takes
    // one, so in "--include '*.TXT' docs" the word docs remains a SRC.
    app.add_option("--include", o.includes, "take files matching GLOB (repeatable; case-insensitive; a GLOB with / is matched against the "
                                            "path below SRC); default *.DOC and *.QV")
        ->allow_extra_args(false);
    app.add_option("--exclude", o.excludes, "leave out files matching GLOB (repeatable); HELP.QV, INDEX.QV, TABLE.QV, DRIVER1.QV, "
                                            "DRIVER2.QV and ENV.QV are always left out")
        ->allow_extra_args(false);
    app.add_option("-j,--jobs", o.workers, "documents converted at one time (default: the number of cores)")->check(CLI::Range(1u, 4096u));
    app.add_option("--timeout", o.timeout, "seconds a document may take before it is given up (default 60)")->check(CLI::Range(0.01, 86400.0));
    app.add_option("--memory-limit", o.memory_mb, "megabytes of memory a worker may use (default 1024)")->check(CLI::Range(64L, 1048576L));
    app.add_option("--shard", o.shard, "take shard K of N (K from 0): a fixed share of the documents by a hash of their path");
    app.add_flag("--list", o.list, "print the documents this run would convert, one a line, and stop");
    app.add_flag("--force", o.force, "convert every document again, also those an earlier run finished");
    app.add_flag("-q,--quiet", o.quiet, "no progress and no summary (failures are still counted on standard error)");
    app.add_option("--progress", o.progress, "auto (a line on a terminal, redrawn), plain (one line a document) or none")
        ->check(CLI::IsMember({"auto", "plain", "none"}));
    app.add_option("--program", o.program, "the print formatter (propprint or plainprint; default propprint)")
        ->check(CLI::IsMember({"propprint", "plainprint"}));
    app.add_option("--printer-limit", o.printer_limit, "the most bytes one document's print may send " + printer_limit_default_words());
    app.add_option("--merge-manifests", o.merge_dir, "join the shard manifests (manifest-K-of-N.jsonl) in DIR into DIR/manifest.jsonl");
    app.footer("Each output is named after its document: DIR/a/LETTER.DOC.pdf for SRC/a/LETTER.DOC. A run skips a document whose\n"
               "manifest line says done and whose outputs are newer than it (--force redoes it); an interrupted run leaves no\n"
               "half-written output and the same command goes on from there. With --shard K/N the manifest is\n"
               "DIR/manifest-K-of-N.jsonl; --merge-manifests DIR joins them.\n"
               "Exit status: 0 every document converted; 5 some failed (DIR/manifest.jsonl says why); 2 bad usage;\n"
               "1 internal fault; 128 + the signal when interrupted.");
    // A status comes back when parsing has already settled the outcome, and it is returned before
    // any work starts.
    if (const auto status = parse_command_line(app, argc, argv, "torvale batch")) return *status;
    try {
        // Merging takes precedence: when it is asked for, the sources and the conversion options
        // are not looked at.
        if (!o.merge_dir.empty()) return merge_manifests(o.merge_dir);
        return run_batch(o);
    } catch (const UserError& e) {  // bad usage, bad sources, a bad setting
        std::cerr << "torvale batch: " << e.what() << "\n";
        return e.status;
    } catch (const RunError& e) {  // the output folder or the manifest cannot be written
        std::cerr << "torvale batch: " << e.detail << ": " << (e.reason.empty() ? "error " + std::to_string(e.number) : e.reason) << "\n";
        return exit_usage;
    } catch (const std::exception& e) {
        std::cerr << "torvale batch: " << e.what() << "\n";
        return exit_fault;
    }
}

}  // namespace tv::batch
