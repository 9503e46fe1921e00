#include "host/registry.hpp"

#include "calc/calcindex.hpp"
#include "help/helpmenu.hpp"
#include "indexscan/torvalei.hpp"
#include "print/propprint.hpp"
#include "recovery/torvalex.hpp"

namespace tv {
namespace {

// One line a program.
constexpr ProgramEntry entries[] = {
    {"TORVALEX", run_torvalex},
    {"helpmenu", run_helpmenu},
    {"calcindex", run_calcindex},
    {"propprint", run_propprint},
    {"TORVALEI", run_torvalei},
};

}  // namespace

std::span<const ProgramEntry> Registry::programs() const { return entries; }

ProgramFn Registry::find(std::string_view name) const {
    const std::string key = program_key(name);
    for (const auto& e : entries)
        if (program_key(e.name) == key) return e.run;
    return nullptr;
}

}  // namespace tv
