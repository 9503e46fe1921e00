// The fuzz targets: every parser and engine that takes bytes from outside,
// each a function over one input that aborts when an invariant breaks (an
// unexpected exception, a text the block cannot hold, a round trip that does
// not come back, output past its bound). The libFuzzer mains (fuzz_main.cpp)
// and the corpus replay test (replay_corpus.cpp) call the same functions, so
// a finding saved into fuzz/corpus/TARGET/ stays a regression input.
#pragma once

#include <span>
#include <string_view>

namespace tv::fuzzing {

struct Target {
    std::string_view name;  // also the corpus folder fuzz/corpus/NAME
    void (*run)(std::string_view input);
    std::string_view what;
};

std::span<const Target> targets();
const Target* find_target(std::string_view name);

// The printout preview's target (fuzz_preview.cpp).
void printer_model(std::string_view input);

// Aborts with a message naming the target's broken invariant.
[[noreturn]] void broken(std::string_view target, std::string_view what);

}  // namespace tv::fuzzing
