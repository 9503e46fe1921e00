// The stand-in editor on a document that fills the block (1083 lines): the
// work of one typed key and its echo (the key handled, the screen drawn, the
// changed cells rendered as terminal output), a key whose word wrap runs
// through a whole long paragraph, scrolling a page, a full redraw, the same
// on a 200x60 terminal, and one step of undo or redo.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "editor/editor.hpp"
#include "host/editor_defaults.hpp"
#include "terminal/ansi_render.hpp"
#include "shared/base/keys.hpp"
#include "shared/console/scripted_backend.hpp"

namespace tv::editor {
namespace {

class NoTools : public EditorHost {
public:
    bool has_program(std::string_view) const override { return false; }
    ToolRun run_program(Machine&, std::string_view) override { return {}; }
    std::string preview_last_print(Machine&) override { return {}; }
};

// Lines of `width` characters, margin 10, length 60; a paragraph mark on
// every line when `paragraphs`, else one paragraph of the whole document.
std::unique_ptr<Machine> full_document(bool paragraphs, int lines = max_text_lines, std::size_t width = 59,
                                       std::pair<int, int> size = {screen_cols, screen_rows}) {
    SharedBlock b = fresh_block();
    b.last_line = static_cast<int16_t>(lines);
    for (int i = 1; i <= lines; ++i) {
        std::string text = "line " + std::to_string(i) + " of the benchmark text, words to wrap over";
        text.resize(width, 'x');
        if (paragraphs) text += '\x14';
        b.doc_lines[static_cast<std::size_t>(i)] = text;
        b.attr(i, 0) = 10;
        b.attr(i, 1) = 60;
    }
    b.doc_name = "BENCH.DOC";
    auto backend = std::make_unique<ScriptedBackend>();
    backend->set_size(size.first, size.second);
    auto m = std::make_unique<Machine>(std::move(b), std::move(backend), std::make_unique<Printer>(), MachineSettings{},
                                       nullptr);
    prepare_block(m->block);
    return m;
}

void go_to_middle(Machine& m, NoTools& host, Session& s) {
    for (int i = 0; i < 22; ++i) handle_key(m, host, s, key::extended(key::pgdn_scan));
}

// The whole terminal at 200x60.
constexpr std::pair<int, int> wide = {200, 60};
constexpr std::pair<int, int> standard = {screen_cols, screen_rows};

// What the terminal is sent: the editor's frame, or the 80x25 screen.
Frame shown_of(const Machine& m) {
    return m.console.frame() ? m.console.composed_frame() : centred_frame(m.console.screen(), screen_cols, screen_rows);
}

// Two keys in turn on a full document, from its middle, each handled, the
// screen drawn and the difference rendered as terminal output.
void alternate_keys(benchmark::State& state, const std::string& first, const std::string& second,
                    std::pair<int, int> size = standard, std::size_t width = 59) {
    auto m = full_document(true, max_text_lines, width, size);
    NoTools host;
    Session s;
    go_to_middle(*m, host, s);
    draw_screen(*m, s);
    Frame shown = shown_of(*m);
    const CursorView cursor;
    bool odd = false;
    for (auto _ : state) {
        handle_key(*m, host, s, odd ? second : first);
        odd = !odd;
        draw_screen(*m, s);
        Frame next = shown_of(*m);
        const std::string out = render_frame(&shown, next, cursor, cursor);
        benchmark::DoNotOptimize(out.data());
        shown = std::move(next);
    }
}

// The whole display drawn and rendered as if the terminal showed nothing.
void full_redraw(benchmark::State& state, std::pair<int, int> size, std::size_t width) {
    auto m = full_document(true, max_text_lines, width, size);
    NoTools host;
    Session s;
    go_to_middle(*m, host, s);
    const CursorView cursor;
    for (auto _ : state) {
        draw_screen(*m, s);
        const std::string out = render_frame(nullptr, shown_of(*m), cursor, cursor);
        benchmark::DoNotOptimize(out.data());
    }
}

// One key typed and echoed (a letter, then Backspace).
void BM_KeyAndEcho(benchmark::State& state) { alternate_keys(state, "x", std::string(1, key::backspace)); }
BENCHMARK(BM_KeyAndEcho);

// The worst key: a word pushed down through a paragraph of 1082 full lines,
// the last one going to a new line 1083.
void BM_KeyWrapThroughWholeDocument(benchmark::State& state) {
    auto m = full_document(false, max_text_lines - 1, 60);
    NoTools host;
    Session s;
    draw_screen(*m, s);
    Screen shown = m->console.screen();
    const CursorView cursor;
    for (auto _ : state) {
        state.PauseTiming();
        m = full_document(false, max_text_lines - 1, 60);
        state.ResumeTiming();
        handle_key(*m, host, s, "x");
        if (m->block.last_line != max_text_lines) state.SkipWithError("the wrap did not reach the end");
        draw_screen(*m, s);
        const std::string out = render_ansi(&shown, m->console.screen(), cursor, cursor);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_KeyWrapThroughWholeDocument);

// PgDn and PgUp in turn: every text row changes.
void BM_ScrollPage(benchmark::State& state) {
    alternate_keys(state, key::extended(key::pgdn_scan), key::extended(key::pgup_scan));
}
BENCHMARK(BM_ScrollPage);

void BM_FullRedraw(benchmark::State& state) { full_redraw(state, standard, 59); }
BENCHMARK(BM_FullRedraw);

// One key typed and echoed on a 200x60 terminal, lines as wide as it.
void BM_KeyAndEcho200x60(benchmark::State& state) {
    alternate_keys(state, "x", std::string(1, key::backspace), wide, 190);
}
BENCHMARK(BM_KeyAndEcho200x60);

void BM_FullRedraw200x60(benchmark::State& state) { full_redraw(state, wide, 190); }
BENCHMARK(BM_FullRedraw200x60);

// One step of undo, then of redo, in turn, on a long document with 1000
// steps behind it (each key handled: the history also compares the document).
void BM_UndoRedoStep(benchmark::State& state) {
    // Room for the lines the typing wraps onto.
    auto m = full_document(true, max_text_lines - 100);
    NoTools host;
    Session s;
    go_to_middle(*m, host, s);
    for (int i = 0; i < 1000; ++i) handle_key(*m, host, s, i % 3 == 2 ? std::string(1, key::backspace) : std::string("y"));
    const std::string undo = key::extended(key::alt_scan('U')), redo = key::extended(key::alt_scan('E'));
    bool odd = false;
    for (auto _ : state) {
        handle_key(*m, host, s, odd ? redo : undo);
        odd = !odd;
    }
    if (s.history.undo_steps() < 990)
        state.SkipWithError(("the history lost steps: " + std::to_string(s.history.undo_steps())).c_str());
}
BENCHMARK(BM_UndoRedoStep);

}  // namespace
}  // namespace tv::editor

BENCHMARK_MAIN();
