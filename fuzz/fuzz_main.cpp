// The libFuzzer entry of one target; CMake builds one executable a target,
// naming it in TV_FUZZ_TARGET.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz_targets.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const tv::fuzzing::Target* target = tv::fuzzing::find_target(TV_FUZZ_TARGET);
    if (!target) std::abort();
    target->run(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
