#!/usr/bin/env bash
# Sets up a fresh machine, builds the programs (not the tests), and runs the
# help menu on this terminal with the sample help file. Extra arguments go to
# `torvale run helpmenu`.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
echo "run: building the programs in build/ (the first build takes a minute or two)..."
# The programs, the example files and the manual page (so that the README's
# install command works next); ninja shows its progress on one line on a terminal.
TV_TARGET=tv_programs scripts/build.sh build
cd build/examples
exec ../src/torvale run helpmenu "$@"
