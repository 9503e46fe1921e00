// `torvale batch` end to end: a tree with good and bad documents, resume
// after a kill, the shards through GNU parallel, the merged manifest.
#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "batch/manifest.hpp"
#include "support/run_torvale.hpp"

namespace tv::batch {
namespace {

namespace fs = std::filesystem;
using tv::testing::ScratchDir;
using tv::testing::TorvaleRun;

// Reads in binary so that the bytes compare exactly. A file that cannot be opened gives an empty
// string, so a missing output shows up in the caller's check on the contents.
std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Makes the parent folders first. Overwriting matters to the resume test, which copies a good
// document over the empty BAD.DOC; without it the copy would throw.
void copy_example(const ScratchDir& dir, const std::string& from, const std::string& to) {
    fs::create_directories((dir.path() / to).parent_path());
    fs::copy_file(tv::testing::examples_dir() / from, dir.path() / to, fs::copy_options::overwrite_existing);
}

// A tree of good documents: a letter that finds its footnote file beside it
// in a subfolder, a report, a book's chapters.
void good_tree(const ScratchDir& dir) {
    // Eight documents in all, FOOTNOTE.DOC being a source in its own right. The counts of 8 and 9
    // in the tests below rest on this number, so a document added here changes them too.
    copy_example(dir, "LETTER.DOC", "src/letters/LETTER.DOC");
    copy_example(dir, "FOOTNOTE.DOC", "src/letters/FOOTNOTE.DOC");
    copy_example(dir, "REPORT.QV", "src/REPORT.QV");
    copy_example(dir, "SAMPLE.DOC", "src/sample.doc");
    copy_example(dir, "book/CHAPTER1.DOC", "src/book/CHAPTER1.DOC");
    copy_example(dir, "book/CHAPTER2.DOC", "src/book/CHAPTER2.DOC");
    copy_example(dir, "PART1.DOC", "src/linked/PART1.DOC");
    copy_example(dir, "PART2.DOC", "src/linked/PART2.DOC");
}

// Keyed by source with the last line winning, so a document that was redone appears once, with its
// latest result.
std::map<std::string, ManifestLine> manifest_of(const fs::path& dir) { return read_manifest(dir / "manifest.jsonl"); }

// The arguments name their folders relative to the scratch folder, as in "src" and "out".
TorvaleRun batch(const ScratchDir& dir, const std::vector<std::string>& args) {
    std::vector<std::string> a{"batch"};
    a.insert(a.end(), args.begin(), args.end());
    return tv::testing::run_torvale(dir, a);
}

// A document far longer than the others: its print passes a low printer limit.
std::string long_document() {
    // About 73 bytes a line, so 1000 lines come to some 73,000 bytes, well past the printer limit
    // of 30000 that the test sets.
    std::string doc;
    for (int k = 0; k < 1000; ++k) doc += "A line of the long report that fills one page after another, number " + std::to_string(k) + "\r\n";
    return doc;
}

TEST(BatchRun, BadInputGetsItsLineWithTheReasonAndTheGoodDocumentsAreConverted) {
    ScratchDir dir;
    good_tree(dir);
    const fs::path bad = dir.path() / "src" / "bad";
    fs::create_directories(bad);
    dir.write("src/bad/EMPTY.DOC", "");
    const char junk[] = "\x00\x01\x02\x7f\x10\x11\x90\x00binary\x00\x00\x1b\x1c";
    // The length is given because the data starts with a zero byte, at which a plain C string
    // would end; the 1 taken off drops the literal's closing zero.
    dir.write("src/bad/JUNK.DOC", std::string(junk, sizeof junk - 1) + std::string(4000, '\x02'));
    // The first line has its four characters 254, the second only two, and that one makes the
    // document corrupt. The literals are split after each \xfe because a hex escape would
    // otherwise swallow the digits that follow.
    dir.write("src/bad/CORRUPT.DOC", "Hello\xfe" "10\xfe" "60\xfe" "0\xfe\r\nline two\xfe" "10\xfe" "6\r\n");
    dir.write("src/bad/LONG.DOC", long_document());
    {
        std::ofstream big(bad / "HUGE.DOC", std::ios::binary);
        // Seeking to one byte short of 2 GiB and writing a single byte makes a file of exactly 2
        // GiB. The skipped part reads as zeros, and takes no disk space where the file system
        // supports holes.
        big.seekp(2L * 1024 * 1024 * 1024 - 1);
        big.put('\n');
    }
    // Each link names the other, so neither ever resolves to a file and the system gives up with
    // its error about too many levels.
    fs::create_symlink("LOOP2.DOC", bad / "LOOP1.DOC");
    fs::create_symlink("LOOP1.DOC", bad / "LOOP2.DOC");
    // Opening a pipe for reading normally waits for a writer. The row for this file expects the
    // reason "a named pipe", not a timeout, so the file's type has to be noticed beforehand.
    ASSERT_EQ(::mkfifo((bad / "PIPE.DOC").c_str(), 0644), 0);
    // A document whose footnote file is a pipe nobody writes: its print never
    // ends, and only the time limit stops it.
    dir.write("src/bad/STUCK.DOC", "/FOOTNOTE [NOTES.QV]\xfe" "10\xfe" "60\xfe" "0\xfe\r\nText<21>1 here.\xfe" "10\xfe" "60\xfe" "0\xfe\r\n");
    // The pipe also lies in the walked tree under a name the walk takes, so it gets a row of its
    // own besides blocking STUCK.DOC.
    ASSERT_EQ(::mkfifo((bad / "NOTES.QV").c_str(), 0644), 0);
    dir.write("src/bad/UNREADABLE.DOC", "secret\r\n");
    ::chmod((bad / "UNREADABLE.DOC").c_str(), 0);

    // The two limits each serve a row: 2 seconds ends STUCK.DOC, and the printer limit ends
    // LONG.DOC with error 27.
    std::vector<std::string> cmd = {tv::testing::torvale_binary(), "batch", "src", "--out", "out", "--pdf", "--text-preview", "--text",
                                    "--timeout", "2", "--printer-limit", "30000", "-j", "4"};
    // Root reads any file: the batch then runs as nobody, for whom the file is unreadable.
    const bool as_root = ::geteuid() == 0;
    bool unreadable_row = true;
    if (as_root) {
        if (::access("/usr/bin/setpriv", X_OK) == 0) {
            // Put in front of the program's path, so setpriv starts the batch with the user and
            // group changed.
            cmd.insert(cmd.begin(), {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
            // The other user must be able to walk the tree and create the output folder. Only
            // folders are opened up, so UNREADABLE.DOC keeps its mode of 0. The entry's own status
            // is asked for because following LOOP1.DOC or LOOP2.DOC would throw.
            for (const auto& e : fs::recursive_directory_iterator(dir.path()))
                if (fs::is_directory(e.symlink_status())) fs::permissions(e.path(), fs::perms::all);
            // The iterator visits what is inside the scratch folder but not the folder itself.
            fs::permissions(dir.path(), fs::perms::all);
        } else {
            unreadable_row = false;
            // Root could read the file, so it would count as a good document and upset the number
            // of manifest lines checked below.
            fs::remove(bad / "UNREADABLE.DOC");
            std::cerr << "[ note ] no setpriv to run as another user: the unreadable-file row is left out\n";
        }
    }
    const TorvaleRun r = tv::testing::run_command(dir, cmd);
    // Status 5 means that the batch ran to its end but some documents failed; bad usage gives 2
    // instead.
    EXPECT_EQ(r.status, 5) << r.err;
    EXPECT_NE(r.err.find("failed; out/manifest.jsonl gives each one's reason"), std::string::npos) << r.err;

    const auto m = manifest_of(dir.path() / "out");
    struct Row {
        const char* source;
        int error;  // -1: any
        const char* reason;
    };
    // The reason is searched for as a part of the message. An error of 0 is compared like any
    // other number: such a document failed without a numbered error.
    std::vector<Row> rows = {
        {"bad/EMPTY.DOC", 0, "it is empty"},
        {"bad/JUNK.DOC", 0, "binary data"},
        {"bad/HUGE.DOC", 0, "binary data"},
        {"bad/CORRUPT.DOC", 5, "fewer than four characters 254"},
        {"bad/LONG.DOC", 27, "(error 27)"},
        {"bad/LOOP1.DOC", -1, "Too many levels of symbolic links"},
        {"bad/LOOP2.DOC", -1, "Too many levels of symbolic links"},
        {"bad/PIPE.DOC", 64, "a named pipe"},
        {"bad/NOTES.QV", 64, "a named pipe"},
        {"bad/STUCK.DOC", 0, "timed out"},
    };
    if (unreadable_row) rows.push_back({"bad/UNREADABLE.DOC", 70, "Permission denied"});
    for (const Row& row : rows) {
        const auto it = m.find(row.source);
        ASSERT_NE(it, m.end()) << row.source << " has no line";
        EXPECT_EQ(it->second.status, Status::Failed) << row.source;
        if (row.error >= 0) {
            EXPECT_EQ(it->second.error, row.error) << row.source << ": " << it->second.message;
        }
        EXPECT_NE(it->second.message.find(row.reason), std::string::npos) << row.source << ": " << it->second.message;
    }
    const std::vector<std::string> good = {"REPORT.QV", "book/CHAPTER1.DOC", "book/CHAPTER2.DOC", "letters/FOOTNOTE.DOC",
                                           "letters/LETTER.DOC", "linked/PART1.DOC", "linked/PART2.DOC", "sample.doc"};
    // Every row and every good document is looked up by name, so equal totals leave no room for an
    // extra line.
    EXPECT_EQ(m.size(), rows.size() + good.size()) << "every source once, nothing else";
    for (const std::string& g : good) {
        const auto it = m.find(g);
        ASSERT_NE(it, m.end()) << g;
        EXPECT_EQ(it->second.status, Status::Done) << g << ": " << it->second.message;
        EXPECT_GE(it->second.sheets, 1);
        EXPECT_EQ(it->second.outputs, (std::vector<std::string>{g + ".pdf", g + ".preview.txt", g + ".txt"}));
        // The manifest gives one size for a document, the sum over all of its output files.
        long bytes = 0;
        for (const std::string& o : it->second.outputs) bytes += static_cast<long>(fs::file_size(dir.path() / "out" / o));
        EXPECT_EQ(it->second.bytes, bytes) << g;
        EXPECT_EQ(slurp(dir.path() / "out" / (g + ".pdf")).substr(0, 5), "%PDF-");
    }
    // The letter's footnotes were found beside it, in its own folder.
    EXPECT_NE(slurp(dir.path() / "out/letters/LETTER.DOC.preview.txt").find("The second footnote has one line."), std::string::npos);
    // No temporary is left of the document that was stopped.
    for (const auto& e : fs::recursive_directory_iterator(dir.path() / "out"))
        EXPECT_NE(e.path().filename().string()[0], '.') << e.path();
}

TEST(BatchRun, ASecondRunSkipsWhatIsDoneAndRedoesWhatChangedOrFailed) {
    ScratchDir dir;
    good_tree(dir);
    dir.write("src/BAD.DOC", "");
    TorvaleRun r = batch(dir, {"src", "--out", "out", "--text", "--pdf"});
    // The empty BAD.DOC fails and brings the status to 5; the eight good documents are converted
    // all the same.
    ASSERT_EQ(r.status, 5) << r.err;
    const auto first = manifest_of(dir.path() / "out");

    // The letter changes after its outputs were made; the empty file is mended.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // Only the time is touched and the contents stay the same, so it is the later modification
    // time that makes the letter due again.
    fs::last_write_time(dir.path() / "src/letters/LETTER.DOC", fs::file_time_type::clock::now());
    copy_example(dir, "PART3.DOC", "src/BAD.DOC");
    // With --list the batch prints what is due and converts nothing: the run after it still finds
    // the same two documents to do.
    r = batch(dir, {"src", "--out", "out", "--text", "--pdf", "--list"});
    EXPECT_EQ(r.out, "BAD.DOC\nletters/LETTER.DOC\n");
    r = batch(dir, {"src", "--out", "out", "--text", "--pdf"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.find('\r'), std::string::npos) << "no progress line when standard error is not a terminal";
    // Two redone and seven skipped make up the nine documents, the eight good ones and BAD.DOC.
    EXPECT_NE(r.err.find("2 converted, 0 failed, 7 already done"), std::string::npos) << r.err;
    const auto second = manifest_of(dir.path() / "out");
    EXPECT_EQ(second.size(), first.size());
    EXPECT_EQ(second.at("BAD.DOC").status, Status::Done);
    // Counts the raw lines, since read_manifest would fold duplicates together. The letter and
    // BAD.DOC have been through two runs, yet the finished manifest holds one line for each.
    EXPECT_EQ(std::count(std::istreambuf_iterator<char>(*std::make_unique<std::ifstream>(dir.path() / "out/manifest.jsonl")),
                         std::istreambuf_iterator<char>(), '\n'),
              9)
        << "one line a document";

    // Another set of outputs, and --force, redo everything.
    r = batch(dir, {"src", "--out", "out", "--text", "--list"});
    // Asking for text alone makes all nine due although their .txt files exist: the set of outputs
    // must match the one recorded, not just be covered by it.
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 9);
    r = batch(dir, {"src", "--out", "out", "--text", "--pdf", "--force", "--list"});
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 9);
    // Neither listing above has changed the record, so the original set of outputs still counts as
    // done.
    r = batch(dir, {"src", "--out", "out", "--text", "--pdf", "--list"});
    EXPECT_EQ(r.out, "");
    r = batch(dir, {"src", "--out", "out", "--text", "--pdf", "--quiet"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "") << "nothing to say when all is done";
}

TEST(BatchRun, TheExportFormatsAreOutputsLikeTheOthers) {
    ScratchDir dir;
    good_tree(dir);
    const TorvaleRun r = batch(dir, {"src", "--out", "out", "--odt", "--docx", "--html", "--md", "--text"});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto m = manifest_of(dir.path() / "out");
    ASSERT_EQ(m.size(), 8u);
    const auto& letter = m.at("letters/LETTER.DOC");
    // The outputs stand in a fixed order, not that of the command line: --text was given last but
    // its file comes first.
    EXPECT_EQ(letter.outputs, (std::vector<std::string>{"letters/LETTER.DOC.txt", "letters/LETTER.DOC.odt", "letters/LETTER.DOC.docx",
                                                        "letters/LETTER.DOC.html", "letters/LETTER.DOC.md"}));
    // The footnote file is found beside the letter, in its own folder.
    EXPECT_NE(slurp(dir.path() / "out/letters/LETTER.DOC.md").find("[^2]: The second footnote has one line."), std::string::npos);
    // ODT and DOCX files are both ZIP archives, which begin with the letters PK.
    EXPECT_EQ(slurp(dir.path() / "out/letters/LETTER.DOC.odt").substr(0, 2), "PK");
    EXPECT_EQ(slurp(dir.path() / "out/letters/LETTER.DOC.docx").substr(0, 2), "PK");
    EXPECT_NE(slurp(dir.path() / "out/REPORT.QV.html").find("<html"), std::string::npos);
}

TEST(BatchRun, AnOutputFolderInsideTheSourceIsNotWalked) {
    ScratchDir dir;
    good_tree(dir);
    // Including "*" makes every file a candidate, so the outputs of this first run would turn into
    // sources of the second if the walk entered the output folder.
    TorvaleRun r = batch(dir, {"src", "--out", "src/converted", "--text", "--include", "*", "--exclude", "*.jsonl"});
    ASSERT_EQ(r.status, 0) << r.err;
    r = batch(dir, {"src", "--out", "src/converted", "--text", "--include", "*", "--exclude", "*.jsonl", "--list"});
    // An empty list shows both that the documents are done and that none of the new .txt files was
    // taken for a document.
    EXPECT_EQ(r.out, "");
    for (const auto& [source, line] : manifest_of(dir.path() / "src/converted"))
        EXPECT_NE(source.rfind("converted/", 0), 0u) << source;
}

TEST(BatchRun, BadUsageIsStatusTwo) {
    ScratchDir dir;
    good_tree(dir);
    // In the last case the parent of the output folder is a regular file, so no folder can be
    // created under it.
    const std::vector<std::vector<std::string>> cases = {
        {"src", "--out", "out"},                              // no output chosen
        {"src", "--pdf"},                                     // no --out
        {"missing", "--out", "out", "--pdf"},                 // no such source
        {"src", "--out", "out", "--pdf", "--shard", "4/4"},   // shard out of range
        {"src", "--out", "out", "--pdf", "--progress=fancy"}, // unknown progress
        {"--merge-manifests", "src"},                         // no shard manifests there
        {"src", "--out", "src/REPORT.QV/x", "--pdf"},         // an output folder that cannot be made
    };
    for (const auto& c : cases) {
        const TorvaleRun r = batch(dir, c);
        EXPECT_EQ(r.status, 2) << c[0] << " " << c.back() << ": " << r.err;
        EXPECT_FALSE(r.err.empty());
    }
    // Several of the cases name "out" as a good output folder. It must not exist afterwards, which
    // means that the arguments are checked before anything is created.
    EXPECT_FALSE(fs::exists(dir.path() / "out"));
}

// The manifest without its timings, sorted: what two runs must agree on.
std::set<std::string> comparable(const fs::path& out) {
    std::set<std::string> lines;
    // The line is taken by copy so that its time can be cleared. Collecting the lines in a set
    // removes their order, which depends on which worker ended first.
    for (auto [source, line] : manifest_of(out)) {
        line.ms = 0;
        lines.insert(to_json(line));
    }
    return lines;
}

// Every output file's bytes, the PDFs' without their creation date.
std::map<std::string, std::string> outputs_of(const fs::path& out) {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(out)) {
        // The manifest holds timings and is compared through comparable instead.
        if (!e.is_regular_file() || e.path().filename() == "manifest.jsonl") continue;
        std::string bytes = slurp(e.path());
        if (e.path().extension() == ".pdf") {
            const auto at = bytes.find("/CreationDate (D:");
            // Cuts from the key up to and including the closing bracket: with the key at 100 and
            // the bracket at 130, 31 bytes go.
            if (at != std::string::npos) bytes.erase(at, bytes.find(')', at) + 1 - at);
        }
        // Names relative to the output folder let the files of two different folders be matched.
        files[e.path().lexically_relative(out).string()] = bytes;
    }
    return files;
}

TEST(BatchRun, KilledAtTenRandomMomentsAndResumedItEndsAsOneRun) {
    ScratchDir dir;
    // Enough documents that a kill falls in the middle of the work.
    fs::create_directory(dir.path() / "tree");
    // Twelve trees of eight documents, with the empty one added below, give 97. Each tree is moved
    // away whole, so the next good_tree starts from an empty src.
    for (int k = 0; k < 12; ++k) {
        good_tree(dir);
        fs::rename(dir.path() / "src", dir.path() / ("tree/t" + std::to_string(k)));
    }
    // A failed document has to come through the kills too: both the whole run and the resumed one
    // must end with status 5.
    dir.write("tree/EMPTY.DOC", "");
    const std::vector<std::string> outputs = {"--pdf", "--text-preview", "--text", "--png", "-j", "4", "--quiet"};
    TorvaleRun whole = batch(dir, tv::testing::with({"tree", "--out", "one"}, outputs));
    ASSERT_EQ(whole.status, 5) << whole.err;

    // The fixed seed repeats the same waits on every run of the test, though what a kill
    // interrupts still depends on the machine's speed.
    std::mt19937 random(20270102);
    std::uniform_int_distribution<int> moment_ms(0, 400);
    for (int kill = 0; kill < 10; ++kill) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // The child leaves through _exit, so it never returns into the test or runs the test
            // program's exit handlers.
            if (::chdir(dir.path().c_str()) != 0) ::_exit(127);
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, 2);
            std::vector<std::string> a = tv::testing::with({tv::testing::torvale_binary(), "batch", "tree", "--out", "cut"}, outputs);
            std::vector<char*> argv;
            // The pointers refer to the strings in the vector, which must stay unchanged until
            // execv; the list has to end with a null pointer.
            for (auto& s : a) argv.push_back(s.data());
            argv.push_back(nullptr);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        // The batch may already have ended by the time the signal is sent. Its process number is
        // still valid then, because the child is waited for only afterwards. That wait also ends
        // one run before the next starts on the same folder.
        std::this_thread::sleep_for(std::chrono::milliseconds(moment_ms(random)));
        ::kill(pid, kill % 2 ? SIGKILL : SIGTERM);  // a power cut, or a polite stop
        int status = 0;
        ::waitpid(pid, &status, 0);
    }
    // This run is left to finish. It has to pick up whatever the ten stopped runs left in the
    // folder, partial manifest lines included.
    const TorvaleRun last = batch(dir, tv::testing::with({"tree", "--out", "cut"}, outputs));
    EXPECT_EQ(last.status, 5) << last.err;
    EXPECT_EQ(comparable(dir.path() / "cut"), comparable(dir.path() / "one"));
    const auto a = outputs_of(dir.path() / "one"), b = outputs_of(dir.path() / "cut");
    // Looks for files that only the interrupted folder has; the loop after it looks for missing
    // ones and compares the contents.
    for (const auto& [name, bytes] : b) EXPECT_TRUE(a.count(name)) << "only after the kills: " << name;
    for (const auto& [name, bytes] : a) {
        const auto it = b.find(name);
        ASSERT_NE(it, b.end()) << name;
        // A plain truth test keeps a mismatch from printing whole PDF and PNG files into the log.
        EXPECT_TRUE(it->second == bytes) << name << " differs";
    }
    for (const auto& e : fs::recursive_directory_iterator(dir.path() / "cut"))
        EXPECT_NE(e.path().filename().string()[0], '.') << "a temporary is left: " << e.path();
}

TEST(BatchRun, ShardsRunThroughGnuParallelAndTheirManifestsMerge) {
    ScratchDir dir;
    good_tree(dir);
    dir.write("src/EMPTY.DOC", "");
    // --list of every split takes each document once.
    const TorvaleRun all = batch(dir, {"src", "--list"});
    // Listing converts nothing, so the empty document does not bring the status to 5 here.
    ASSERT_EQ(all.status, 0);
    for (int n = 1; n <= 16; ++n) {
        // A multiset keeps duplicates, so a document taken by two shards would appear twice in the
        // joined text and differ from the full list. Its sorted order is the order in which --list
        // prints.
        std::multiset<std::string> taken;
        for (int k = 0; k < n; ++k) {
            // With nine documents and up to 16 shards some shards hold nothing; they simply print
            // no lines.
            const TorvaleRun r = batch(dir, {"src", "--list", "--shard", std::to_string(k) + "/" + std::to_string(n)});
            std::istringstream lines(r.out);
            for (std::string l; std::getline(lines, l);) taken.insert(l);
        }
        std::string joined;
        for (const auto& t : taken) joined += t + "\n";
        EXPECT_EQ(joined, all.out) << "N=" << n;
    }

    // Only the part below needs the tool; the splits above have been checked by this point.
    if (::access("/usr/bin/parallel", X_OK) != 0) GTEST_SKIP() << "GNU parallel is not installed (scripts/setup.sh installs it)";
    // Parallel puts 0, 1 and 2 in place of the braces, so three batches write to the same output
    // folder at once. With --halt never the shard that fails does not stop the others.
    const TorvaleRun p = tv::testing::run_command(
        dir, {"/usr/bin/parallel", "--will-cite", "-S", ":", "--jobs", "3", "--halt", "never",
              tv::testing::torvale_binary() + " batch src --out out --pdf --text --quiet --shard {}/3", ":::", "0", "1", "2"});
    EXPECT_EQ(p.status, 1) << "one shard holds the empty file and ends 5; parallel counts one failed job\n" << p.err;
    const TorvaleRun merged = batch(dir, {"--merge-manifests", "out"});
    // The merged result carries the failure of the empty file over, so merging ends with 5 just as
    // a single run would.
    EXPECT_EQ(merged.status, 5) << merged.err;
    EXPECT_NE(merged.err.find("merged 3 manifests"), std::string::npos) << merged.err;
    const auto m = manifest_of(dir.path() / "out");
    std::string sources;
    for (const auto& [s, line] : m) sources += s + "\n";
    // The manifest's map sorts by source, so its keys can be compared with the list text directly.
    EXPECT_EQ(sources, all.out);
    EXPECT_EQ(m.at("EMPTY.DOC").status, Status::Failed);
    EXPECT_EQ(m.at("REPORT.QV").status, Status::Done);
    EXPECT_TRUE(fs::exists(dir.path() / "out/letters/LETTER.DOC.pdf"));
}

}  // namespace
}  // namespace tv::batch
