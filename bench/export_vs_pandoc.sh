#!/usr/bin/env bash
# Export against pandoc, as whole processes side by side (hyperfine): the
# 1083-line document (a full block: paragraphs, centred and fixed-pitch
# lines) to all five formats in one call of `torvale doc export`, beside
# `pandoc` converting the same document's Markdown export to DOCX.
#   bench/export_vs_pandoc.sh [BUILD_DIR] [RUNS]   (default: build, 20; needs hyperfine, pandoc)
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/bench_common.bash export_vs_pandoc "${1:-build}" hyperfine pandoc python3
runs=${2:-20}
"$build/bench/make_bench_files" 1083 "$work"
cd "$work"
all="$torvale doc export $work/BENCH.DOC --odt $work/out.odt --docx $work/out.docx --html $work/out.html --md $work/out.md --text $work/out.txt"
$all
echo "document: $(grep -c $'\r' BENCH.DOC) lines; exports: $(wc -c < out.odt) B odt, $(wc -c < out.docx) B docx, $(wc -c < out.html) B html, $(wc -c < out.md) B md"

hyperfine -N -w 3 -r "$runs" --export-json times.json \
  "$all" \
  "pandoc -f commonmark+footnotes+pipe_tables -t docx -o $work/pandoc.docx $work/out.md" >/dev/null 2>&1
python3 - times.json <<'PY'
import json, statistics, sys
r = json.load(open(sys.argv[1]))["results"]
names = ["torvale doc export (5 formats)", "pandoc md -> docx"]
med = [statistics.median(x["times"]) * 1000 for x in r]
for name, m, x in zip(names, med, r):
    print(f"{name:<32} min {x['min'] * 1000:8.2f} ms  median {m:8.2f} ms")
print(f"pandoc / torvale: {med[1] / med[0]:.1f} times (goal: at least 20; torvale under 50 ms)")
PY
