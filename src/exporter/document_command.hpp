// `torvale doc export` and `torvale doc import`, carried out by
// torvale-export (which links the package libraries).
#pragma once

namespace tv {

// Runs it; argv[1] is "doc", argv[2] the subcommand.
int document_main(int argc, char** argv);

}  // namespace tv
