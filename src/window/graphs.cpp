#include "window/graphs.hpp"

namespace tv {

void run_graphs(Machine& m) {
    m.block.request_code = 2;
    hand_off(m, "TORVALE.EXE");
}

}  // namespace tv
