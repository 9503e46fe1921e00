#!/usr/bin/env bash
# Sets up a fresh machine, builds, and runs the help menu on this terminal with
# the sample help file. Extra arguments go to `torvale run helpmenu`.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh build >/dev/null
cd build/examples
exec ../src/torvale run helpmenu "$@"
