#!/usr/bin/env bash
# Sets up a fresh machine, builds the programs (not the tests), and runs the
# help menu on this terminal with the sample help file. Extra arguments go to
# `torvale run helpmenu`.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
echo "run: building the programs in build/ (the first build takes a minute or two)..."
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
# Ninja shows its progress on one line when it writes to a terminal.
cmake --build build --target tv_programs -j "$(nproc)"
cd build/examples
exec ../src/torvale run helpmenu "$@"
