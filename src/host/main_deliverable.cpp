// The main of every deliverable executable; CMake gives each its program name.
#include "host/run_command.hpp"

int main(int argc, char** argv) { return tv::deliverable_main(TV_PROGRAM_NAME, argc, argv); }
