// Replays corpus files through a fuzz target, in every build (no libFuzzer
// needed): replay_corpus TARGET PATH... (a folder stands for every file in it).
// A broken invariant aborts, which fails the test that runs this.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <vector>

#include "fuzz_targets.hpp"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::cerr << "usage: replay_corpus TARGET PATH...\ntargets:";
        for (const auto& t : tv::fuzzing::targets()) std::cerr << " " << t.name;
        std::cerr << "\n";
        return 2;
    }
    const tv::fuzzing::Target* target = tv::fuzzing::find_target(argv[1]);
    if (!target) {
        std::cerr << "replay_corpus: no target " << argv[1] << "\n";
        return 2;
    }
    std::vector<std::filesystem::path> files;
    for (int i = 2; i < argc; ++i) {
        const std::filesystem::path p = std::filesystem::absolute(argv[i]);
        if (std::filesystem::is_directory(p)) {
            for (const auto& e : std::filesystem::directory_iterator(p))
                if (e.is_regular_file()) files.push_back(e.path());
        } else {
            files.push_back(p);
        }
    }
    std::sort(files.begin(), files.end());
    if (files.empty()) {
        std::cerr << "replay_corpus: no inputs for " << argv[1] << "\n";
        return 1;
    }
    for (const auto& f : files) {
        std::ifstream in(f, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        if (!in) {
            std::cerr << "replay_corpus: cannot read " << f << "\n";
            return 1;
        }
        target->run(s.str());
    }
    std::cout << argv[1] << ": " << files.size() << " inputs replayed\n";
    return 0;
}
