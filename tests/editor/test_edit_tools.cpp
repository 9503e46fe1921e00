// The editor starting its tools, against a host that records what each
// program was handed: the request code, the function code, `file_name` and
// the block, and what the editor does with what comes back.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

#include "editor/edit_tools.hpp"
#include "editor/editor.hpp"
#include "host/editor_defaults.hpp"
#include "shared/base/escapes.hpp"
#include "shared/console/scripted_backend.hpp"

namespace tv::editor {
namespace {

// A snapshot of the block at the moment a program starts. The tests and run_program fill it by
// position, so the order of the members matters. A case that stops after file_name leaves the rest
// at 0.
struct Started {
    std::string program;
    int request = 0, function = 0;
    std::string file_name;
    int block_first = 0, block_last = 0, range_line = 0, range_end = 0, block_column = 0, block_width = 0;
};

// Runs no real program: it notes the request, lets `tool` play the program's part on the live
// block, then returns the chosen outcome. With the defaults every program exists and hands back
// request code 2 with the document untouched.
class FakeHost : public EditorHost {
public:
    // Program names that has_program denies; the set must be filled before the keys are fed.
    std::set<std::string> missing;
    std::vector<Started> started;
    // What the tool does to the block before it hands back.
    std::function<void(Machine&)> tool = [](Machine& m) { m.block.request_code = 2; };
    ToolOutcome outcome = ToolOutcome::Returned;

    bool has_program(std::string_view name) const override { return !missing.count(std::string(name)); }
    ToolRun run_program(Machine& m, std::string_view name) override {
        // This refers to the live block, so the copy into `started` has to come before tool(m).
        // Afterwards it would show what the tool left there, not what the editor handed over.
        const SharedBlock& b = m.block;
        started.push_back({std::string(name), b.request_code, b.function_code, b.file_name, b.block_first, b.block_last,
                           b.range_line, b.range_end, b.block_column, b.block_width});
        tool(m);
        return {outcome, outcome == ToolOutcome::Failed ? "it stopped" : ""};
    }
    std::string preview_last_print(Machine&) override { return "PREVIEW WRITTEN"; }
};

// A document of four lines, "line number 1" to "line number 4", each with margin 10 and length 60.
// Lines count from 1, so the loop starts there and last_line is 4.
Machine machine(std::string_view keys) {
    SharedBlock b = fresh_block();
    b.last_line = 4;
    for (int i = 1; i <= 4; ++i) {
        b.doc_lines[static_cast<std::size_t>(i)] = "line number " + std::to_string(i);
        b.attr(i, 0) = 10;
        b.attr(i, 1) = 60;
    }
    b.doc_name = "DOC.QV";
    return Machine(std::move(b), std::make_unique<ScriptedBackend>(parse_key_script(keys)), std::make_unique<Printer>(),
                   MachineSettings{}, nullptr);
}

// Feeds the keys to the editor one read at a time until the script runs out.
void type(Machine& m, EditorHost& host, Session& s) {
    // Done once, before the first draw; the block and the session then carry over from key to key.
    // The loop has no other end than KeysExhausted. Since the screen is drawn again before each
    // wait, what the last handled key changed is already on it when the script runs out.
    prepare_block(m.block);
    try {
        for (;;) {
            draw_screen(m, s);
            handle_key(m, host, s, m.console.wait_key());
        }
    } catch (const KeysExhausted&) {
    }
}

// Screen columns count from 1. The result is the whole row, blanks included, so the tests look for
// their words inside it and don't compare for equality.
std::string row25(const Machine& m) {
    std::string out;
    for (int c = 1; c <= screen_cols; ++c) out += static_cast<char>(m.console.screen().at(25, c).ch);
    return out;
}

TEST(EditTools, EachKeyStartsItsProgramWithTheCodesTheToolReads) {
    struct Case {
        const char* keys;
        Started want;
    };
    // Lines 2 to 3 are marked, from text position 3 to 6 (columns 4 to 7).
    const std::string block = "<Down><Right><Right><Right><F3><Down><Right><Right><Right><F3>";
    // The wanted values stand in the order of Started. In the block cases the mark gives
    // block_first 2 and block_last 3, while range_line is one less than the first line, 1, and
    // range_end is 3. Columns 4 to 7 give block_column 4 and block_width 7 - 4 + 1 = 4.
    const Case cases[] = {
        {"<F2>", {"propprint", 1, 0, ""}},
        {"<F4>", {"calcindex", 0, 0, ""}},
        {"<F5>", {"filewindow", 0, 0, "W"}},
        {"<F6>", {"docformat", 22, 0, ""}},
        {"<F7>", {"docformat", 23, 0, ""}},
        {"<F9>p", {"propprint", 2, 0, ""}},
        {"<F9>l", {"propprint", 0, 0, "LINK"}},
        {"<F9>G", {"propprint", 0, 0, "PAGES"}},
        {"<F9>w", {"propprint", 0, 0, "COUNT"}},
        {"<F9>x", {"propprint", 0, 0, "INDEX"}},
        {"<F9>t", {"propprint", 0, 0, "TABLE"}},
        {"<F9>f", {"calcindex", 8, 0, ""}},
        {"<F9>o", {"propspace", 0, 0, "J"}},
        {"<F9>q", {"propspace", 0, 0, "O"}},
        {"<F9>u", {"filewindow", 0, 0, "U"}},
        {"<F9>r", {"filewindow", 0, 0, "G"}},
        {"<F9>1", {"filewindow", 0, 0, "DRIVER1"}},
        {"<F9>2", {"filewindow", 0, 0, "DRIVER2"}},
        {"<F9>e", {"filewindow", 14, 0, ""}},
        {"<F9>h", {"helpmenu", 0, 0, ""}},
        {"<F1><F1><F1><F1><F1><F1>", {"helpmenu", 0, 0, ""}},
        {"<Alt-9>h", {"helpmenu", 0, 0, ""}},
        {"<Ctrl-O>h", {"helpmenu", 0, 0, ""}},
        {"<Alt-2>", {"propprint", 1, 0, ""}},
        {"<F8>h", {"docformat", 0, 6, ""}},
        {"<F8>j", {"docformat", 0, 5, "", 2, 3, 1, 3, 4, 4}},
        {"<F8>r", {"docformat", 0, 10, "", 2, 3, 1, 3, 4, 4}},
        {"<F8>i", {"docformat", 0, 18, "", 2, 3, 1, 3, 4, 4}},
        {"<F8>c", {"docformat", 0, 13, "", 2, 3, 1, 3, 4, 4}},
        {"<F8>m", {"docformat", 0, 12, "", 2, 3, 1, 3, 4, 4}},
        {"<F8>a", {"docformat", 0, 14, "", 2, 3, 1, 3, 4, 4}},
        {"<F8>b", {"docformat", 0, 16, "", 2, 3, 1, 3, 4, 4}},
        {"<F8>s", {"docformat", 0, 19, "", 2, 3, 1, 3, 4, 4}},
    };
    for (const Case& c : cases) {
        // The <F8> functions work on a marked block, so the marking keys go in front of them.
        // <F8>h is the exception: it starts its program with no mark at all.
        const std::string keys = std::string(c.keys).starts_with("<F8>") && std::string(c.keys) != "<F8>h"
                                     ? block + c.keys
                                     : std::string(c.keys);
        Machine m = machine(keys);
        FakeHost host;
        Session s;
        type(m, host, s);
        // Must be an ASSERT: the next line reads started[0], which does not exist if nothing was
        // started.
        ASSERT_EQ(host.started.size(), 1u) << c.keys;
        const Started& got = host.started[0];
        EXPECT_EQ(got.program, c.want.program) << c.keys;
        EXPECT_EQ(got.request, c.want.request) << c.keys;
        EXPECT_EQ(got.function, c.want.function) << c.keys;
        EXPECT_EQ(got.file_name, c.want.file_name) << c.keys;
        // Lines count from 1, so a block_first of 0 means that the case says nothing about a
        // block, and its block fields are not compared.
        if (c.want.block_first) {
            EXPECT_EQ(got.block_first, c.want.block_first) << c.keys;
            EXPECT_EQ(got.block_last, c.want.block_last) << c.keys;
            EXPECT_EQ(got.range_line, c.want.range_line) << c.keys;
            EXPECT_EQ(got.range_end, c.want.range_end) << c.keys;
            EXPECT_EQ(got.block_column, c.want.block_column) << c.keys;
            EXPECT_EQ(got.block_width, c.want.block_width) << c.keys;
        }
        // The fake tool leaves function_code alone, so it is the editor that puts it back: after
        // <F8>j the tool saw 5, and here it must be 0 again.
        EXPECT_EQ(m.block.function_code, 0) << c.keys << ": the editor's mode word comes back";
    }
}

TEST(EditTools, AToolThatIsNotBuiltOrABlockThatIsNotMarkedSaysSoOnRow25) {
    // A single <F3> sets only one end and does not count as a marked block. <F9>v starts no
    // program either: its words are what preview_last_print returned.
    const std::pair<const char*, const char*> cases[] = {
        {"<F9>n", "PLAIN PRINT: PLAINPRINT IS NOT BUILT YET"},
        {"<F9>x", "INDEX: THE TORVALEI INDEX SCANNER IS NOT BUILT YET"},
        {"<F8>j", "JUSTIFY: MARK THE BLOCK FIRST"},
        {"<F3><F8>s", "SORT: MARK THE BLOCK FIRST"},
        {"<F9>v", "PREVIEW WRITTEN"},
    };
    for (const auto& [keys, words] : cases) {
        Machine m = machine(keys);
        FakeHost host;
        // With TORVALEI absent, <F9>x stops with a message; with nothing missing the same key
        // starts propprint with "INDEX", as the table of the test above expects.
        host.missing = {"plainprint", "TORVALEI"};
        Session s;
        type(m, host, s);
        EXPECT_TRUE(host.started.empty()) << keys;
        EXPECT_NE(row25(m).find(words), std::string::npos) << keys << ": " << row25(m);
    }
}

TEST(EditTools, AFailedToolLeavesTheDocumentAsItWas) {
    // Damages the document in two ways, a changed line and a shortened last_line, and sets an
    // error number, so that a partial restore shows up.
    const auto spoil = [](Machine& m) {
        m.block.doc_lines[1] = "spoilt";
        m.block.last_line = 1;
        m.block.error_number = 27;
    };
    struct Case {
        const char* what;
        std::function<void(Machine&)> tool;
        ToolOutcome outcome;
    };
    // Three separate signs of failure, each of which must be enough. The second returns request
    // code 2, just as a success does, and only the entry in `failures` tells them apart. The third
    // leaves the request code as it was, and only the outcome says that the program stopped.
    const Case cases[] = {
        {"error screen below 24", [&](Machine& m) { spoil(m); m.block.request_code = 100; }, ToolOutcome::Returned},
        {"a trap noted the failure",
         [&](Machine& m) {
             spoil(m);
             m.block.request_code = 2;
             m.failures.push_back({"propprint", 27, {}, {}});
         },
         ToolOutcome::Returned},
        {"the program stopped", [&](Machine& m) { spoil(m); }, ToolOutcome::Failed},
    };
    for (const Case& c : cases) {
        // Typing "new " first makes the text differ from the one the machine was built with. The
        // restore must bring back "new line number 1", the state just before the tool ran.
        Machine m = machine("new <F9>p");
        FakeHost host;
        host.tool = c.tool;
        host.outcome = c.outcome;
        Session s;
        type(m, host, s);
        EXPECT_EQ(m.block.doc_lines[1], "new line number 1") << c.what;
        EXPECT_EQ(m.block.last_line, 4) << c.what;
        // The error number is not rolled back with the document: the 27 that the tool set is still
        // there after the restore.
        EXPECT_EQ(m.block.error_number, 27) << c.what;
        EXPECT_NE(row25(m).find("PRINT ONCE FAILED"), std::string::npos) << c.what << ": " << row25(m);
        EXPECT_NE(row25(m).find("AS BEFORE"), std::string::npos) << c.what;
    }
}

TEST(EditTools, AHandedBackDocumentIsShownUnderItsNewNameAndNotSaved) {
    Machine m = machine("<F9>e");
    FakeHost host;
    // A normal return, with code 2 and no noted failure, so the editor keeps the tool's document
    // and name. No key typed any text, yet the session must count as modified, since the new text
    // has not been saved.
    host.tool = [](Machine& tool_machine) {
        tool_machine.block.doc_name = "ENV.QV";
        tool_machine.block.doc_lines[1] = "Mr A. Reader";
        tool_machine.block.request_code = 2;
    };
    Session s;
    type(m, host, s);
    EXPECT_TRUE(s.modified);
    EXPECT_EQ(m.block.doc_name, "ENV.QV");
    EXPECT_NE(row25(m).find("NOW NAMED ENV.QV"), std::string::npos) << row25(m);
}

TEST(EditTools, PrintingLinkedFilesGivesTheDocumentBack) {
    Machine m = machine("<F9>l");
    FakeHost host;
    host.tool = [](Machine& tool_machine) {
        tool_machine.block.doc_lines[1] = "a linked file";
        tool_machine.block.link_files[0] = "PART1.DOC";
        tool_machine.block.link_last = 0;
        tool_machine.block.request_code = 2;
    };
    Session s;
    type(m, host, s);
    EXPECT_EQ(m.block.doc_lines[1], "line number 1");
    EXPECT_EQ(m.block.link_files[0], "PART1.DOC");
    EXPECT_FALSE(s.modified);
}

TEST(EditTools, TheMailMergeOpensTheDataFileAndSetsTheFieldNames) {
    // Both cases must end before any program starts. The second types no text, so the document
    // counts as saved and the merge gets as far as the data file, which must not exist for the
    // message to appear.
    const struct {
        const char* keys;
        const char* message;
    } cases[] = {
        {"x<F9>m", "SAVE THE DOCUMENT FIRST"},  // an unsaved document is refused first: the merge reads it from disk
        {"<F9>mNO-SUCH.DAT<Enter>name<Enter>", "CANNOT BE READ"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        Machine m = machine(c.keys);
        FakeHost host;
        Session s;
        type(m, host, s);
        EXPECT_TRUE(host.started.empty());
        EXPECT_NE(row25(m).find(c.message), std::string::npos) << row25(m);
    }
}

}  // namespace
}  // namespace tv::editor
