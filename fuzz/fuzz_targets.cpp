#include "fuzz_targets.hpp"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "document_input.hpp"
#include "host/editor_defaults.hpp"
#include "host/registry.hpp"
#include "host/run_command.hpp"
#include "shared/block/block_file.hpp"
#include "shared/base/escapes.hpp"
#include "shared/block/field_access.hpp"
#include "terminal/key_decoder.hpp"
#include "shared/console/scripted_backend.hpp"
#include "window/convert.hpp"
#include "window/driver.hpp"
#include "window/graphs.hpp"

namespace tv::fuzzing {
namespace fs = std::filesystem;

void broken(std::string_view target, std::string_view what) {
    std::fprintf(stderr, "fuzz target %.*s: %.*s\n", static_cast<int>(target.size()), target.data(), static_cast<int>(what.size()),
                 what.data());
    std::abort();
}

namespace {

// The folder the inputs are written to, made once and removed at exit (its
// name is kept in a plain array, which outlives every static object). The
// process works in it, since the help menu opens "HELP.QV" in the current
// folder.
char made[4096];

const fs::path& folder() {
    static const fs::path dir = [] {
        const std::string templ = (fs::temp_directory_path() / "tvfuzz-XXXXXX").string();
        if (templ.size() >= sizeof made) std::abort();
        templ.copy(made, templ.size());
        if (!::mkdtemp(made)) std::abort();
        std::atexit([] {
            std::error_code ec;
            fs::remove_all(made, ec);
        });
        if (::chdir(made) != 0) std::abort();
        return fs::path(made);
    }();
    return dir;
}

// Drives A: to C: all stand for the folder, made once.
const DriveMap& drives() {
    static const DriveMap d = [] {
        DriveMap m;
        m.drives = {folder(), folder(), folder()};
        return m;
    }();
    return d;
}

// The editor's block as it starts, made once and copied for each input:
// cheaper than building its thousands of texts and resetting them again.
SharedBlock fresh() {
    static const SharedBlock b = fresh_block();
    return b;
}

// Takes the first byte of the input (0 when there is none).
uint8_t take_byte(std::string_view& in) {
    if (in.empty()) return 0;
    const auto b = static_cast<uint8_t>(in[0]);
    in.remove_prefix(1);
    return b;
}

// Two bytes, little-endian. (Each byte is taken in its own statement: the
// order in which the operands of one expression are evaluated is not fixed,
// and the builds must read an input the same way.)
long take_word(std::string_view& in) {
    const long low = take_byte(in);
    const long high = take_byte(in);
    return low | (high << 8);
}

// A length of one byte, or of two (take_length), at most what is left.
std::size_t take_count(std::string_view& in) {
    const std::size_t n = take_byte(in);
    return std::min(n, in.size());
}

std::size_t take_length(std::string_view& in) {
    const auto n = static_cast<std::size_t>(take_word(in));
    return std::min(n, in.size());
}

// Keys from raw bytes: 0 and the byte after it are one extended key.
std::vector<ScriptItem> raw_keys(std::string_view bytes) {
    std::vector<ScriptItem> keys;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\0' && i + 1 < bytes.size()) {
            keys.push_back({std::string(bytes.substr(i, 2)), 0});
            ++i;
        } else {
            keys.push_back({std::string(1, bytes[i]), 0});
        }
    }
    return keys;
}

void check_block_texts(std::string_view target, const SharedBlock& b) {
    if (longest_text(b) > max_text_length) broken(target, "a block text longer than 32767 bytes");
}

// The registry, made once: looking programs up needs nothing of an input.
const Registry& registry() {
    static const Registry r;
    return r;
}

// ---- The targets --------------------------------------------------------------

// Any bytes as a document file; the first byte picks a plain name and the file window's reader.
void document_reader(std::string_view in) {
    const uint8_t pick = take_byte(in);
    const std::string name = (pick & 1) ? "INPUT.BAT" : "INPUT.DOC";
    const ReaderKind kind = (pick & 2) ? ReaderKind::FileWindow : ReaderKind::Standard;
    load_document_bytes(in, folder(), name, kind);
}

// A block file decodes only to a block that encodes back to the same bytes.
// With the first byte odd, the heap length and checksum are made right
// first, so that mutations reach the fields behind them.
void block_file(std::string_view in) {
    const uint8_t pick = take_byte(in);
    std::string bytes(in);
    constexpr std::size_t fixed = 12 + block_size + 4;
    if ((pick & 1) && bytes.size() >= fixed) {
        const uint32_t heap = static_cast<uint32_t>(bytes.size() - fixed);
        for (int i = 0; i < 4; ++i) bytes[8 + static_cast<std::size_t>(i)] = static_cast<char>((heap >> (8 * i)) & 0xFF);
        const uint32_t crc = crc32(std::string_view(bytes).substr(0, bytes.size() - 4));
        for (int i = 0; i < 4; ++i) bytes[bytes.size() - 4 + static_cast<std::size_t>(i)] = static_cast<char>((crc >> (8 * i)) & 0xFF);
    }
    SharedBlock b;
    try {
        b = decode_block(bytes, "fuzz");
    } catch (const BlockFileError&) {
        return;
    }
    check_block_texts("block_file", b);
    if (encode_block(b) != bytes) broken("block_file", "a decoded block does not encode to the same bytes");
}

// Byte escapes round-trip; key scripts give only keys of one byte or 0 and
// a scan code, and idle counts within the limit.
void escapes(std::string_view in) {
    try {
        const std::string bytes = parse_byte_escapes(in);
        if (parse_byte_escapes(format_byte_escapes(bytes)) != bytes) broken("escapes", "byte escapes do not round-trip");
    } catch (const EscapeError&) {
    }
    try {
        for (const ScriptItem& item : parse_key_script(in)) {
            if (item.key.empty() && (item.idle < 0 || item.idle > max_idle_reads)) broken("escapes", "idle count out of range");
            if (item.key.size() > 2 || (item.key.size() == 2 && item.key[0] != '\0')) broken("escapes", "a key of the wrong form");
        }
    } catch (const EscapeError&) {
    }
}

// Terminal input fed in pieces: every key is one byte or 0 and a scan code,
// and nothing stays pending after the time-out.
void key_decoder(std::string_view in) {
    const std::size_t piece = 1 + take_byte(in) % 16;
    KeyDecoder d;
    const auto drain = [&] {
        while (auto k = d.pop_key())
            if (k->empty() || k->size() > 2 || (k->size() == 2 && (*k)[0] != '\0')) broken("key_decoder", "a key of the wrong form");
    };
    for (std::size_t at = 0; at < in.size(); at += piece) {
        d.feed(in.substr(at, piece));
        drain();
    }
    d.flush_pending_escape();
    drain();
    if (d.has_pending()) broken("key_decoder", "bytes left pending after the time-out");
}

// "--set NAME=VALUE" lines: what is set reads back and sets again to the same.
void set_values(std::string_view in) {
    SharedBlock b = fresh();
    std::size_t start = 0;
    while (start <= in.size()) {
        const std::size_t end = std::min(in.find('\n', start), in.size());
        const std::string_view line = in.substr(start, end - start);
        start = end + 1;
        const auto eq = line.find('=');
        if (eq == std::string_view::npos) continue;
        const std::string_view name = line.substr(0, eq), value = line.substr(eq + 1);
        try {
            set_field(b, name, value);
        } catch (const FieldAccessError&) {
            continue;
        } catch (const EscapeError&) {
            continue;
        }
        const std::string got = get_field(b, name);
        set_field(b, name, got);
        if (get_field(b, name) != got) broken("set_values", "a field does not read back what was set");
    }
    check_block_texts("set_values", b);
    (void)encode_block(b);
}

// The help menu on a fuzzed HELP.QV with fuzzed keys: it ends at the editor
// or when the keys run out, never in an internal fault.
void help_file(std::string_view in) {
    const std::size_t key_bytes = take_count(in);
    const std::vector<ScriptItem> keys = raw_keys(in.substr(0, key_bytes));
    write_bytes(folder() / "HELP.QV", in.substr(key_bytes));
    MachineSettings settings;
    settings.drives = drives();
    Machine m(fresh(), std::make_unique<ScriptedBackend>(keys), std::make_unique<Printer>("/dev/null", std::nullopt),
              settings, &registry());
    const RunResult r = follow_hand_offs(m, registry(), "helpmenu", nullptr);
    if (r.outcome == RunOutcome::Fault) broken("help_file", r.message);
    check_block_texts("help_file", m.block);
}

// About six printed pages: enough for every page-level feature, and an input
// that would print more (a few bytes can ask for long runs of feeds or far
// columns) ends at the limit soon instead of spending its run on output.
constexpr long printer_limit = 32 * 1024;

// Runs `program` on `block` with the keys and an optional printer fault
// (flags bit 2, kind in bits 0-1, at `fault_at` bytes) into a printer with a
// small limit; `before` may open files as the editor would. The run ends at
// the editor or when the keys run out, never in an internal fault, never
// past the printer limit, with every text within the block's bound and the
// block still one that can be written.
void run_and_check(std::string_view target, std::string_view program, SharedBlock block, const std::vector<ScriptItem>& keys,
                   uint8_t flags = 0, long fault_at = 0, const std::function<void(Machine&)>& before = {}) {
    std::optional<PrinterFault> fault;
    if (flags & 4) fault = PrinterFault{static_cast<PrinterFaultKind>(flags & 3), fault_at};
    auto printer = std::make_unique<Printer>("/dev/null", fault);
    printer->set_limit(printer_limit);
    MachineSettings settings;
    settings.drives = drives();
    Machine m(std::move(block), std::make_unique<ScriptedBackend>(keys), std::move(printer), settings, &registry());
    if (before) before(m);
    const RunResult r = follow_hand_offs(m, registry(), program, nullptr);
    if (r.outcome == RunOutcome::Fault) broken(target, r.message);
    if (m.printer->bytes_sent() > printer_limit) broken(target, "more printer bytes than the limit");
    check_block_texts(target, m.block);
    if (m.block.last_line < 0 || m.block.last_line > max_text_lines) broken(target, "last_line outside the document");
}

void print_and_check(std::string_view target, SharedBlock block, const std::vector<ScriptItem>& keys, uint8_t flags,
                     long fault_at, const std::function<void(Machine&)>& before = {}) {
    run_and_check(target, "propprint", std::move(block), keys, flags, fault_at, before);
}

// A fuzzed document file loaded by the reader into a fresh block; nullopt
// when the reader refuses it (the reader has a target of its own).
std::optional<SharedBlock> loaded(const std::string& name, std::string_view bytes) {
    write_bytes(folder() / name, bytes);
    SharedBlock block = fresh();
    block.source_name = "C:" + name;
    Files files(drives());
    try {
        load_document(block, files);
    } catch (const RunError&) {
        return std::nullopt;
    }
    return block;
}


// The print formatter end to end: a fuzzed document printed (request 2, or
// 1 with the copies dialogue) or paginated, with an optional printer fault.
// Input: flags, two bytes of fault position, a key count, the keys, the
// document file.
void print_job(std::string_view in) {
    const uint8_t flags = take_byte(in);
    const long fault_at = take_word(in);
    const std::size_t key_bytes = take_count(in);
    const std::vector<ScriptItem> keys = raw_keys(in.substr(0, key_bytes));
    std::optional<SharedBlock> block = loaded("PRINT.DOC", in.substr(key_bytes));
    if (!block) return;
    block->request_code = (flags & 8) ? 1 : 2;
    if (flags & 16) block->job_kind = 2;  // the pagination pass
    print_and_check("print_job", std::move(*block), keys, flags, fault_at);
}

// Footnotes: a fuzzed document whose first line declares a fuzzed footnote
// file, printed or paginated. Input: flags, two bytes of fault position, two
// bytes of document length, the document file, the footnote file.
void footnote_job(std::string_view in) {
    const uint8_t flags = take_byte(in);
    const long fault_at = take_word(in);
    const std::size_t doc_bytes = take_length(in);
    write_bytes(folder() / "NOTES.QV", in.substr(doc_bytes));
    std::optional<SharedBlock> block = loaded("FOOT.DOC", in.substr(0, doc_bytes));
    if (!block) return;
    if (block->last_line < 1) block->last_line = 1;
    // The declaration on line 1 (with 237, another print wheel for the notes).
    block->doc_lines[1] = (flags & 32) ? "/FOOTNOTE [C:NOTES.QV] \xED" : "/FOOTNOTE [C:NOTES.QV]";
    block->request_code = 2;
    if (flags & 16) block->job_kind = 2;
    print_and_check("footnote_job", std::move(*block), {}, flags, fault_at);
}

// The mail merge: a fuzzed document merged with a fuzzed data file (open as
// file 1, as the editor opens it), the answers to its questions fuzzed too.
// Input: a key count, the keys, two bytes of document length, the document
// file, the data file.
void merge_job(std::string_view in) {
    const std::size_t key_bytes = take_count(in);
    const std::vector<ScriptItem> keys = raw_keys(in.substr(0, key_bytes));
    in.remove_prefix(key_bytes);
    const std::size_t doc_bytes = take_length(in);
    write_bytes(folder() / "DATA.QV", in.substr(doc_bytes));
    std::optional<SharedBlock> block = loaded("FORM.DOC", in.substr(0, doc_bytes));
    if (!block) return;
    block->request_code = 3;
    block->merge_names[0] = "[name]";
    block->merge_names[1] = "[city]";
    block->merge_names[2] = "[zip]";
    print_and_check("merge_job", std::move(*block), keys, 0, 0, [](Machine& m) {
        m.files.open(1, "C:DATA.QV", FileMode::Input);
    });
}

// Converting a foreign file: only bytes 32..126 in the parts, parts begun in
// order, no part past its line bound.
void convert(std::string_view in) {
    std::istringstream source{std::string(in)};
    int expected_part = 0;
    long lines = 0;
    PartSink sink{[&](int part) {
                      if (part != expected_part++) broken("convert", "parts begun out of order");
                      lines = 0;
                  },
                  [&](std::string_view text) {
                      for (char c : text)
                          if (static_cast<uint8_t>(c) < 32 || static_cast<uint8_t>(c) > 126) broken("convert", "a byte outside 32..126");
                  },
                  [&] {
                      if (++lines > part_line_limit + 1) broken("convert", "a part past its line bound");
                  }};
    try {
        (void)convert_stream(source, sink);
    } catch (const RunError& e) {
        if (e.number != err::input_past_end && e.number != err::media_error) broken("convert", e.what());
    }
}

// A driver file read and installed: failures are run-time errors, and what is
// installed fits the block.
void driver_file(std::string_view in) {
    write_bytes(folder() / "DRIVER1.QV", in);
    Files files(drives());
    SharedBlock b = fresh();
    try {
        files.open(1, "C:DRIVER1.QV", FileMode::Input);
        const DriverSetup d = read_driver(files, 1);
        files.close(1);
        install_driver(b, d, "1.QV");
    } catch (const RunError&) {
        return;
    }
    check_block_texts("driver_file", b);
    (void)encode_block(b);
}

// A graph command: a chart of S + 11 lines of 68 characters, or none, or error 6.
void graphs(std::string_view in) {
    try {
        const std::optional<GraphChart> chart = build_graph(in);
        if (!chart) return;
        if (chart->lines.size() != static_cast<std::size_t>(chart->steps) + 11) broken("graphs", "a chart of the wrong height");
        for (const auto& line : chart->lines)
            if (line.size() > max_text_length) broken("graphs", "a chart line longer than a text can be");
    } catch (const RunError& e) {
        if (e.number != err::overflow && e.number != err::bad_argument && e.number != err::out_of_string_space)
            broken("graphs", e.what());
    }
}

// Keys first: a key count, the keys; the rest of the input is returned.
std::vector<ScriptItem> take_keys(std::string_view& in) {
    const std::size_t key_bytes = take_count(in);
    std::vector<ScriptItem> keys = raw_keys(in.substr(0, key_bytes));
    in.remove_prefix(key_bytes);
    return keys;
}

// Two parts: two bytes of length for the first, the rest for the second.
std::pair<std::string_view, std::string_view> take_two(std::string_view& in) {
    const std::size_t first = take_length(in);
    return {in.substr(0, first), in.substr(first)};
}

// The index and table scanner: a fuzzed key file INDEX.QV and a fuzzed
// document, scanned for keys or table marks. Input: flags, two bytes of key
// file length, the key file, the document file.
void index_scan(std::string_view in) {
    const uint8_t flags = take_byte(in);
    const auto [key_file, document] = take_two(in);
    write_bytes(folder() / "INDEX.QV", key_file);
    write_bytes(folder() / "SCAN.DOC", document);
    SharedBlock b = fresh();
    b.job_kind = static_cast<int16_t>(flags & 1 ? 4 : 3);
    b.operation_label = flags & 1 ? "TABLE" : "INDEX";
    b.link_files[0] = "SCAN.DOC";
    b.link_files[1] = flags & 2 ? "SCAN.DOC" : "";  // the same file twice, the pages running on
    b.link_last = static_cast<int16_t>(flags & 2 ? 1 : 0);
    b.link_mode = static_cast<int16_t>(flags & 4 ? 2 : 1);
    b.page_counter = static_cast<int16_t>(flags & 8 ? 32760 : 0);  // near the page counter's end
    run_and_check("index_scan", "TORVALEI", std::move(b), {});
}

// The index and table formatter (request 8): fuzzed entry lines as the
// scanner leaves them, and the answers to the margin and leader questions.
// Input: a key count, the keys, the document file with the entries.
void index_format(std::string_view in) {
    const std::vector<ScriptItem> keys = take_keys(in);
    std::optional<SharedBlock> block = loaded("ENTRIES.DOC", in);
    if (!block) return;
    block->request_code = 8;
    run_and_check("index_format", "calcindex", std::move(*block), keys);
}

// The proportional-spacing preparation over a fuzzed document, the whole of
// it or the current screen. Input: flags, a key count, the keys, the document.
void propspace(std::string_view in) {
    const uint8_t flags = take_byte(in);
    const std::vector<ScriptItem> keys = take_keys(in);
    std::optional<SharedBlock> block = loaded("PROP.DOC", in);
    if (!block) return;
    static const char* const jobs[] = {"J", "O", "S"};
    block->file_name = jobs[flags % 3];
    block->cursor_row = static_cast<int16_t>(flags >> 2);
    block->current_line = static_cast<int16_t>(flags >> 4);
    run_and_check("propspace", "propspace", std::move(*block), keys);
}

// The document format program's block functions on a fuzzed document with
// fuzzed cursor and block words and keys. Input: the function, four bytes
// of block and cursor, a key count, the keys, the document file.
void block_functions(std::string_view in) {
    static const int functions[] = {5, 6, 10, 12, 13, 14, 16, 18, 19};
    const int function = functions[take_byte(in) % std::size(functions)];
    const int first = take_byte(in), last = take_byte(in), cursor = take_byte(in), line = take_byte(in);
    const std::vector<ScriptItem> keys = take_keys(in);
    std::optional<SharedBlock> block = loaded("BLOCK.DOC", in);
    if (!block) return;
    block->function_code = static_cast<int16_t>(function);
    block->block_first = static_cast<int16_t>(first);
    block->block_last = static_cast<int16_t>(last);
    block->cursor_row = static_cast<int16_t>(cursor % 30);
    block->current_line = static_cast<int16_t>(line);
    run_and_check("block_functions", "docformat", std::move(*block), keys);
}

// The file window's viewer and its search on a fuzzed file: the file name is
// typed, then fuzzed keys page, search, append and leave. Input: a key count,
// the keys, the file viewed.
void viewer(std::string_view in) {
    std::vector<ScriptItem> keys = take_keys(in);
    write_bytes(folder() / "VIEW.TXT", in);
    std::vector<ScriptItem> typed = raw_keys("VIEW.TXT\r");
    typed.insert(typed.end(), keys.begin(), keys.end());
    SharedBlock b = fresh();
    b.file_name = "W";
    b.doc_lines[1] = "the document beside the file";
    b.last_line = 1;
    run_and_check("viewer", "filewindow", std::move(b), typed);
}

// The envelope: a fuzzed document with an address block and a fuzzed
// template ENV.QV. Input: two bytes of document length, the document file,
// the template.
void envelope(std::string_view in) {
    const auto [document, form] = take_two(in);
    write_bytes(folder() / "ENV.QV", form);
    std::optional<SharedBlock> block = loaded("ADDRESS.DOC", document);
    if (!block) return;
    block->request_code = 14;
    run_and_check("envelope", "filewindow", std::move(*block), {});
}

constexpr Target all[] = {
    {"document_reader", document_reader, "document files, both readers, saved and read back"},
    {"block_file", block_file, "block files decoded and encoded back"},
    {"escapes", escapes, "byte escapes and key scripts"},
    {"key_decoder", key_decoder, "terminal key sequences"},
    {"set_values", set_values, "--set NAME=VALUE lines"},
    {"help_file", help_file, "the help menu on a fuzzed HELP.QV and keys"},
    {"print_job", print_job, "a fuzzed document printed or paginated, with printer faults"},
    {"footnote_job", footnote_job, "a fuzzed document with a fuzzed footnote file, printed or paginated"},
    {"merge_job", merge_job, "a fuzzed form letter merged with a fuzzed data file and answers"},
    {"convert", convert, "foreign files converted into parts"},
    {"driver_file", driver_file, "printer driver files read and installed"},
    {"graphs", graphs, "graph command lines"},
    {"printer_model", printer_model, "printer byte streams through the preview's model, both profiles"},
    {"index_scan", index_scan, "a fuzzed INDEX.QV and document through the index and table scanner"},
    {"index_format", index_format, "fuzzed index and table entries laid out by the formatter, with answers"},
    {"propspace", propspace, "a fuzzed document prepared for proportional printing"},
    {"block_functions", block_functions, "the document format program's block functions on a fuzzed document and block"},
    {"viewer", viewer, "the file window's viewer and search on a fuzzed file with fuzzed keys"},
    {"envelope", envelope, "the envelope from a fuzzed address block and a fuzzed template"},
};

}  // namespace

std::span<const Target> targets() { return all; }

const Target* find_target(std::string_view name) {
    for (const Target& t : all)
        if (t.name == name) return &t;
    return nullptr;
}

}  // namespace tv::fuzzing
