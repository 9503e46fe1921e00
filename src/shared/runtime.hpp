// The runtime context every program runs in, and the hand-off between programs.
#pragma once

#include <concepts>
#include <memory>
#include <optional>
#include <string>
#include <vector>
#include <string_view>

#include "shared/console/console.hpp"
#include "shared/base/errors.hpp"
#include "shared/io/files.hpp"
#include "shared/io/printer.hpp"
#include "shared/block/shared_block.hpp"

namespace tv {

// Knows which program names can be started (the host's registry).
class ProgramLauncher {
public:
    virtual ~ProgramLauncher() = default;
    virtual bool can_start(std::string_view name) const = 0;
};

struct MachineSettings {
    DriveMap drives;
    std::string date;              // "MM-DD-YYYY"; empty: the system date
    long string_space = 65535;     // budget of the string-space gauge
};

// A run-time failure that ended a program's job: a trap caught it and handed
// control on, to the error-recovery screen or quietly back to the editor.
// The host reports each one when the run is over.
struct JobFailure {
    std::string program;  // the deliverable that failed
    int number = 0;
    std::string detail;   // what failed: a file, the printer
    std::string reason;   // the operating system's words, when it has any
};

// Everything a program touches: the shared block, the console, the printer,
// the numbered files, the date and the string-space gauge.
struct Machine {
    // The block is taken by reference: it is large (tens of KB of fixed
    // arrays), and a copy of it on the way in costs a start its page faults.
    Machine(SharedBlock&& b, std::unique_ptr<ConsoleBackend> backend, std::unique_ptr<Printer> p,
            MachineSettings s, const ProgramLauncher* program_launcher)
        : block(std::move(b)), console(std::move(backend)), printer(std::move(p)), files(s.drives),
          settings(std::move(s)), launcher(program_launcher) {}
    Machine(const SharedBlock& b, std::unique_ptr<ConsoleBackend> backend, std::unique_ptr<Printer> p,
            MachineSettings s, const ProgramLauncher* program_launcher)
        : block(b), console(std::move(backend)), printer(std::move(p)), files(s.drives),
          settings(std::move(s)), launcher(program_launcher) {}
    // The block made in place by `make_block` (a function that returns
    // it): no temporary of it at all, so a start touches its pages once.
    template <std::invocable MakeBlock>
        requires std::same_as<std::invoke_result_t<MakeBlock>, SharedBlock>
    Machine(MakeBlock&& make_block, std::unique_ptr<ConsoleBackend> backend, std::unique_ptr<Printer> p,
            MachineSettings s, const ProgramLauncher* program_launcher)
        : block(make_block()), console(std::move(backend)), printer(std::move(p)), files(s.drives),
          settings(std::move(s)), launcher(program_launcher) {}

    SharedBlock block;
    Console console;
    std::unique_ptr<Printer> printer;
    Files files;
    MachineSettings settings;
    const ProgramLauncher* launcher = nullptr;
    std::string running;                // the deliverable now running (set by the host)
    std::vector<JobFailure> failures;   // in the order they happened
};

// Notes that a trap caught `e` and the program's job ends on it. Traps that
// resume the program and let the user go on (a local trap that shows a
// message) do not call this.
void note_job_failure(Machine& m, const std::exception& e);

// Runs body under a trap that ends the program's job: a run-time failure is
// noted (note_job_failure) and its number returned. Hand-offs and the end of
// a key script pass through untouched.
template <class Body> std::optional<int> trapped_job(Machine& m, Body&& body) {
    try {
        body();
        return std::nullopt;
    } catch (const std::exception& e) {
        note_job_failure(m, e);
        return error_number_of(e);
    }
}

// Ends the running program and starts the named one ("X" and "X.EXE" are the
// same program). When the target cannot be started, raises run-time error 53
// in the running program instead.
[[noreturn]] void hand_off(const Machine& m, std::string_view name);

// The hand-off an error trap makes: if the target cannot be started, the trap
// would be entered again on the same failure, so the program ends instead.
[[noreturn]] void hand_off_from_trap(const Machine& m, std::string_view name);

// The program name without a trailing ".EXE", upper-cased, for look-ups.
std::string program_key(std::string_view name);
bool is_editor_name(std::string_view name);

// "MM-DD-YYYY": the date setting, else today's date.
std::string today(const Machine& m);

// Free string space: the budget minus the bytes of every text in the block.
long free_string_space(const Machine& m);

// Screen conventions shared by every program.
inline constexpr int normal_fg = 2;
void set_normal_colors(Console& c);                 // 2 on 0
void set_prompt_colors(Console& c, const SharedBlock& b);  // 0 on back_color
// Clears row 25 in prompt colours and writes the prompt there.
void show_prompt(Console& c, const SharedBlock& b, std::string_view prompt);

}  // namespace tv
