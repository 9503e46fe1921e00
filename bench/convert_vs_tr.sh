#!/usr/bin/env bash
# The file window's convert job against `tr -cd` doing the same character
# filter (keep line feeds and 32..126) on the same source, side by side:
# wall time, CPU and peak memory of each, and the ratio of the wall times.
# Three conversions: into an empty folder, again over the parts the first
# left, and a source of one line without any line end (peak memory).
#   bench/convert_vs_tr.sh [BUILD_DIR] [MEGABYTES]   (default: build, 100)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
mb=${2:-100}
torvale=$(realpath "$build/src/torvale")
[ -x "$torvale" ] || { echo "convert_vs_tr: build first" >&2; exit 2; }
[ -x /usr/bin/time ] || { echo "convert_vs_tr: /usr/bin/time is needed (apt-get install time)" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# A source of short lines with tabs, form feeds, escapes and bytes above 126.
printf 'alpha\tbeta gamma\014 delta \001eps\351ilon zeta\r\n\033[1mtheta\033[0m iota kappa lambda mu nu xi omicron\r\nshort\r\n' > chunk
while [ "$(stat -c %s chunk)" -lt $((mb * 1024 * 1024)) ]; do cat chunk chunk > c2 && mv c2 chunk; done
head -c $((mb * 1024 * 1024)) chunk > SRC.TXT && rm chunk
tr -d '\n' < SRC.TXT > ONE.TXT
sync

measure() {  # measure NAME COMMAND...: prints "NAME wall user sys peakKB"
  local name=$1; shift
  /usr/bin/time -f "$name %e %U %S %M" "$@" 2> time.out >/dev/null || { cat time.out >&2; exit 1; }
  tail -n 1 time.out
}
job=("$torvale" run filewindow --file-name U --keys)
ours=$(measure convert "${job[@]}" '1SRC.TXT<Enter>4')
parts=$(ls TEMP*.QV | wc -l)
again=$(measure again "${job[@]}" '1SRC.TXT<Enter>4')
rm -f TEMP*.QV
theirs=$(measure tr sh -c "tr -cd '\\n\\040-\\176' < SRC.TXT > TR.OUT && sync")
rm -f TR.OUT
one=$(measure one-line "${job[@]}" '1ONE.TXT<Enter>4')
rm -f TEMP*.QV
tr_one=$(measure tr-one sh -c "tr -cd '\\n\\040-\\176' < ONE.TXT > TR.OUT && sync")
printf '%s MB source, %s parts\n' "$mb" "$parts"
printf '%-9s %8s %8s %8s %10s\n' job wall_s user_s sys_s peak_kB
for row in "$ours" "$again" "$theirs" "$one" "$tr_one"; do printf '%-9s %8s %8s %8s %10s\n' $row; done
wall() { echo "$1" | cut -d' ' -f2; }
awk -v a="$(wall "$ours")" -v g="$(wall "$again")" -v b="$(wall "$theirs")" -v o="$(wall "$one")" -v t="$(wall "$tr_one")" \
  'BEGIN { printf "ratio convert/tr (wall): %.2f; over existing parts %.2f; one line %.2f\n", a / b, g / b, o / t }'
