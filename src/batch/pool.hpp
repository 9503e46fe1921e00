// The workers of a batch: N processes forked from the batch (which has the
// drawing libraries and their fonts loaded already), each converting one
// document at a time as the batch gives them out. A worker that crashes,
// runs out of its memory limit or outlives its time costs only its own
// document: the batch records why, starts another worker and goes on. A
// worker retires after many documents or when it has grown, so memory stays
// bounded over a long run. Ctrl-C,
// SIGTERM and SIGHUP reach the batch alone: it stops the workers, keeps
// every line already written and ends, so that the next run goes on from
// there.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>

#include "batch/manifest.hpp"

namespace tv::batch {

struct PoolOptions {
    unsigned workers = 1;
    std::chrono::milliseconds timeout{60000};
    long memory_limit = 0;  // bytes of address space a worker may use; 0: no limit
};

struct PoolCallbacks {
    // Runs in a worker: converts document `index`; `slot` (0..workers-1)
    // tells the workers running at one time apart.
    std::function<ManifestLine(std::size_t index, unsigned slot)> work;
    // Runs in the batch when the worker of `index` has ended, with its line
    // (made up by the batch when the worker could not give one).
    std::function<void(std::size_t index, const ManifestLine& line)> done;
    // Runs in the batch when a worker process has ended: its peak memory.
    std::function<void(long peak_kb)> worker_ended;
    // Runs in the batch for a worker it stopped (its time ran out, or the
    // batch was interrupted): the place to remove what it left half-written.
    std::function<void(std::size_t index)> stopped;
    // Called at least every 100 ms while the batch waits (progress).
    std::function<void()> tick;
    // The relative path of document `index`, for made-up lines.
    std::function<std::string(std::size_t index)> name;
};

struct PoolEnd {
    bool interrupted = false;
    int signal = 0;  // the signal that interrupted it
};

PoolEnd run_pool(std::size_t count, const PoolOptions& options, const PoolCallbacks& callbacks);

}  // namespace tv::batch
