// Tools that fail, started from `torvale edit --keys ...`: every kind of
// printer fault, a printer that cannot be opened, files that are missing,
// a fault in the middle of a mail merge, a block function that fails after
// it has changed lines. Each comes back to the editor with
// the document as it was before the tool ran, the saved file untouched, and
// row 25 saying what failed.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/run_names.hpp"

namespace tv {
namespace {

TEST(EditToolFailure, TheDocumentComesBackAsItWasWithTheReasonOnRow25) {
    // The saved document is a merge form (the merge reads it from disk); a
    // second line is typed in the editor only, so that "as it was" is the
    // unsaved text. The merge needs the form saved first: F10 before it.
    const std::string form = "Dear [name],\x14\r\n";
    const std::string footnote_form = "/FOOTNOTE [MISSING.DOC]\x14\r\n";
    struct Case {
        const char* what;
        std::string form, keys;
        std::vector<std::string> options;
        const char* row25;
    };
    // After a failure that goes through the error screen, one key for it.
    const Case cases[] = {
        {"out of paper", form, "<F9>p<Enter>", {"--printer-fault", "paper@5"},
         "PRINT ONCE FAILED: ERROR 27 OUT OF PAPER - THE DOCUMENT IS AS BEFORE"},
        // Its words would push the end off the row: the number stands for them.
        {"device timeout", form, "<F9>p<Enter>", {"--printer-fault", "timeout@5"},
         "PRINT ONCE FAILED: ERROR 24 - THE DOCUMENT IS AS BEFORE"},
        {"device fault", form, "<F9>p<Enter>", {"--printer-fault", "fault@5"},
         "PRINT ONCE FAILED: ERROR 25 DEVICE FAULT - THE DOCUMENT IS AS BEFORE"},
        {"printer off line", form, "<F9>p<Enter>", {"--printer-fault", "offline@5"},
         "PRINT ONCE FAILED: ERROR 68 DEVICE UNAVAILABLE - THE DOCUMENT IS AS BEFORE"},
        {"no such printer", form, "<F9>p<Enter>", {"--printer", "/nonexist/x"},
         "PRINT ONCE FAILED: ERROR 68 DEVICE UNAVAILABLE - THE DOCUMENT IS AS BEFORE"},
        {"the copies dialogue, out of paper", form, "<F2>1<Enter><Enter>", {"--printer-fault", "paper@5"},
         "PRINT FAILED: ERROR 27 OUT OF PAPER - THE DOCUMENT IS AS BEFORE"},
        {"a missing footnote file", footnote_form, "<F9>p<Enter>", {}, "PRINT ONCE FAILED: ERROR 53 FILE NOT FOUND - THE DOCUMENT IS AS BEFORE"},
        // The help menu's trap hands back quietly: no error screen, no key for it.
        {"a missing help file", form, "<F9>h", {}, "HELP FAILED: ERROR 53 FILE NOT FOUND - THE DOCUMENT IS AS BEFORE"},
        // Out of paper in the second letter: the merge has put the first
        // record's fields into the block by then.
        {"a merge that runs out of paper", form, "<F10><F9>mDATA.TXT<Enter>name<Enter><Enter>NA<idle:300><Enter>",
         {"--printer-fault", "paper@540"}, "MERGE FAILED: ERROR 27 OUT OF PAPER - THE DOCUMENT IS AS BEFORE"},
    };
    const std::string typed = "P.S. typed";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir dir;
        dir.write("FORM.DOC", c.form);
        dir.write("DATA.TXT", ",Alice,\r\n,Bob,\r\n");
        std::vector<std::string> args = {"edit", "FORM.DOC", "--keys", "<End><Enter>" + typed + c.keys, "--get", "doc_name",
                                         "--get", "last_line", "--get", "doc_lines[1]", "--get", "doc_lines[2]"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const auto r = run_torvale(dir, args);
        EXPECT_EQ(r.status, 3) << r.err;  // back in the editor, waiting for a key
        EXPECT_TRUE(has(r.row(25), c.row25)) << r.row(25);
        EXPECT_EQ(r.get("doc_name"), "FORM.DOC");
        EXPECT_EQ(r.get("last_line"), "2");
        EXPECT_EQ(r.get("doc_lines[1]"), c.form.substr(0, c.form.size() - 3) + "<20>");
        EXPECT_EQ(r.get("doc_lines[2]"), typed + "<20>");
        EXPECT_TRUE(has(r.row(1), c.form.substr(0, 12))) << r.row(1);
        EXPECT_TRUE(has(r.row(2), typed)) << r.row(2);
        const bool saved = c.keys.starts_with("<F10>");
        if (saved) {
            EXPECT_TRUE(has(dir.read("FORM.DOC"), typed));
            EXPECT_EQ(dir.read("FORM.BAK"), c.form);
        } else {
            EXPECT_EQ(dir.read("FORM.DOC"), c.form);
            EXPECT_FALSE(std::filesystem::exists(dir / "FORM.BAK"));
        }
    }
}

// Column arithmetic writes the products of "*" into the lines before the
// quotients of "/" divide by zero: the editor drops the half-done result.
TEST(EditToolFailure, ABlockFunctionThatFailsHalfwayLeavesNoPartialResult) {
    ScratchDir dir;
    const std::string data = " 6  2  ### 6  0  ###", formula = " *  * ### /  / ###";
    const auto r = run_torvale(dir, {"edit", "T.DOC", "--keys", data + "<Enter><Enter>" + formula + "<F3><Up><Up><F3><F8>a", "--get",
                                     "doc_lines[1]", "--get", "doc_lines[3]", "--get", "last_line"});
    EXPECT_EQ(r.status, 3) << r.err;
    EXPECT_EQ(r.err, "torvale: docformat: error 11: division by zero in column arithmetic\n");
    EXPECT_TRUE(has(r.row(25), "ARITHMETIC FAILED: ERROR 11 - THE DOCUMENT IS AS BEFORE")) << r.row(25);
    EXPECT_EQ(r.get("doc_lines[1]"), data + "<20>");
    EXPECT_EQ(r.get("doc_lines[3]"), formula);
    EXPECT_EQ(r.get("last_line"), "3");
    EXPECT_TRUE(has(r.row(1), data)) << r.row(1);
}

}  // namespace
}  // namespace tv
