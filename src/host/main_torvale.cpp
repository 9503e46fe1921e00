#include "host/run_command.hpp"

int main(int argc, char** argv) { return tv::torvale_main(argc, argv); }
