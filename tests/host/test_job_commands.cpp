// The job commands against the dialogue runs they replace: each job, run in
// one copy of the sample files, leaves the same documents, printer bytes and
// files as the key-script run of the same programs in another copy.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "support/run_names.hpp"

namespace tv {
namespace {

namespace fs = std::filesystem;

// The sample files, as the build makes them, in a scratch folder.
void copy_examples(const ScratchDir& dir) {
    // Only regular files with a dot in their name are taken, which leaves out folders and names
    // without an extension. cmake_install.cmake passes both tests, so it has to be left out by
    // name.
    for (const auto& e : fs::directory_iterator(testing::examples_dir())) {
        const std::string name = e.path().filename().string();
        if (e.is_regular_file() && name.find('.') != std::string::npos && name != "cmake_install.cmake")
            fs::copy_file(e.path(), dir / name);
    }
    // The loop above skips folders, so the chapters are copied here. Without the recursive option,
    // fs::copy takes the files directly inside book but no folders below it.
    fs::copy(testing::examples_dir() / "book", dir / "book");
    // The jobs look for the key list as INDEX.QV in the working folder unless --keys names
    // another. copy_file throws if the target exists, so the examples must not have an INDEX.QV of
    // their own beside book.
    fs::copy_file(dir / "book/INDEX.QV", dir / "INDEX.QV");
}

// The dialogue runs share one folder and hand work on through files such as B.BLK, so their order
// matters. The last member has a default, so most cases can leave it out.
struct JobCase {
    const char* what;
    std::vector<Args> dialogue;       // torvale runs, in order
    Args job;                         // the job command
    std::vector<std::string> files;   // files both must leave, byte for byte the same
    std::vector<std::string> not_for_job = {};  // files taken away before the job runs
};

// The answers must stand in the order the programs ask: the condition, the city, the sender, and
// then three different answers for [when]. The job in the first case gives those three as three
// --var when= options, in the same order.
const std::string merge_keys =
    "state=NY[@P] PS.TXT<Enter>Boston<Enter>Ann Lee<Enter>NA<idle:999>xtoday<Enter><idle:20>xtomorrow<Enter><idle:20>xon Monday<Enter>";
// A dialogue run has to put the field names into the block one by one, in brackets. The job takes
// the same four as title,last,state,item and refuses a name typed with brackets.
const Args merge_names = {"--set", "merge_names[0]=[title]", "--set", "merge_names[1]=[last]",
                          "--set", "merge_names[2]=[state]", "--set", "merge_names[3]=[item]"};
// Enters both chapters in the file list. The index, contents and count runs add their own keys
// after the final 3, so a change here reaches all of them.
const std::string list_two = "21book/CHAPTER1.DOC<Enter>1book/CHAPTER2.DOC<Enter>3";
// The three <Del> come before the 40 so that the digits of the old length do not stay in the
// field. The row of <Enter> keys then passes over the other settings unchanged.
const std::string settings_length_40 =
    "<Enter><Enter><Del><Del><Del>40<Enter><Enter><Enter><Enter><Enter><Enter><Enter><Enter><Enter><Enter><Enter><Enter>NNNN1";

const std::vector<JobCase> job_cases = {
    {"mail merge with a condition, constants and a prompted variable",
     {with({"run", "propprint", "--doc", "FORM.DOC", "--request", "3", "--open", "1=MERGE.TXT", "--printer", "OUT.PRN", "--keys", merge_keys},
           merge_names)},
     {"merge", "FORM.DOC", "MERGE.TXT", "--names", "title,last,state,item", "--if", "state=NY[@P] PS.TXT", "--var", "city=Boston",
      "--var", "sender=Ann Lee", "--var", "when=today", "--var", "when=tomorrow", "--var", "when=on Monday", "--printer", "OUT.PRN"},
     {"OUT.PRN"}},
    {"index of two chapters, alphabet headings",
     {{"run", "propprint", "--request", "0", "--file-name", "INDEX", "--block", "B.BLK", "--keys", list_two + "11<Enter>1"},
      {"run", "calcindex", "--block", "B.BLK", "--request", "8", "--keys", "YNNY<Del><Del>10<Enter><Del><Del><Del>60<Enter>N1Y", "--save",
       "OUT.DOC"}},
     {"index", "book/CHAPTER1.DOC", "book/CHAPTER2.DOC", "--headings", "--out", "OUT.DOC"},
     {"OUT.DOC"}},
    {"index with a key list of another name, proportional, lines as leader",
     {{"run", "propprint", "--request", "0", "--file-name", "INDEX", "--block", "B.BLK", "--keys",
       "21book/CHAPTER1.DOC<Enter>3<Enter>1"},
      {"run", "calcindex", "--block", "B.BLK", "--request", "8", "--keys", "YNYY<Del><Del>5<Enter><Del><Del><Del>40<Enter>N2N", "--save",
       "OUT.DOC"}},
     {"index", "book/CHAPTER1.DOC", "--keys", "book/INDEX.QV", "--proportional", "--leader", "lines", "--left", "5", "--length", "40",
      "--out", "OUT.DOC"},
     {"OUT.DOC"},
     {"INDEX.QV"}},
    {"table of contents",
     {{"run", "propprint", "--request", "0", "--file-name", "TABLE", "--block", "B.BLK", "--keys", list_two + "11<Enter>1"},
      {"run", "calcindex", "--block", "B.BLK", "--request", "8", "--keys", "YNY<Del><Del>10<Enter><Del><Del><Del>60<Enter>N1", "--save",
       "OUT.DOC"}},
     {"toc", "book/CHAPTER1.DOC", "book/CHAPTER2.DOC", "--out", "OUT.DOC"},
     {"OUT.DOC", "TABLE.QV"}},
    {"new line length: the settings screen re-wraps",
     {{"run", "docformat", "--doc", "MARGINS.DOC", "--request", "22", "--save", "OUT.DOC", "--keys", settings_length_40}},
     {"format", "MARGINS.DOC", "--length", "40", "--out", "OUT.DOC"},
     {"OUT.DOC"}},
    {"sort and justify a line range",
     {{"run", "docformat", "--doc", "SAMPLE.DOC", "--function", "19", "--set", "block_first=2", "--set", "block_last=6", "--keys", "Y",
       "--block", "B.BLK"},
      {"run", "docformat", "--function", "5", "--set", "range_line=1", "--set", "range_end=6", "--block", "B.BLK", "--save", "OUT.DOC"}},
     {"format", "SAMPLE.DOC", "--lines", "2-6", "--sort", "alpha", "--justify", "--out", "OUT.DOC"},
     {"OUT.DOC"}},
    {"convert into parts",
     {{"run", "filewindow", "--file-name", "U", "--keys", "1MERGE.TXT<Enter>4"}},
     {"convert", "MERGE.TXT", "--out", "."},
     {"TEMPA.QV"}},
    {"chosen pages of the letter",
     {{"run", "propprint", "--request", "0", "--file-name", "PAGES", "--printer", "OUT.PRN", "--keys", "21LETTER.DOC<Enter>32<Enter><Enter>NA1"}},
     {"pages", "LETTER.DOC", "--pages", "2", "--printer", "OUT.PRN"},
     {"OUT.PRN"}},
    {"the letter from its second page to the end",
     {{"run", "propprint", "--request", "0", "--file-name", "PAGES", "--printer", "OUT.PRN", "--keys", "21LETTER.DOC<Enter>32A<Enter><Enter>NA1"}},
     {"pages", "LETTER.DOC", "--pages", "2-", "--printer", "OUT.PRN"},
     {"OUT.PRN"}},
};

// Each case gets two fresh folders, so nothing left by one case or by the dialogue can help the
// job. Only the listed files are compared; a block file such as B.BLK belongs to the dialogue
// alone. A failed ASSERT ends the whole test, so later cases do not run.
TEST(JobCommands, GiveWhatTheDialogueRunGives) {
    for (const JobCase& c : job_cases) {
        SCOPED_TRACE(c.what);
        ScratchDir by_keys, by_job;
        copy_examples(by_keys);
        copy_examples(by_job);
        for (const Args& run : c.dialogue) {
            const TorvaleRun r = run_torvale(by_keys, run);
            ASSERT_EQ(r.status, 0) << r.err << r.row(25);
        }
        // The index case with --keys book/INDEX.QV loses the INDEX.QV of the working folder here.
        // As that is a copy of the same list, a job that ignored --keys would otherwise give the
        // same result and pass.
        for (const auto& f : c.not_for_job) fs::remove(by_job / f);
        const TorvaleRun j = run_torvale(by_job, c.job);
        ASSERT_EQ(j.status, 0) << j.err;
        for (const auto& f : c.files) {
            ASSERT_TRUE(fs::exists(by_keys / f)) << f;
            const std::string expected = by_keys.read(f);
            // Two empty files would compare as equal, so the dialogue run must have produced
            // something.
            EXPECT_FALSE(expected.empty()) << f;
            EXPECT_EQ(by_job.read(f), expected) << f;
        }
    }
}

TEST(JobCommands, CountPrintsTheTotalTheCountShows) {
    ScratchDir by_keys, by_job;
    copy_examples(by_keys);
    copy_examples(by_job);
    const TorvaleRun r = run_torvale(by_keys, {"run", "propprint", "--request", "0", "--file-name", "COUNT", "--keys", list_two + "x"});
    ASSERT_EQ(r.status, 0) << r.err;
    const TorvaleRun j = run_torvale(by_job, {"count", "book/CHAPTER1.DOC", "book/CHAPTER2.DOC"});
    ASSERT_EQ(j.status, 0) << j.err;
    // This has to stop the test before the next line, where size() - 1 on an empty string would
    // wrap round to a huge count.
    ASSERT_FALSE(j.out.empty());
    const std::string total = j.out.substr(0, j.out.size() - 1);
    EXPECT_EQ(j.out.back(), '\n');
    // The blank in front keeps the total from matching the tail of a longer number: 1234 is not
    // found in 51234. The dialogue shows its count on row 25 of the screen.
    EXPECT_NE(r.row(25).find(" " + total), std::string::npos) << r.row(25) << " / " << j.out;
    // A zero or very small count, which both ways could share if the chapters were not read, does
    // not pass.
    EXPECT_GT(std::stol(total), 1000);
}

// The printout drawn: the same stream as --printer, drawn by the preview.
TEST(JobCommands, MergeDrawsItsPrintout) {
    ScratchDir dir;
    copy_examples(dir);
    const Args merge = {"merge", "FORM.DOC", "MERGE.TXT", "--names", "title,last,state,item", "--var", "city=Boston", "--var",
                        "sender=Ann Lee", "--var", "when=soon"};
    // Both runs take the same merge arguments and differ only in where the printout goes. M.PRN
    // must be written first, since the preview further down reads it.
    const TorvaleRun printed = run_torvale(dir, with(merge, {"--printer", "M.PRN"}));
    ASSERT_EQ(printed.status, 0) << printed.err;
    const TorvaleRun drawn = run_torvale(dir, with(merge, {"--text-preview", "-"}));
    ASSERT_EQ(drawn.status, 0) << drawn.err;
    const TorvaleRun preview = run_torvale(dir, {"preview", "M.PRN", "--text", "-"});
    ASSERT_EQ(preview.status, 0) << preview.err;
    EXPECT_EQ(drawn.out, preview.out);
    // Two drawings that are equally empty would pass the comparison above, so one greeting filled
    // in from the records is looked for.
    EXPECT_NE(drawn.out.find("Dear Mrs BELL,"), std::string::npos) << drawn.out;
}

// A quoted CSV with a header row merges as the comma file with the same records.
TEST(JobCommands, MergeTakesACsvWithAHeaderRow) {
    ScratchDir dir;
    copy_examples(dir);
    std::string csv = "title,last,state,item\r\n";
    std::istringstream records(dir.read("MERGE.TXT"));
    for (std::string line; std::getline(records, line);) {
        // getline splits at the line feed only, so the carriage return of a CR LF line end is
        // still there and would end up inside the last quoted field.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        std::string row;
        std::istringstream fields(line.substr(line.find(',') + 1));
        // Testing for an empty row tells the first field from the others. This holds even when the
        // first field is empty, because its two quotes are already in the row by the next turn.
        for (std::string f; std::getline(fields, f, ',');) row += (row.empty() ? "\"" : ",\"") + f + "\"";
        csv += row + "\r\n";
    }
    dir.write("DATA.CSV", csv);
    const Args vars = {"--var", "city=Boston", "--var", "sender=Ann Lee", "--var", "when=soon"};
    const TorvaleRun comma = run_torvale(dir, with({"merge", "FORM.DOC", "MERGE.TXT", "--names", "title,last,state,item", "--printer", "A.PRN"}, vars));
    ASSERT_EQ(comma.status, 0) << comma.err;
    const TorvaleRun quoted = run_torvale(dir, with({"merge", "FORM.DOC", "DATA.CSV", "--csv", "--printer", "B.PRN"}, vars));
    // No --names here: with --csv the field names come from the header row.
    ASSERT_EQ(quoted.status, 0) << quoted.err;
    EXPECT_EQ(dir.read("B.PRN"), dir.read("A.PRN"));
    EXPECT_FALSE(dir.read("A.PRN").empty());

    // Rows are counted with the header as row 1, so the first record is row 2. A comma or a line
    // end inside a field is refused even when the field is properly quoted.
    const struct {
        const char* csv;
        const char* says;
    } bad[] = {
        {"a,b\r\n\"x,y\",z\r\n", "BAD.CSV: row 2: the field 'x,y' holds a comma"},
        {"a,b\r\nx\r\n", "BAD.CSV: row 2 has 1 fields, the header 2"},
        {"a,b\r\n\"x\ny\",z\r\n", "a line end inside a field"},
        {"", "BAD.CSV: no header row naming the fields"},
    };
    for (const auto& b : bad) {
        dir.write("BAD.CSV", b.csv);
        // The variables are given although the data is bad, so that the run cannot be refused for
        // an unanswered [city] instead.
        const TorvaleRun r = run_torvale(dir, with({"merge", "FORM.DOC", "BAD.CSV", "--csv"}, vars));
        EXPECT_EQ(r.status, 2) << b.says;
        EXPECT_NE(r.err.find(b.says), std::string::npos) << r.err;
    }
}

// A program's failure ends the job with its line and status 5, as for torvale run.
TEST(JobCommands, AFailureOfTheProgramsIsStatusFive) {
    ScratchDir dir;
    copy_examples(dir);
    // Without --keys the job needs INDEX.QV here. Its absence comes to light only when TORVALEI
    // opens it, which is why the status is 5 and not the 2 of a command refused beforehand.
    fs::remove(dir / "INDEX.QV");
    const TorvaleRun r = run_torvale(dir, {"index", "book/CHAPTER1.DOC", "--out", "X.DOC"});
    EXPECT_EQ(r.status, 5);
    EXPECT_NE(r.err.find("torvale: TORVALEI: error 53 FILE NOT FOUND: INDEX.QV: No such file or directory"), std::string::npos) << r.err;
    // A failed job must not leave an output document behind.
    EXPECT_FALSE(fs::exists(dir / "X.DOC"));
}

TEST(JobCommands, RefuseWhatTheyCannotAnswer) {
    struct Case {
        Args args;
        const char* says;
    };
    // Several cases sit just past a limit. 32768 is one above the highest page number, 1000-20000
    // has 10 characters for a field of 9, and the long chapter path has 33 for a list that takes
    // 25. The variables are complete in the --pdf case, so that only the missing folder is left to
    // complain about.
    const std::vector<Case> cases = {
        {{"merge", "FORM.DOC", "MERGE.TXT", "--names", "title,last,state,item"}, "FORM.DOC asks for [city]: give it with --var city=VALUE"},
        {{"merge", "FORM.DOC", "MERGE.TXT", "--names", "a,[b]"}, "--names a,[b]: '[b]' is not a field name"},
        {{"format", "SAMPLE.DOC", "--out", "X.DOC"}, "format: nothing to do"},
        {{"count", "book/../book/../book/CHAPTER1.DOC"}, "book/../book/../book/CHAPTER1.DOC: longer than the 25 characters the file list takes"},
        {{"format", "SAMPLE.DOC", "--lines", "5-2", "--justify", "--out", "X.DOC"}, "--lines 5-2: expected A-B or A"},
        {{"pages", "LETTER.DOC", "--pages", "abc"}, "--pages abc: expected A, A-B or A- (from page A to the end)"},
        {{"pages", "LETTER.DOC", "--pages", "0"}, "--pages 0: expected A, A-B or A-"},
        {{"pages", "LETTER.DOC", "--pages", "5-2"}, "--pages 5-2: expected A, A-B or A-"},
        {{"pages", "LETTER.DOC", "--pages", "2-5A"}, "--pages 2-5A: expected A, A-B or A-"},
        {{"pages", "LETTER.DOC", "--pages", "32768"}, "page numbers from 1 to 32767"},
        {{"pages", "LETTER.DOC", "--pages", "1000-20000"}, "--pages 1000-20000: longer than the 9 characters the page field takes"},
        {{"index", "SAMPLE.DOC", "--out", "nofolder/X.DOC"}, "--out nofolder/X.DOC: cannot be written: folder nofolder does not exist"},
        {{"merge", "FORM.DOC", "MERGE.TXT", "--names", "title,last,state,item", "--var", "city=x", "--var", "sender=y", "--var", "when=z", "--pdf", "no/x.pdf"},
         "--pdf no/x.pdf: cannot be written: folder no does not exist"},
    };
    ScratchDir dir;
    copy_examples(dir);
    for (const Case& c : cases) {
        const TorvaleRun r = run_torvale(dir, c.args);
        EXPECT_EQ(r.status, 2) << c.says;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    }
}

}  // namespace
}  // namespace tv
