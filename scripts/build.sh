#!/usr/bin/env bash
# Configures and builds one build folder: build.sh DIR [cmake options...]
# (TV_TARGET=NAME builds only that target, as scripts/run.sh does.)
set -euo pipefail
cd "$(dirname "$0")/.."
dir=$1
shift
launcher=()
# ccache, where installed, makes a rebuild of unchanged sources free; paths
# below the source folder are hashed relative to it, so two checkouts share.
if command -v ccache >/dev/null 2>&1; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}"
  export CCACHE_NOHASHDIR=1
  # the tests' precompiled header is cached too
  export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}"
fi
# Warnings are errors here (and so in CI); later options may turn it off.
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTV_WERROR=ON "${launcher[@]}" "$@" >/dev/null
cmake --build "$dir" -j "$(nproc)" ${TV_TARGET:+--target "$TV_TARGET"}
