#!/usr/bin/env bash
# The index job as a whole process beside grep (hyperfine), every command
# writing its output to a file as a user's would (grep writing to /dev/null
# stops at the first match and is no fair figure):
# (a) `torvale run TORVALEI` over 20 documents of 1083 lines of 72
#     characters with 1080 keys against `grep -F -c -f keys` on the files;
# (b) the same job over 20 documents of 1083 lines of 2400 characters
#     (52 MB) against `grep -F -o -f keys`.
#   bench/index_compare.sh [BUILD_DIR] [RUNS]   (default: build, 10; needs hyperfine)
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/bench_common.bash index_compare "${1:-build}" hyperfine
runs=${2:-10}
"$build/bench/make_index_files" "$work"
cd "$work"

# Every run starts from the same block file, the one a first run leaves (a
# block carried from run to run would number its pages on from the last run
# until the 16-bit page counter wraps, and then record fewer pages).
job() {  # the TORVALEI command line over the 20 files starting with letter $1
  local args="--block $work/B$1.BLK --printer $work/P$1.OUT --set job_kind=3 --set link_mode=1 --set link_last=19"
  for i in $(seq 0 19); do args="$args --set link_files[$i]=$1$i.DOC"; done
  echo "$torvale run TORVALEI $args"
}
files() { for i in $(seq 0 19); do printf '%s%d.DOC ' "$1" "$i"; done; }

first_block() {  # runs the job once and keeps the block it leaves
  $(job "$1") >/dev/null
  cp "$work/B$1.BLK" "$work/B$1.START"
}
first_block D
first_block L
# The files just made are written out first: otherwise the job's one flush of
# its block file also waits for the 54 MB of documents still in the cache
# (a user's documents were written long before), which grep never does.
sync
echo "(a) index job: 20 files x 1083 lines of 72 characters, 1080 keys"
hyperfine -N -w 3 -r "$((runs * 3))" --export-json a.json --prepare "cp $work/BD.START $work/BD.BLK" \
  --output "$work/counts.txt" "$(job D)" "grep -F -c -f keys.txt $(files D)" >/dev/null
echo "(b) index job: 20 files x 1083 lines of 2400 characters ($(cat L*.DOC | wc -c) bytes)"
hyperfine -N -w 1 -r "$runs" --export-json b.json --prepare "cp $work/BL.START $work/BL.BLK" \
  --output "$work/matches.txt" "$(job L)" "grep -F -o -f keys.txt $(files L)" >/dev/null
for f in a b; do
  python3 - "$f.json" <<'PY'
import json, sys
r = json.load(open(sys.argv[1]))["results"]
ours, grep = r[0], r[1]
print(f"  ours   min {ours['min']*1e3:8.1f} ms  median {ours['median']*1e3:8.1f} ms")
print(f"  grep   min {grep['min']*1e3:8.1f} ms  median {grep['median']*1e3:8.1f} ms")
print(f"  ratio  min {ours['min']/grep['min']:.3f}  median {ours['median']/grep['median']:.3f}")
PY
done
