#!/usr/bin/env bash
# Whole processes side by side (hyperfine): the full print of a 1083-line
# justified document against groff on the same paragraphs, a trivial run
# against /bin/true, and a tool start with a full block file against one
# without, the two of a pair taken in turn, ten runs at a time. Prints each
# pair's medians and minimums and their ratios.
#   bench/compare.sh [BUILD_DIR]      (default: build; needs hyperfine, groff)
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/bench_common.bash compare "${1:-build}" hyperfine groff python3
"$build/bench/make_bench_files" 1083 "$work"
cd "$work"

pair() {  # pair NAME RUNS OURS THEIRS: RUNS each, in rounds of 10 taken in turn
  local name=$1 runs=$2 round
  for round in $(seq 1 $(((runs + 9) / 10))); do
    hyperfine -N -w 2 -r 10 --export-json "$name.$round.json" "$3" "$4" >/dev/null 2>&1
  done
  python3 - "$name" "$name".*.json <<'PY'
import json, statistics, sys
name, paths = sys.argv[1], sys.argv[2:]
rounds = [json.load(open(p))["results"] for p in paths]
def side(k):
    return {"times": [t for r in rounds for t in r[k]["times"]],
            "cpu": statistics.mean(r[k]["user"] + r[k]["system"] for r in rounds)}
def med(x): return statistics.median(x["times"]) * 1000
def low(x): return min(x["times"]) * 1000
def cpu(x): return x["cpu"] * 1000
a, b = side(0), side(1)
print(f"{name:<12} ours {med(a):7.3f} ms (min {low(a):6.3f}, cpu {cpu(a):6.3f})"
      f"   other {med(b):7.3f} ms (min {low(b):6.3f}, cpu {cpu(b):6.3f})"
      f"   ratio {med(a)/med(b):5.2f} (min {low(a)/low(b):5.2f}, cpu {cpu(a)/cpu(b):5.2f})"
      f"   difference {med(a)-med(b):6.3f} ms")
PY
}
pair print 60 "$torvale run propprint --request 2 --doc BENCH.DOC --printer /dev/null" \
  "groff -Tascii $work/bench.roff"
pair start 100 "$torvale run TORVALEX --set error_number=53 --keys x" "/bin/true"
cp BENCH.BLK FULL.BLK
pair block 100 "$torvale run TORVALEX --block $work/FULL.BLK --set error_number=53 --keys x" \
  "$torvale run TORVALEX --set error_number=53 --keys x"
