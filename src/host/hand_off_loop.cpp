#include "host/hand_off_loop.hpp"

namespace tv {

namespace {

// A run that hands off more often than this is taken to be stuck in a loop.
constexpr int max_hand_offs = 100000;

}  // namespace

int exit_status(RunOutcome o) {
    switch (o) {
    case RunOutcome::Editor: return exit_editor;
    case RunOutcome::KeysExhausted: return exit_keys_ran_out;
    case RunOutcome::Ended: return exit_no_hand_off;
    case RunOutcome::Fault: return exit_fault;
    }
    return exit_fault;
}

RunResult follow_hand_offs(Machine& m, const Registry& registry, std::string_view program, std::ostream* trace) {
    RunResult r;
    std::string current(program);
    for (int hops = 0;; ++hops) {
        r.last_program = current;
        const ProgramEntry* entry = registry.entry(current);
        const ProgramFn run = entry ? entry->run : nullptr;
        if (!run || hops > max_hand_offs) {
            r.outcome = RunOutcome::Fault;
            r.message = run ? "more than " + std::to_string(max_hand_offs) + " hand-offs: the programs hand control round in a loop"
                            : "no program named " + current;
            return r;
        }
        m.running = std::string(entry->name);
        const std::size_t failures_before = m.failures.size();
        try {
            run(m);
            r.outcome = RunOutcome::Ended;
            r.message = current + " ended without handing control on";
            return r;
        } catch (const HandOff& h) {
            if (trace) *trace << h.target << "\n" << std::flush;
            // A program hands control to the error-recovery screen only from
            // its error trap; a trap that did not say what failed still counts.
            if (program_key(h.target) == "TORVALEX" && program_key(entry->name) != "TORVALEX" &&
                m.failures.size() == failures_before)
                m.failures.push_back(JobFailure{m.running, m.block.error_number, {}, {}});
            if (is_editor_name(h.target)) {
                r.outcome = RunOutcome::Editor;
                return r;
            }
            current = h.target;
        } catch (const KeysExhausted&) {
            r.outcome = RunOutcome::KeysExhausted;
            return r;
        } catch (const ProgramEnd&) {
            r.outcome = RunOutcome::Ended;
            r.message.clear();
            return r;
        } catch (const RunError& e) {
            // A failure no trap caught ends the program, as it would end a real one.
            r.outcome = RunOutcome::Ended;
            r.message = current + " stopped on " + e.what();
            return r;
        } catch (const std::exception& e) {
            r.outcome = RunOutcome::Fault;
            r.message = e.what();
            return r;
        }
    }
}

}  // namespace tv
