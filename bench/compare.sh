#!/usr/bin/env bash
# Whole processes side by side (hyperfine): the full print of a 1083-line
# justified document against groff on the same paragraphs, a trivial run
# against /bin/true, and a tool start with a full block file against one
# without. Prints each pair's medians and minimums and their ratios.
#   bench/compare.sh [BUILD_DIR]      (default: build; needs hyperfine, groff)
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/bench_common.bash compare "${1:-build}" hyperfine groff python3
"$build/bench/make_bench_files" 1083 "$work"
cd "$work"

pair() {  # pair NAME RUNS OURS THEIRS
  local name=$1 runs=$2
  hyperfine -N -w 5 -r "$runs" --export-json "$name.json" "$3" "$4" >/dev/null 2>&1
  python3 - "$name" "$name.json" <<'PY'
import json, statistics, sys
name, path = sys.argv[1], sys.argv[2]
r = json.load(open(path))["results"]
def med(x): return statistics.median(x["times"]) * 1000
def low(x): return min(x["times"]) * 1000
def cpu(x): return (x["user"] + x["system"]) * 1000
a, b = r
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
