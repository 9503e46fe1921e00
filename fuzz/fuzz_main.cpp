// The libFuzzer entry of one target; CMake builds one executable a target,
// naming it in TV_FUZZ_TARGET.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_targets.hpp"

namespace {

// The targets work in a folder of their own (the programs open bare names
// in the current folder), so corpus folders and the artifact prefix given
// relative to where the fuzzer was started are made absolute before
// libFuzzer reads them; without a prefix, findings land where it was started.
void absolute_paths(int* argc, char*** argv) {
    static std::vector<std::string> args;
    static std::vector<char*> pointers;
    const std::filesystem::path here = std::filesystem::current_path();
    bool prefix = false;
    for (int i = 0; i < *argc; ++i) {
        std::string a = (*argv)[i];
        for (const std::string_view flag : {"-artifact_prefix=", "-exact_artifact_path=", "-dict="}) {
            if (a.starts_with(flag) && a.size() > flag.size()) {
                const std::filesystem::path p = a.substr(flag.size());
                a = std::string(flag) + (p.is_absolute() ? p : here / p).string();
                prefix = prefix || flag == "-artifact_prefix=" || flag == "-exact_artifact_path=";
            }
        }
        if (i > 0 && !a.empty() && a[0] != '-' && std::filesystem::path(a).is_relative()) a = (here / a).string();
        args.push_back(a);
    }
    if (!prefix) args.push_back("-artifact_prefix=" + (here / "").string());
    for (std::string& a : args) pointers.push_back(a.data());
    pointers.push_back(nullptr);
    *argc = static_cast<int>(args.size());
    *argv = pointers.data();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    absolute_paths(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const tv::fuzzing::Target* target = tv::fuzzing::find_target(TV_FUZZ_TARGET);
    if (!target) std::abort();
    target->run(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
