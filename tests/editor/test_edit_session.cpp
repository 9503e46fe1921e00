// A day in the editor, driven whole through `torvale edit --keys ...`:
// leaving with Ctrl-C, undo and redo, search and replace compared with sed,
// plain text files, the last printout kept by a cancelled dialogue, the
// state every tool leaves behind, and terminals larger and smaller than 80x25.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <random>

#include "shared/base/text.hpp"
#include "support/run_names.hpp"

namespace tv {
namespace {

namespace fs = std::filesystem;

// A saved document to start from, written by the editor itself.
void make_document(const ScratchDir& dir, const std::string& name, const std::string& keys) {
    const auto r = run_torvale(dir, {"edit", name, "--keys", keys + "<F10><Ctrl-Q>"});
    ASSERT_EQ(r.status, 0) << r.err;
}

TEST(EditSession, CtrlCAsksAsCtrlQDoesAndKeepsTheText) {
    struct Case {
        const char* keys;
        int status;
        const char* saved;  // the file afterwards ("" : not written)
    };
    const Case cases[] = {
        {"kept<Ctrl-C>", 3, ""},                // the question waits
        {"kept<Ctrl-C><Esc>", 3, ""},           // Esc stays: the text is still there
        {"kept<Ctrl-C><Esc> more<Ctrl-C>y", 0, "kept more"},
        {"gone<Ctrl-C>n", 0, ""},
    };
    for (const Case& c : cases) {
        ScratchDir dir;
        const auto r = run_torvale(dir, {"edit", "C.DOC", "--keys", c.keys, "--get", "doc_lines[1]"});
        EXPECT_EQ(r.status, c.status) << c.keys << r.err;
        if (c.status == 3) {
            EXPECT_TRUE(has(r.out, "doc_lines[1]=kept")) << c.keys << r.out;
            EXPECT_TRUE(has(r.row(25), "SAVE THE CHANGES TO C.DOC?") || has(r.row(25), "C.DOC*")) << r.row(25);
        }
        if (*c.saved)
            EXPECT_TRUE(has(dir.read("C.DOC"), c.saved)) << c.keys;
        else
            EXPECT_FALSE(fs::exists(dir / "C.DOC")) << c.keys;
    }
}

// 1000 edits of every kind (typing, Enter, Backspace, Del, Ctrl-Y, Tab,
// overwriting), with cursor moves between them; undoing them all gives the
// saved file byte for byte, and redoing them all gives the edited one.
TEST(EditSession, UndoOfAThousandMixedEditsGivesTheExactOriginalBytes) {
    ScratchDir dir;
    make_document(dir, "U.DOC",
                  "The first paragraph has a few words in it, enough to wrap at sixty columns once or twice."
                  "<Enter>A second one.<Enter><Enter>And a third, the last.");
    const std::string original = dir.read("U.DOC");

    std::mt19937 random(29);
    const std::vector<std::string> edits = {"x", "y z", "<Enter>", "<Backspace>", "<Del>", "<Tab>", "<Ctrl-Y>",
                                            "<Ins>q<Ins>", "Lorem ipsum dolor sit amet "};
    const std::vector<std::string> moves = {"<Up>", "<Down>", "<Left>", "<Right>", "<Home>", "<End>"};
    std::string keys;
    for (int i = 0; i < 1000; ++i) {
        keys += edits[random() % edits.size()];
        if (random() % 2) keys += moves[random() % moves.size()];
    }
    // Each save with the cursor at the end, where the first save had it
    // (the document file records the cursor line).
    const auto edited = run_torvale(dir, {"edit", "U.DOC", "--keys", keys + "<End><End><Alt-D>"});
    ASSERT_TRUE(has(edited.row(25), "SAVED U.DOC")) << edited.row(25);
    const std::string changed = dir.read("U.DOC");
    ASSERT_NE(changed, original);
    ASSERT_TRUE(fs::exists(dir / "U.BAK"));
    fs::copy_file(dir / "U.BAK", dir / "U.DOC", fs::copy_options::overwrite_existing);

    const auto undone =
        run_torvale(dir, {"edit", "U.DOC", "--keys", keys + repeat("<Alt-U>", 6000) + "<End><End><F10>"});
    ASSERT_TRUE(has(undone.row(25), "SAVED U.DOC")) << undone.row(25);
    EXPECT_EQ(dir.read("U.DOC"), original);

    const auto redone = run_torvale(
        dir, {"edit", "U.DOC", "--keys", keys + repeat("<Alt-U>", 6000) + repeat("<Alt-E>", 6000) + "<End><End><F10>"});
    ASSERT_TRUE(has(redone.row(25), "SAVED U.DOC")) << redone.row(25);
    EXPECT_EQ(dir.read("U.DOC"), changed);
}

TEST(EditSession, ATypedEditAfterUndoEndsTheRedoAndUndoMarksTheDocumentSavedAgain) {
    ScratchDir dir;
    make_document(dir, "R.DOC", "abc");
    auto r = run_torvale(dir, {"edit", "R.DOC", "--keys", "<End>d<Alt-U>", "--get", "doc_lines[1]"});
    EXPECT_TRUE(has(r.out, "doc_lines[1]=abc<20>\n") || has(r.out, "doc_lines[1]=abc\n")) << r.out;
    EXPECT_TRUE(r.row(25).find("R.DOC*") == std::string::npos) << "back at the saved text: " << r.row(25);
    r = run_torvale(dir, {"edit", "R.DOC", "--keys", "<End>d<Alt-U>e<Alt-E>", "--get", "doc_lines[1]"});
    EXPECT_TRUE(has(r.row(25), "NOTHING TO REDO")) << r.row(25);
    EXPECT_TRUE(has(r.out, "abce")) << r.out;
}

// A plain text file of 1083 lines (the most the block holds).
std::string big_text() {
    std::string text;
    const char* words[] = {"cat", "Cat", "concat", "dog", "CAT and cat", "category", "", "a cat's catalogue"};
    for (int i = 0; i < 1083; ++i) text += std::to_string(i) + " " + words[i % 8] + " end\n";
    return text;
}

std::string sed(const ScratchDir& dir, const std::string& script, const std::string& file) {
    const std::string cmd = "cd '" + dir.path().string() + "' && sed '" + script + "' " + file;
    std::string out;
    if (std::FILE* p = ::popen(cmd.c_str(), "r")) {
        char buf[4096];
        std::size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        ::pclose(p);
    }
    return out;
}

TEST(EditSession, ReplaceAllOnAFullDocumentGivesWhatSedGives) {
    struct Case {
        const char* keys;
        const char* sed_script;
    };
    const Case cases[] = {
        {"<Alt-R>cat<Enter>mouse<Enter>a", "s/cat/mouse/gI"},
        {"<Alt-R>CAT<Enter><Enter>a", "s/cat//gI"},
        // Within the marked lines 10-20 only.
        {"<Ctrl-W>9 Cat<Enter><F3><Down><Down><Down><Down><Down><Down><Down><Down><Down><Down><F3>"
         "<Alt-R>cat<Enter>X<Enter>a",
         "10,20s/cat/X/gI"},
        // One at a time: Y, N, then all the rest.
        {"<Alt-R>cat<Enter>dog<Enter>yna", "1s/cat/dog/gI;3,$s/cat/dog/gI"},
    };
    for (const Case& c : cases) {
        ScratchDir dir;
        dir.write("big.txt", big_text());
        dir.write("orig.txt", big_text());
        const auto r = run_torvale(dir, {"edit", "big.txt", "--keys", std::string(c.keys) + "<F10><Ctrl-Q>"});
        ASSERT_EQ(r.status, 0) << c.keys << r.err;
        EXPECT_EQ(dir.read("big.txt"), sed(dir, c.sed_script, "orig.txt")) << c.keys;
        EXPECT_EQ(dir.read("big.bak"), big_text()) << "the backup follows the file's case";
    }
}

TEST(EditSession, TheReplaceCountAndTheFoundTextShowOnTheScreen) {
    ScratchDir dir;
    dir.write("s.txt", "one cat, two cats\nno dogs\n");
    auto r = run_torvale(dir, {"edit", "s.txt", "--keys", "<Alt-R>cat<Enter>dog<Enter>y"});
    EXPECT_TRUE(has(r.row(25), "REPLACE THIS ONE? Y=YES N=NO A=ALL Esc=STOP (1 REPLACED)")) << r.row(25);
    // The second "cat" is highlighted (black on brown), the rest of the line is not.
    EXPECT_EQ(r.attr(1, 14), 0x70) << "the cursor at the start of the found text";
    EXPECT_EQ(r.attr(1, 15), 0x60);
    EXPECT_EQ(r.attr(1, 16), 0x60);
    EXPECT_EQ(r.attr(1, 17), 0x02);
    EXPECT_EQ(r.attr(1, 5), 0x02);
    r = run_torvale(dir, {"edit", "s.txt", "--keys", "<Alt-R>cat<Enter>dog<Enter>a"});
    EXPECT_TRUE(has(r.row(25), "2 PLACES REPLACED")) << r.row(25);
    r = run_torvale(dir, {"edit", "s.txt", "--keys", "<Down><Ctrl-W>CAT<Enter>"});
    EXPECT_TRUE(has(r.row(25), "FOUND ON LINE 1 (FROM THE TOP AGAIN)")) << r.row(25);
    r = run_torvale(dir, {"edit", "s.txt", "--keys", "<Ctrl-W>cat<Enter><Alt-W>", "--get", "cursor_column"});
    EXPECT_TRUE(has(r.row(25), "FOUND ON LINE 1")) << r.row(25);
    EXPECT_TRUE(has(r.out, "cursor_column=14")) << r.out;
    r = run_torvale(dir, {"edit", "s.txt", "--keys", "<Ctrl-W>bird<Enter>"});
    EXPECT_TRUE(has(r.row(25), "NOT FOUND: bird")) << r.row(25);
    // Esc in either question cancels, and nothing changes.
    for (const char* keys : {"<Ctrl-W>ca<Esc>", "<Alt-R>cat<Esc>", "<Alt-R>cat<Enter>do<Esc>"}) {
        r = run_torvale(dir, {"edit", "s.txt", "--keys", keys, "--get", "doc_lines[1]"});
        EXPECT_TRUE(has(r.row(25), "CANCELLED")) << keys << ": " << r.row(25);
        EXPECT_TRUE(has(r.out, "doc_lines[1]=one cat, two cats\n")) << keys << r.out;
    }
}

// UTF-8 in, UTF-8 out; a character without a CP437 form is reported.
TEST(EditSession, APlainTextFileIsEditedAndSavedAsText) {
    ScratchDir dir;
    dir.write("notes.txt", "caf\xC3\xA9 \xC2\xBD\r\nline \xE2\x80\x94 two\r\n");
    const auto r = run_torvale(dir, {"edit", "notes.txt", "--keys", "<End>!<F10>", "--get", "doc_lines[1]"});
    EXPECT_TRUE(has(r.out, "doc_lines[1]=caf<130> <171>!")) << r.out;
    EXPECT_TRUE(has(r.err, "1 characters have no CP437 form")) << r.err;
    EXPECT_TRUE(has(r.row(25), "SAVED notes.txt AS TEXT (THE OLD VERSION IS notes.bak)")) << r.row(25);
    EXPECT_EQ(dir.read("notes.txt"), "caf\xC3\xA9 \xC2\xBD!\r\nline ? two\r\n");
    EXPECT_EQ(dir.read("notes.bak"), "caf\xC3\xA9 \xC2\xBD\r\nline \xE2\x80\x94 two\r\n");

    const auto as_doc = run_torvale(dir, {"edit", "notes.txt", "--as-document", "--keys", "<F10>"});
    EXPECT_TRUE(has(as_doc.row(25), "SAVED notes.txt AS A DOCUMENT")) << as_doc.row(25);
    EXPECT_TRUE(has(dir.read("notes.txt"), "\xFE")) << "the document format";
    const auto by_key = run_torvale(dir, {"edit", "fresh.txt", "--keys", "words<Enter>more<Alt-D>"});
    EXPECT_TRUE(has(dir.read("fresh.txt"), "\xFE"));
    const auto text = run_torvale(dir, {"edit", "new.txt", "--keys", "words<Enter>more<F10>"});
    EXPECT_EQ(dir.read("new.txt"), "words\nmore\n");
}

// F2, then Enter with no copies: nothing is printed, so the last printout
// stays as it was and the preview still draws it.
TEST(EditSession, ACancelledPrintDialogueKeepsTheLastPrintout) {
    ScratchDir dir;
    make_document(dir, "P.DOC", "Print me");
    auto r = run_torvale(dir, {"edit", "P.DOC", "--keys", "<F9>p<idle:20>"});
    const std::string printout = dir.read("PRINTER.OUT");
    ASSERT_GT(printout.size(), 10u);
    r = run_torvale(dir, {"edit", "P.DOC", "--keys", "<F2><Enter><F9>v"});
    EXPECT_EQ(dir.read("PRINTER.OUT"), printout);
    EXPECT_TRUE(has(r.row(25), "PREVIEW OF THE LAST PRINT JOB")) << r.row(25);
    EXPECT_FALSE(fs::exists(dir / "PRINTER.OUT.last"));
    // With no printout before, a cancelled dialogue leaves none.
    fs::remove(dir / "PRINTER.OUT");
    r = run_torvale(dir, {"edit", "P.DOC", "--keys", "<F2><Enter><F9>v"});
    EXPECT_TRUE(has(r.row(25), "NOTHING HAS BEEN PRINTED YET")) << r.row(25);
}

// Each tool started from the editor, with the cursor on line 3, column 5,
// in overwrite mode and the view scrolled: after the tool they are the same.
TEST(EditSession, EveryToolLeavesModeCursorAndViewAsTheyWere) {
    ScratchDir dir;
    std::string text;
    for (int i = 1; i <= 40; ++i) text += "line " + std::to_string(i) + " of the letter<Enter>";
    make_document(dir, "T.DOC", text);
    fs::copy_file(fs::path(TV_BUILD_DIR) / "examples" / "HELP.QV", dir / "HELP.QV");
    const std::string to_place = "<Home><Home>" + repeat("<Down>", 30) + repeat("<Up>", 3) + "<Right><Right><Ins>";
    const std::vector<std::string> fields = {"entry_cursor", "current_line", "cursor_row", "cursor_column",
                                             "first_column"};
    testing::Args gets;
    for (const auto& f : fields) gets.insert(gets.end(), {"--get", f});
    auto run = [&](const std::string& keys) {
        testing::Args args = {"edit", "T.DOC", "--keys", to_place + keys + "<Ctrl-Q>n"};
        args.insert(args.end(), gets.begin(), gets.end());
        return run_torvale(dir, args);
    };
    const auto before = run("");
    ASSERT_EQ(before.status, 0) << before.err;
    ASSERT_TRUE(has(before.out, "current_line=27")) << before.out;
    // Each tool's keys, ending back in the editor.
    const char* tools[] = {
        "<F2><Enter>",                  // print, no copies: cancelled
        "<F9>p<idle:2000>",             // print once
        "<F5><Enter><Home>",            // file window, its menu, leave
        "<F4><Home>",                   // calculator
        "<F7><Enter>",                  // draw mode, no answer
        "<F9>w1<Enter>",                // word count of the document
        "<F9>w4",                       // word count, aborted
        "<F9>g4",                       // pages, aborted
        "<F9>h<Home>",                  // help menu
        "<F9>v",                        // preview
        "<F3><Down><F3><Up><F8>r<F3>",  // remove blanks in a block, marks cleared after
    };
    for (const char* keys : tools) {
        const auto after = run(keys);
        EXPECT_EQ(after.status, 0) << keys << ": not back in the editor\n" << after.row(25) << after.err;
        for (const auto& f : fields) EXPECT_EQ(after.get(f), before.get(f)) << keys << " " << f << "\n" << after.row(25);
    }
}

TEST(EditSession, ALargerTerminalIsUsedWholeAndToolsAreCentred) {
    ScratchDir dir;
    std::string text;
    for (int i = 1; i <= 60; ++i) text += "row " + std::to_string(i) + "<Enter>";
    make_document(dir, "L.DOC", text);
    dir.write("long.txt", "the last " + std::string(150, 'x') + "\n");
    auto r = run_torvale(dir, {"edit", "L.DOC", "--size", "120x40", "--keys", "<Home><Home>"});
    ASSERT_EQ(r.screen.size(), 40u);
    EXPECT_EQ(r.row(1).substr(0, 14), "         row 1");
    EXPECT_EQ(r.row(39).substr(0, 15), "         row 39");
    EXPECT_EQ(r.row(40).substr(0, 7), "INSERT ");
    EXPECT_TRUE(r.row(40).ends_with("Ln 1 Col 1")) << "at the right edge: " << r.row(40);
    // PgDn moves by the 39 rows shown.
    r = run_torvale(dir, {"edit", "L.DOC", "--size", "120x40", "--keys", "<Home><Home><PgDn>", "--get", "current_line"});
    EXPECT_TRUE(has(r.out, "current_line=39")) << r.out;
    // A long line fills the full width.
    r = run_torvale(dir, {"edit", "long.txt", "--size", "120x40", "--keys", "<End><Home>"});
    EXPECT_EQ(r.row(1), "the last " + std::string(111, 'x'));
    // A tool's 80x25 screen in the middle, the rest blank.
    r = run_torvale(dir, {"edit", "L.DOC", "--size", "120x40", "--keys", "<Home><Home><F4>"});
    EXPECT_EQ(r.row(8).substr(20, 14), "         row 1");
    EXPECT_EQ(r.row(8).substr(0, 20), std::string(20, ' '));
    EXPECT_EQ(r.row(32).substr(20, 10), "CALCULATOR");
    EXPECT_EQ(r.row(40), std::string(120, ' '));
}

// What row 25 says for the keys a terminal may keep, and draw mode's answer form.
TEST(EditSession, TheKeyStripAndTheDrawPromptSayWhatToType) {
    const std::pair<const char*, const char*> cases[] = {
        {"<F1>", "F9 TOOLS"},
        {"<F1><F1>", "^O TOOLS"},
        {"<Alt-1><Alt-1>", "Alt-1..Alt-0 = F1..F10"},
        {"<F1><F1><F1>", "Alt-U UNDO"},
        {"<Ctrl-O>", "TOOLS: P=PRINT ONCE"},
        {"<Alt-7>", "DRAW :[ "},
        {"<F7>", "HEIGHT F1 WIDTH, T=CORNERS (5 F1 20 T)"},
    };
    for (const auto& [keys, shown] : cases) {
        ScratchDir dir;
        const auto r = run_torvale(dir, {"edit", "K.DOC", "--keys", keys});
        bool found = false;
        for (int row = 20; row <= 25; ++row) found = found || has(r.row(row), shown);
        EXPECT_TRUE(found) << keys << ": " << r.row(25);
    }
}

TEST(EditSession, BelowEightyByTwentyFiveKeysAreIgnoredExceptLeaving) {
    ScratchDir dir;
    make_document(dir, "S.DOC", "small");
    auto r = run_torvale(dir, {"edit", "S.DOC", "--size", "60x20", "--keys", "typed<F4><Del>", "--get", "doc_lines[1]"});
    EXPECT_EQ(r.status, 3);
    EXPECT_TRUE(has(r.out, "doc_lines[1]=small")) << r.out;
    ASSERT_EQ(r.screen.size(), 20u);
    bool told = false;
    for (const auto& row : r.screen) told = told || has(row, "THE EDITOR NEEDS 80x25");
    EXPECT_TRUE(told);
    r = run_torvale(dir, {"edit", "S.DOC", "--size", "60x20", "--keys", "<Ctrl-Q>"});
    EXPECT_EQ(r.status, 0);
}

}  // namespace
}  // namespace tv
