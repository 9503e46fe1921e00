/*
 * Moves control between programs by exception and supplies helpers that work on the shared Machine
 * and its console. hand_off() leaves by throwing: HandOff when the name is the editor or the
 * launcher can start it, otherwise a RunError in the running program. An error trap uses
 * hand_off_from_trap(), which turns that RunError into ProgramEnd.
 */
#include "shared/runtime.hpp"

#include <cctype>
#include <ctime>

namespace tv {

std::string program_key(std::string_view name) {
    std::string k(name);
    for (auto& c : k) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // A bare ".exe" is not stripped, so the key never becomes empty here.
    if (k.size() > 4 && k.compare(k.size() - 4, 4, ".EXE") == 0) k.resize(k.size() - 4);
    return k;
}

bool is_editor_name(std::string_view name) { return program_key(name) == "TORVALE"; }

void hand_off(const Machine& m, std::string_view name) {
    if (!is_editor_name(name) && !(m.launcher && m.launcher->can_start(name)))
        throw RunError(err::file_not_found, "cannot start " + std::string(name));
    throw HandOff{std::string(name)};
}

void hand_off_from_trap(const Machine& m, std::string_view name) {
    try {
        hand_off(m, name);
    } catch (const RunError&) {
        throw ProgramEnd{};
    }
}

void note_job_failure(Machine& m, const std::exception& e) {
    JobFailure f{m.running, error_number_of(e), {}, {}};
    // Only a RunError has its detail and reason copied apart; other exceptions give their what()
    // text as the detail.
    if (const auto* r = dynamic_cast<const RunError*>(&e)) {
        f.detail = r->detail;
        f.reason = r->reason;
    } else {
        f.detail = e.what();
    }
    m.failures.push_back(std::move(f));
}

std::string today(const Machine& m) {
    if (!m.settings.date.empty()) return m.settings.date;
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    ::localtime_r(&now, &tm);
    char buf[16];
    std::strftime(buf, sizeof buf, "%m-%d-%Y", &tm);
    return buf;
}

long free_string_space(const Machine& m) {
    const long free = m.settings.string_space - static_cast<long>(text_bytes(m.block));
    // Text past the budget reads as 0, not as negative space.
    return free < 0 ? 0 : free;
}

void set_normal_colors(Console& c) { c.set_colors(normal_fg, 0); }

void set_prompt_colors(Console& c, const SharedBlock& b) { c.set_colors(0, b.back_color & 15); }

void show_prompt(Console& c, const SharedBlock& b, std::string_view prompt) {
    set_prompt_colors(c, b);
    c.clear_status_row();
    c.write(prompt);
}

}  // namespace tv
