#include "host/preview_dispatch.hpp"
#include "host/run_command.hpp"

int main(int argc, char** argv) {
    if (tv::runs_in_preview_program(argc, argv)) return tv::exec_preview_program(argc, argv);
    return tv::torvale_main(argc, argv);
}
