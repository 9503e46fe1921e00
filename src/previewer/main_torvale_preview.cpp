// torvale-preview: the drawing half of torvale (`torvale preview`, `torvale
// print`), started by torvale with its own arguments.
#include "previewer/preview_command.hpp"

int main(int argc, char** argv) { return tv::preview_main(argc, argv); }
