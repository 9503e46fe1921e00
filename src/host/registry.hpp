// The programs the host can start, by the names they are handed off under.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "shared/runtime.hpp"

namespace tv {

using ProgramFn = void (*)(Machine&);

struct ProgramEntry {
    std::string_view name;  // the deliverable's name
    ProgramFn run;
    std::string_view summary;  // what the program does, in one line
    // What starts each of its jobs: request codes, function codes or
    // file_name values, one job after another, separated by "; ".
    std::string_view jobs;
};

class Registry : public ProgramLauncher {
public:
    // Case-insensitive; "X" and "X.EXE" are the same program. nullptr when unknown.
    const ProgramEntry* entry(std::string_view name) const;
    ProgramFn find(std::string_view name) const {
        const ProgramEntry* e = entry(name);
        return e ? e->run : nullptr;
    }
    bool can_start(std::string_view name) const override { return find(name) != nullptr; }
    std::span<const ProgramEntry> programs() const;
};

// The list `torvale run --help` shows: each program, what it does, and what
// starts each of its jobs.
std::string program_list(const Registry& registry);
// A deliverable's own description for its --help.
std::string program_description(const ProgramEntry& entry);

}  // namespace tv
