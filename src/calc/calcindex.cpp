#include "calc/calcindex.hpp"

#include "calc/calculator.hpp"

namespace tv {

void run_calcindex(Machine& m) {
    if (m.block.request_code == 8) {
        // The index and table formatter is not part of this build yet: the
        // editor gets control straight back, told the job is done.
        m.block.request_code = 2;
        hand_off(m, "TORVALE.EXE");
    }
    // The calculator installs its own trap and runs until Home.
    Calculator(m).run();
}

}  // namespace tv
