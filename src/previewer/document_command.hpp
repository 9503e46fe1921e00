// `torvale doc export` and `torvale doc import`, carried out by
// torvale-preview (which links the package libraries).
#pragma once

namespace tv {

// "doc export ..." or "doc import ...".
bool is_document_conversion(int argc, char** argv);
// Runs it; argv[1] is "doc", argv[2] the subcommand.
int document_main(int argc, char** argv);

}  // namespace tv
