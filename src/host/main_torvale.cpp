/*
 * Hands the whole command line to the export or preview helper when its subcommand belongs there,
 * else runs torvale_main.
 */
#include "host/preview_dispatch.hpp"
#include "host/run_command.hpp"

int main(int argc, char** argv) {
    if (tv::runs_in_export_program(argc, argv)) return tv::exec_helper_program(tv::export_program(), argc, argv);
    if (tv::runs_in_preview_program(argc, argv)) return tv::exec_helper_program(tv::preview_program(), argc, argv);
    return tv::torvale_main(argc, argv);
}
