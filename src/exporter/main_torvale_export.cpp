// torvale-export: the document conversions of torvale (`torvale doc export`,
// `torvale doc import`), started by torvale with its own arguments. It links
// the package libraries and nothing of the drawing, so that it starts quickly.
#include <iostream>
#include <malloc.h>

#include "exporter/document_command.hpp"
#include "host/preview_dispatch.hpp"

int main(int argc, char** argv) {
    // A short run that builds its outputs in memory: large buffers come from
    // the heap and stay there until the end, instead of being mapped,
    // faulted in and unmapped again for each part of each package.
    mallopt(M_MMAP_THRESHOLD, 64 << 20);
    mallopt(M_TRIM_THRESHOLD, 128 << 20);
    if (tv::runs_in_export_program(argc, argv)) return tv::document_main(argc, argv);
    std::cerr << "torvale-export: converts documents for torvale; run it as torvale doc export FILE ... or torvale doc "
                 "import IN ... (--help)\n";
    return 2;
}
