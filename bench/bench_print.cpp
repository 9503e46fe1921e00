// The print formatter on a document of ordinary justified paragraphs: the
// full print (proportional, every line justified but the paragraph ends)
// and the pagination pass that writes page marker lines. Sizes of a quarter,
// a half and the whole block show that the work grows with the document.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench_documents.hpp"
#include "print/line_output.hpp"
#include "print/page_layout.hpp"
#include "print/merge_engine.hpp"
#include "print/page_parts.hpp"
#include "print/page_texts.hpp"
#include "shared/base/errors.hpp"
#include "shared/base/width_table.hpp"

namespace {

using namespace tv;

class CountingPort : public PrinterPort {
public:
    void send(std::string_view bytes) override { sent += static_cast<long>(bytes.size()); }
    long sent = 0;
};

struct QuietHost : LayoutHost {
    Pause pause_between_pages(int) override { return Pause::Go; }
    void page_selection() override {}
    void status_line() override {}
    bool end_key_pressed() override { return false; }
    void take_end_key() override {}
    bool end_key_taken() const override { return false; }
    void wheel_exchange() override {}
};

void run(SharedBlock& b, PrinterPort& port, int job_kind, Files* files = nullptr) {
    LayoutState state;
    PageTables tables;
    QuietHost host;
    Files no_files;
    PrinterLineOutput out(b, port, [] {});
    PrintPageParts parts(b, files ? *files : no_files, out, host);
    load_page_texts(b, tables);
    PageLayout engine(b, state, tables, out, host, parts);
    b.job_kind = static_cast<int16_t>(job_kind);
    b.page_counter = 0;
    engine.run_document();
}

void FullPrint(benchmark::State& st) {
    SharedBlock b = justified_document(static_cast<int>(st.range(0)));
    CountingPort port;
    for (auto _ : st) run(b, port, 0);
    st.counters["printer_bytes"] = benchmark::Counter(static_cast<double>(port.sent) / static_cast<double>(st.iterations()));
    st.SetComplexityN(st.range(0));
}
BENCHMARK(FullPrint)->Arg(270)->Arg(541)->Arg(1083)->Unit(benchmark::kMicrosecond)->Complexity(benchmark::oN);

void PaginationPass(benchmark::State& st) {
    const SharedBlock original = justified_document(static_cast<int>(st.range(0)));
    CountingPort port;
    int pages = 0;
    for (auto _ : st) {
        st.PauseTiming();
        SharedBlock b = original;  // the pass writes its marker lines into the block
        st.ResumeTiming();
        run(b, port, 2);
        pages = b.last_line - original.last_line;
    }
    st.counters["pages"] = pages;
    st.SetComplexityN(st.range(0));
}
// Every size leaves room for its marker lines below the 1080-line limit.
BENCHMARK(PaginationPass)->Arg(250)->Arg(500)->Arg(1000)->Unit(benchmark::kMicrosecond)->Complexity(benchmark::oN);

// The same document with odd and even headers, a page-number footer and a
// two-line footnote referred to every 12 lines (four or five a page); the
// footnote file lies in a scratch folder that stands for drive A:.
struct FootnotedDocument {
    SharedBlock b;
    std::filesystem::path folder;
    Files files;

    explicit FootnotedDocument(int lines)
        : b(justified_document(lines)),
          folder(std::filesystem::temp_directory_path() / ("tv-bench-" + std::to_string(lines))),
          files(DriveMap{{folder, {}, {}}}) {
        std::filesystem::create_directories(folder);
        b.doc_lines[1] = "/FOOTNOTE [A:NOTES.DOC]";
        b.header_texts[1] = "Report\\Page #\x80Page #\\Report";
        b.header_texts[2] = "==========\x80==========";
        b.footer_texts[2] = "- Page # -\x80- Page # -";
        b.format_values[0] = b.format_values[2] = 10;
        b.format_values[1] = b.format_values[3] = 60;
        std::string notes = "\xFE" "1\xFE" "60\xFE" "0\xFE\xFF>" + std::to_string(1 + 2 * (lines / 12)) + ">\r\n";
        int n = 0;
        for (int line = 12; line <= lines; line += 12) {
            b.doc_lines[static_cast<std::size_t>(line)] += "\x15" + std::to_string(++n);
            notes += "\x18" + std::to_string(n) + " A footnote of two lines, of which this is the first\xFE" "12\xFE" "56\xFE" "0\xFE\r\n";
            notes += "and this the second.\x14\xFE" "12\xFE" "56\xFE" "0\xFE\r\n";
        }
        std::ofstream(folder / "NOTES.DOC", std::ios::binary) << notes;
    }
    ~FootnotedDocument() {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
};

void FullPrintWithHeadersFootersAndFootnotes(benchmark::State& st) {
    FootnotedDocument doc(static_cast<int>(st.range(0)));
    CountingPort port;
    int pages = 0;
    for (auto _ : st) {
        run(doc.b, port, 0, &doc.files);
        pages = doc.b.page_counter;
    }
    st.counters["pages"] = pages;
    st.counters["printer_bytes"] = benchmark::Counter(static_cast<double>(port.sent) / static_cast<double>(st.iterations()));
    st.SetComplexityN(st.range(0));
}
BENCHMARK(FullPrintWithHeadersFootersAndFootnotes)->Arg(270)->Arg(541)->Arg(1083)->Unit(benchmark::kMicrosecond)->Complexity(benchmark::oN);

// A one-page form letter merged with N records of 16 fields: for every record
// the pristine letter comes back from the master copy, the 16 field pairs are
// replaced (in their three case forms) and the letter is laid out and printed.
void MailMergeRecords(benchmark::State& st) {
    SharedBlock letter = justified_document(40);
    for (int line = 2; line <= 40; line += 3) {
        const int f = line % 16;
        letter.doc_lines[static_cast<std::size_t>(line)].insert(0, "[f" + std::to_string(f) + "] ");
    }
    for (int f = 0; f < 16; ++f) letter.merge_names[static_cast<std::size_t>(f)] = "[f" + std::to_string(f) + "]";
    std::vector<std::vector<Text>> records;
    for (int r = 0; r < static_cast<int>(st.range(0)); ++r) {
        std::string line = "";
        for (int f = 0; f < 16; ++f) line += ",value" + std::to_string(r % 97) + "x" + std::to_string(f);
        records.push_back(record_field_values(line + ","));
    }
    CountingPort port;
    for (auto _ : st) {
        SharedBlock b = letter;
        make_master_copy(b);
        Substitution substitution(b);
        for (const auto& fields : records) {
            restore_master_copy(b);
            make_master_copy(b);
            substitution.reset();
            for (std::size_t f = 0; f < 16; ++f)
                substitution.add_pair(b.merge_names[f] + pair_separator + (f < fields.size() ? fields[f] : Text()), PairMode::Collect);
            substitution.replace_pairs(1);
            run(b, port, 0);
        }
    }
    st.counters["us_per_record"] =
        benchmark::Counter(static_cast<double>(st.range(0)), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    st.SetComplexityN(st.range(0));
}
BENCHMARK(MailMergeRecords)->Arg(1000)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

// The merge form's four variables, one a line in turn.
const char* const form_tokens[] = {"[name]", "[town]", "[sum]", "[note]"};

// A form that is one paragraph without paragraph marks, of N lines of about
// 30 bytes, each holding a variable; a record's values are longer or shorter
// than their tokens (or empty), so every replacement splits or refills the
// paragraph. The 1083-line form is 32 KB. Arguments: lines, records, the
// reflow (1: the one that runs to the end of the paragraph at every
// replacement, the yardstick; 0: the merge's own, in steps), the values
// (0: long and empty ones, 1: near their tokens' size, 2: the same with a
// leading blank, so the line gets two blanks in a row) and the form (0: lines
// half full; 1: the same text filled to the margin first; 2: every line
// ending with a blank, so the lines do not read alike however they are
// broken and the reflow goes back to passes that stop where the lines after
// them are settled).
SharedBlock merge_form(int lines, int kind) {
    SharedBlock b = fresh_block();
    for (int i = 1; i <= lines; ++i) {
        b.doc_lines[static_cast<std::size_t>(i)] = "words of the form " + Text(form_tokens[i % 4]) + (kind == 2 ? " go on " : " go on");
        b.attr(i, 0) = 10;
        b.attr(i, 1) = 60;
    }
    b.last_line = static_cast<int16_t>(lines);
    if (kind == 1) reflow_paragraph_by_width(b, 1);
    return b;
}

void MergeFormWithoutParagraphMarks(benchmark::State& st) {
    const SharedBlock form = merge_form(static_cast<int>(st.range(0)), static_cast<int>(st.range(4)));
    const int records = static_cast<int>(st.range(1));
    const bool full = st.range(2) != 0;
    for (auto _ : st) {
        for (int r = 0; r < records; ++r) {
            SharedBlock b = form;
            Substitution substitution(b);
            if (full) substitution.use_full_reflow();
            // Long and emptied values move words through the rest of the
            // paragraph; values near their tokens' size change a line or two.
            Text values[] = {st.range(3) ? "Robert" : "Alexandra Montgomery-Smythe", st.range(3) ? "Bern" : "",
                             st.range(3) ? "1234" : "12", st.range(3) ? "n" + std::to_string(r % 10) : "a note of some length " + std::to_string(r)};
            if (st.range(3) == 2)
                for (Text& v : values) v.insert(0, 1, ' ');  // as a data file's " John" after its comma
            for (int f = 0; f < 4; ++f) substitution.add_pair(form_tokens[f] + Text(1, pair_separator) + values[f], PairMode::Collect);
            substitution.replace_pairs(1);
            benchmark::DoNotOptimize(b.last_line);
        }
    }
    st.counters["records"] = records;
}
BENCHMARK(MergeFormWithoutParagraphMarks)
    ->ArgNames({"lines", "records", "full", "near", "form"})
    ->Args({500, 1, 0, 0, 0})
    ->Args({500, 1, 1, 0, 0})
    ->Args({1083, 1, 0, 0, 0})
    ->Args({1083, 1, 1, 0, 0})
    ->Args({1083, 100, 0, 0, 0})
    ->Args({1083, 100, 1, 0, 0})
    ->Args({500, 1, 0, 1, 0})
    ->Args({500, 1, 1, 1, 0})
    ->Args({1083, 100, 0, 1, 0})
    ->Args({1083, 100, 1, 1, 0})
    ->Args({1083, 100, 0, 0, 1})
    ->Args({1083, 100, 1, 0, 1})
    ->Args({1083, 100, 0, 2, 0})
    ->Args({1083, 100, 1, 2, 0})
    ->Args({1083, 100, 0, 2, 1})
    ->Args({1083, 100, 1, 2, 1})
    ->Args({1083, 100, 0, 0, 2})
    ->Args({1083, 100, 1, 0, 2})
    ->Unit(benchmark::kMillisecond);

// A record whose value holds its own variable: every replacement is found
// again, so the value grows its line on every pass until the merge's growth
// bound ends the record (error 14). Arguments: the value (0: words with
// blanks, the line splits and the paragraph grows; 1: a word without
// blanks on a line with room for all of it, which grows in place; 2: the
// same word past its room, which cannot break; 3: box characters, which
// measure nothing, so the line grows in bytes but not in print) and the
// reflow (1: the one that runs to the end of the paragraph, the yardstick).
void MergeValueHoldingItsVariable(benchmark::State& st) {
    SharedBlock form = merge_form(40, 0);
    const int kind = static_cast<int>(st.range(0));
    if (kind == 1 || kind == 3)
        for (int i = 1; i <= 40; ++i) form.attr(i, 1) = 5000;  // room for the whole grown line
    const Text values[] = {"Robert [name] Smith", "12345678[name]", "12345678[name]", "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4[name]"};
    const Text value = values[kind];
    long passes = 0;
    for (auto _ : st) {
        SharedBlock b = form;
        Substitution substitution(b);
        if (st.range(1) != 0) substitution.use_full_reflow();
        substitution.add_pair("[name]" + Text(1, pair_separator) + value, PairMode::Collect);
        try {
            substitution.replace_pairs(1);
        } catch (const RunError&) {
            // the growth bound, as the value holds its variable
        }
        passes = max_merge_growth / static_cast<long>(value.size() - 6);
        benchmark::DoNotOptimize(b.last_line);
    }
    st.counters["passes"] = static_cast<double>(passes);
}
BENCHMARK(MergeValueHoldingItsVariable)
    ->ArgNames({"value", "full"})
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Args({2, 0})
    ->Args({2, 1})
    ->Args({3, 0})
    ->Args({3, 1})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
