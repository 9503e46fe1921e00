#!/usr/bin/env bash
# Runs the libFuzzer targets for a given number of executions each and
# prints how many each reached. Build them first (clang):
#   CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DTV_FUZZ=ON -DTV_BUILD_TESTS=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo
#   cmake --build build-fuzz
# Usage: fuzz/run_fuzzers.sh [-j JOBS] [-t SECONDS] [RUNS] [TARGET...]
#   RUNS executions each (default 1000000), or at most SECONDS each with -t;
#   all targets by default, JOBS of them at a time.
# Each target grows its own corpus in build-fuzz/corpus/TARGET, starting from
# the seeds in fuzz/corpus/TARGET; a crash leaves its input in
# build-fuzz/findings/TARGET/ (copy it into fuzz/corpus/TARGET/ once fixed).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(dirname "$here")
bin=${TV_FUZZ_BUILD:-$top/build-fuzz}/fuzz
jobs=1
seconds=0
while [ $# -gt 0 ]; do
  case "$1" in
  -j) jobs=$2; shift 2 ;;
  -t) seconds=$2; shift 2 ;;
  *) break ;;
  esac
done
runs=${1:-1000000}
shift || true
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for f in "$bin"/fuzz_*; do targets+=("$(basename "$f" | sed 's/^fuzz_//')"); done
fi
status=0
run_one() {
  local t=$1
  local work=${TV_FUZZ_BUILD:-$top/build-fuzz}
  mkdir -p "$work/corpus/$t" "$work/findings/$t"
  local log="$work/findings/$t/last.log"
  local start=$SECONDS
  local budget=()
  if [ "$seconds" -gt 0 ]; then budget=(-max_total_time="$seconds"); fi
  # Inputs up to 64 KB; the mail merge's up to 4 KB, since its cost grows as
  # the records times the form (both parts of one input).
  local max_len=65536
  case "$t" in merge_job) max_len=4096 ;; esac
  # A small sanitizer quarantine keeps the fuzzer's own memory down; one
  # allocation of 256 MB or more is a finding (no input may cost that).
  export ASAN_OPTIONS=${ASAN_OPTIONS:-quarantine_size_mb=32}
  # The inputs are written to files; a memory file system keeps that quick.
  if [ -z "${TMPDIR:-}" ] && [ -d /dev/shm ]; then export TMPDIR=/dev/shm; fi
  if "$bin/fuzz_$t" -runs="$runs" "${budget[@]}" -max_len="$max_len" -rss_limit_mb=2048 -malloc_limit_mb=256 -timeout=10 -print_final_stats=1 \
       -artifact_prefix="$work/findings/$t/" "$work/corpus/$t" "$here/corpus/$t" >"$log" 2>&1; then
    local execs rate
    execs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo '?')
    rate=$(grep -o 'stat::average_exec_per_sec: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo '?')
    printf '%-16s %12s executions  %5ss  %7s/s  ok\n' "$t" "$execs" $((SECONDS - start)) "$rate"
  else
    printf '%-16s FAILED after %ss: see %s\n' "$t" $((SECONDS - start)) "$log"
    return 1
  fi
}
export -f run_one
export bin runs seconds here top
if [ "$jobs" -gt 1 ]; then
  printf '%s\n' "${targets[@]}" | xargs -P "$jobs" -I{} bash -c 'run_one {}' || status=1
else
  for t in "${targets[@]}"; do run_one "$t" || status=1; done
fi
exit $status
