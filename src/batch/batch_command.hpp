// `torvale batch SRC... --out DIR [outputs]`: converts a tree of documents
// on every core, resumes where an earlier run stopped, takes one shard of
// the tree for runs on many machines; `torvale batch --merge-manifests DIR`
// joins the shards' manifests.
#pragma once

namespace tv::batch {

// argv[0] is "batch". Exit status: 0 every document converted (or already
// done); 5 some failed (the summary says how many; the manifest says why);
// 2 bad usage; 1 internal fault; 128 + the signal when interrupted.
int batch_main(int argc, char** argv);

}  // namespace tv::batch
