// Every program that writes document lines, started on a document whose
// lines are as long as a text can be: no run ends as an internal fault
// (status 1) because a text grew too long, and the block written at the end
// can be read back with every text within its bound.
#include <gtest/gtest.h>

#include <string>

#include "shared/block/block_file.hpp"
#include "support/run_names.hpp"

namespace tv {
namespace {

// A line of `size` bytes: words and blanks, a number now and then.
std::string longest_line(std::size_t size, char letter) {
    std::string t;
    while (t.size() < size) t += t.size() % 60 == 0 ? std::string("12.5 ") : std::string(4, letter) + " ";
    t.resize(size);
    return t;
}

TEST(LongestTexts, NoWriterOfTheDocumentEndsAsAnInternalFault) {
    ScratchDir dir;
    dir.write("VIEW.TXT", longest_line(32767, 'v') + "\r\nshort line\r\n");
    dir.write("INDEX.QV", "aaaa\r\n" + longest_line(32760, 'k') + "\r\n");
    dir.write("ENV.QV", longest_line(32767, 'e') + "\r\n");
    const std::string enter(40, '\r');
    const struct {
        const char* name;
        Args args;
    } writers[] = {
        {"print", {"run", "propprint", "--request", "2"}},
        {"pagination pass", {"run", "propprint", "--request", "2", "--set", "job_kind=2"}},
        {"page markers removed", {"run", "propprint", "--request", "9"}},
        {"plain print", {"run", "plainprint", "--request", "2"}},
        {"mail merge", {"run", "propprint", "--request", "3", "--set", "merge_names[0]=[aaaa]", "--open", "1=VIEW.TXT"}},
        {"justify", {"run", "docformat", "--function", "5"}},
        {"hyphenation", {"run", "docformat", "--function", "6"}},
        {"repeated blanks", {"run", "docformat", "--function", "10"}},
        {"column block", {"run", "docformat", "--function", "12"}},
        {"columns", {"run", "docformat", "--function", "13"}},
        {"column arithmetic", {"run", "docformat", "--function", "14"}},
        {"column blanks", {"run", "docformat", "--function", "16"}},
        {"paragraph indent", {"run", "docformat", "--function", "18"}},
        {"line sort", {"run", "docformat", "--function", "19"}},
        {"settings screen", {"run", "docformat", "--request", "22"}},
        {"draw mode", {"run", "docformat", "--request", "23"}},
        {"proportional spacing", {"run", "propspace", "--file-name", "J"}},
        {"index formatter", {"run", "calcindex", "--request", "8"}},
        {"calculator", {"run", "calcindex", "--request", "0"}},
        {"index scanner", {"run", "TORVALEI", "--set", "job_kind=3", "--set", "link_last=0", "--set", "link_files[0]=DOC.QV"}},
        {"graphs", {"run", "filewindow", "--file-name", "G"}},
        {"envelope", {"run", "filewindow", "--request", "14"}},
        {"file window", {"run", "filewindow", "--file-name", "W"}},
        {"editor", {"edit"}},
    };
    // The document: three lines of the longest text, an address block, a
    // table mark, a graph command as the last line.
    Args document = {"--set", "last_line=6", "--set", "block_first=1", "--set", "block_last=3", "--set", "cursor_row=1",
                     "--set", "current_line=0", "--block", "B.BLK", "--save", "DOC.QV"};
    const std::string lines[] = {longest_line(32767, 'a'), longest_line(32767, 'b'), longest_line(32766, 'c') + "\x14", "/ENV",
                                 "/." + longest_line(32000, 't') + "\xED", "B 1,2,3"};
    for (int i = 0; i < 6; ++i) {
        const std::string n = std::to_string(i + 1);
        document.insert(document.end(), {"--set", "doc_lines[" + n + "]=" + lines[i], "--set", "line_attr[" + n + "][0]=1", "--set",
                                         "line_attr[" + n + "][1]=60"});
    }
    for (const auto& w : writers) {
        SCOPED_TRACE(w.name);
        std::filesystem::remove(dir / "B.BLK");
        const std::string name = w.name;
        const std::string keys = name == "file window" ? "VIEW.TXT<Enter><Down><Ins><Ins><F3>aaaa<Enter><Home>"
                                 : name == "editor"    ? "<End>typed<Ins>more<Down><End>xy<Backspace><Del><Up><Del><Ctrl-Q>N"
                                                       : "";
        const auto r = run_torvale(dir, with(with(w.args, document), {"--keys", keys + "<idle:100000>" + enter + "<Esc><Home>x"}));
        EXPECT_NE(r.status, 1) << r.err;
        if (r.status == 1) continue;
        const SharedBlock b = read_block_file((dir / "B.BLK").string());
        for (const auto& line : b.doc_lines) EXPECT_LE(line.size(), max_text_length);
    }
}

}  // namespace
}  // namespace tv
