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
};

class Registry : public ProgramLauncher {
public:
    // Case-insensitive; "X" and "X.EXE" are the same program. nullptr when unknown.
    ProgramFn find(std::string_view name) const;
    bool can_start(std::string_view name) const override { return find(name) != nullptr; }
    std::span<const ProgramEntry> programs() const;
};

}  // namespace tv
