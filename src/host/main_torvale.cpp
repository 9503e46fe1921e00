#include "host/preview_dispatch.hpp"
#include "host/run_command.hpp"

int main(int argc, char** argv) {
    if (argc > 1 && tv::is_preview_command(argv[1])) return tv::exec_preview_program(argc, argv);
    return tv::torvale_main(argc, argv);
}
