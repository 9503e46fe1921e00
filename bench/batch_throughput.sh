#!/usr/bin/env bash
# torvale batch throughput: an archive of generated documents (letters,
# 20-page reports with headers, footnotes and tables, broken files) to PDF +
# text at 1, 2, 4, 8 and all workers: documents per second and the peak
# memory of one worker; beside it, on a sample of the same documents, the
# reference converters one process a document: LibreOffice headless
# converting the text export to PDF (where soffice is installed) and
# groff -Tpdf of the same text.
#   bench/batch_throughput.sh [BUILD_DIR] [DOCUMENTS] [SAMPLE]   (default build 10000 40)
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/bench_common.bash batch_throughput "${1:-build}" python3 groff
count=${2:-10000}
sample=${3:-40}
python3 bench/make_batch_archive.py "$count" "$work/archive"
sync  # the archive on disk before the first run, so its write-back does not slow that run
echo "archive: $count documents, $(du -sh "$work/archive" | cut -f1)"
all=$(nproc)
declare -A rate
for j in 1 2 4 8 "$all"; do
  rm -rf "$work/out"
  start=$(date +%s.%N)
  "$torvale" batch "$work/archive" --out "$work/out" --pdf --text -j "$j" --quiet 2>"$work/summary" || true
  end=$(date +%s.%N)
  "$torvale" batch "$work/archive" --out "$work/out" --pdf --text --force --list >/dev/null
  lines=$(python3 - "$work/out/manifest.jsonl" <<'PY'
import json, sys
print(sum(1 for _ in open(sys.argv[1])))
PY
)
  rate[$j]=$(python3 -c "print(f'{$count / ($end - $start):.1f}')")
  echo "-j $j: ${rate[$j]} documents/s ($lines manifest lines)"
done
# Peak memory of a worker: one more run with the summary shown.
rm -rf "$work/out"
"$torvale" batch "$work/archive" --out "$work/out" --pdf --text 2>&1 | grep -o 'peak worker memory [0-9.]* MB' || true
for j in 2 4 8; do
  python3 -c "print(f'-j $j scaling: {${rate[$j]} / (${rate[1]} * $j):.2f} of linear')"
done

# The reference converters, one process a document, on a sample of good documents.
mapfile -t docs < <(cd "$work/out" && grep -l . $(find . -name '*.DOC.txt' | sort | head -n "$sample"))
mkdir -p "$work/ref"
start=$(date +%s.%N)
for d in "${docs[@]}"; do
  { echo '.ll 6i'; echo '.nf'; sed 's/^\./\\\&./' "$work/out/$d"; } | groff -Tpdf > "$work/ref/$(basename "$d").pdf"
done
end=$(date +%s.%N)
groff_rate=$(python3 -c "print(f'{${#docs[@]} / ($end - $start):.1f}')")
echo "groff -Tpdf, one process a document: $groff_rate documents/s (${#docs[@]} documents)"
if command -v soffice >/dev/null; then
  start=$(date +%s.%N)
  for d in "${docs[@]}"; do
    soffice --headless -env:UserInstallation=file://$work/lo --convert-to pdf --outdir "$work/ref" "$work/out/$d" >/dev/null 2>&1
  done
  end=$(date +%s.%N)
  lo_rate=$(python3 -c "print(f'{${#docs[@]} / ($end - $start):.2f}')")
  echo "soffice --headless --convert-to pdf, one process a document: $lo_rate documents/s"
  python3 -c "print(f'torvale batch -j $all / soffice: {${rate[$all]} / $lo_rate:.0f} times')"
fi
python3 -c "print(f'torvale batch -j 1 / groff: {${rate[1]} / $groff_rate:.1f} times; -j $all / groff: {${rate[$all]} / $groff_rate:.1f} times')"
