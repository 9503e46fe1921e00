#!/usr/bin/env bash
# The printout preview against groff, as whole processes side by side
# (hyperfine): drawing the printout of the 1083-line justified document
# (about 20 sheets) to PDF and to PNG pages against `groff -Tps` and
# `groff -Tpdf` typesetting the same paragraphs; also the text preview and
# the print-and-draw in one step.
#   bench/preview_vs_groff.sh [BUILD_DIR] [RUNS]   (default: build, 20; needs hyperfine, groff)
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/bench_common.bash preview_vs_groff "${1:-build}" hyperfine groff python3
runs=${2:-20}
"$build/bench/make_bench_files" 1083 "$work"
cd "$work"
"$torvale" run propprint --request 2 --doc BENCH.DOC --printer "$work/BENCH.OUT"
"$torvale" preview BENCH.OUT --pdf check.pdf
sheets=$(pdfinfo check.pdf 2>/dev/null | awk '/^Pages:/ {print $2}')
echo "printout: $(wc -c < BENCH.OUT) bytes, ${sheets:-?} sheets"

hyperfine -N -w 3 -r "$runs" --export-json times.json \
  "$torvale preview $work/BENCH.OUT --pdf $work/out.pdf" \
  "$torvale preview $work/BENCH.OUT --png $work/pages" \
  "groff -Tps $work/bench.roff" \
  "groff -Tpdf $work/bench.roff" \
  "$torvale preview $work/BENCH.OUT --text $work/out.txt" \
  "$torvale print $work/BENCH.DOC --pdf $work/both.pdf" >/dev/null 2>&1
python3 - times.json <<'PY'
import json, statistics, sys
r = json.load(open(sys.argv[1]))["results"]
names = ["preview --pdf", "preview --png", "groff -Tps", "groff -Tpdf", "preview --text", "print --pdf"]
med = [statistics.median(x["times"]) * 1000 for x in r]
low = [x["min"] * 1000 for x in r]
for name, m, l, x in zip(names, med, low, r):
    print(f"{name:<16} min {l:7.2f} ms  median {m:7.2f} ms   cpu {(x['user'] + x['system']) * 1000:6.2f} ms")
print(f"preview --pdf / groff -Tps: {med[0] / med[2]:.2f}; --pdf / groff -Tpdf: {med[0] / med[3]:.2f}")
print(f"preview --png / preview --pdf: {med[1] / med[0]:.2f} (min {low[1] / low[0]:.2f}); --png / groff -Tpdf: {med[1] / med[3]:.2f}")
PY
