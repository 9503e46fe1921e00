#!/usr/bin/env bash
# Peak memory of the printout preview against the size of its stream: the
# printout of the 1083-line document repeated to MEGABYTES (default 64, the
# printer limit of one job), drawn to text, to PDF and (the first 50 sheets)
# to PNG, each peak beside `cat` of the same stream.
#   bench/preview_memory.sh [BUILD_DIR] [MEGABYTES]
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/bench_common.bash preview_memory "${1:-build}"
mb=${2:-64}
[ -x /usr/bin/time ] || { echo "preview_memory: /usr/bin/time is needed (apt-get install time)" >&2; exit 2; }
"$build/bench/make_bench_files" 1083 "$work" >/dev/null
cd "$work"
"$torvale" run propprint --request 2 --doc BENCH.DOC --printer "$work/ONE.OUT" >/dev/null
while [ "$(stat -c %s ONE.OUT)" -lt $((mb * 1024 * 1024)) ]; do cat ONE.OUT ONE.OUT > TWO.OUT && mv TWO.OUT ONE.OUT; done
head -c $((mb * 1024 * 1024)) ONE.OUT > BIG.OUT && rm ONE.OUT
measure() {  # NAME COMMAND...: the wall time and peak resident memory
  local name=$1; shift
  /usr/bin/time -f "%e %M" "$@" 2> time.out >/dev/null || { cat time.out >&2; exit 1; }
  printf '%-22s %8s s %10s kB\n' "$name" $(tail -n 1 time.out)
}
echo "stream: $(stat -c %s BIG.OUT) bytes"
measure "preview --text" "$torvale" preview BIG.OUT --text out.txt
measure "preview --pdf" "$torvale" preview BIG.OUT --pdf out.pdf
measure "preview --png (50)" "$torvale" preview BIG.OUT --png pages --pages 1-50
measure "cat" cat BIG.OUT
