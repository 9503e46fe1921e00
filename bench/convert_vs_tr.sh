#!/usr/bin/env bash
# The file window's convert job against `tr -cd` doing the same character
# filter (keep line feeds and 32..126) on the same source, side by side:
# wall time, CPU and peak memory of each, and the ratios of the wall times.
# Three conversions, each beside tr in every round (alternating): into an
# empty folder, again over the parts the first left, and a source of one
# line without any line end (peak memory). Every command ends with the disk
# flushed (tr with `sync`, the conversion by itself). Prints the minimum and
# the median of ROUNDS rounds, and checks that the parts hold exactly tr's
# bytes (with CR LF line ends), also when written over earlier parts.
#   bench/convert_vs_tr.sh [BUILD_DIR] [MEGABYTES] [ROUNDS]   (default: build, 100, 5)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
mb=${2:-100}
rounds=${3:-5}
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

measure() {  # measure NAME COMMAND...: appends "NAME wall user sys peakKB" to times
  local name=$1; shift
  /usr/bin/time -f "$name %e %U %S %M" "$@" 2> time.out >/dev/null || { cat time.out >&2; exit 1; }
  tail -n 1 time.out >> times
}
# The parts in the order they were written (TEMPA ... TEMPZ, TEMPAA, ...), joined.
joined_parts() {
  local n=$(ls TEMP*.QV | wc -l)
  awk -v n="$n" 'BEGIN { for (i = 1; i <= n; i++) { s = ""; for (k = i; k > 0; k = int((k - 1) / 26)) s = sprintf("%c", 65 + (k - 1) % 26) s; print "TEMP" s ".QV" } }' |
    xargs cat
}
same_bytes() {  # same_bytes WHAT: the parts, CR removed, against tr's output
  tr -cd '\n\040-\176' < "$2" > TR.CHECK
  [ -z "$(tail -c 1 TR.CHECK)" ] || echo >> TR.CHECK  # the last line gets its line end in a part
  if joined_parts | tr -d '\r' | cmp -s - TR.CHECK; then echo "$1: parts identical to tr's bytes"; else echo "$1: PARTS DIFFER from tr's bytes"; status=1; fi
  rm -f TR.CHECK
}
status=0
job=("$torvale" run filewindow --file-name U --keys)
: > times
for ((r = 1; r <= rounds; r++)); do
  rm -f TEMP*.QV
  measure convert "${job[@]}" '1SRC.TXT<Enter>4'
  [ "$r" -gt 1 ] || { parts=$(ls TEMP*.QV | wc -l); same_bytes "into an empty folder" SRC.TXT; first=$(joined_parts | md5sum); }
  measure tr sh -c "tr -cd '\\n\\040-\\176' < SRC.TXT > TR.OUT && sync"
  rm -f TR.OUT
  measure again "${job[@]}" '1SRC.TXT<Enter>4'
  [ "$r" -gt 1 ] || { [ "$(joined_parts | md5sum)" = "$first" ] && echo "over existing parts: parts identical" || { echo "over existing parts: PARTS DIFFER"; status=1; }; }
  measure tr-again sh -c "tr -cd '\\n\\040-\\176' < SRC.TXT > TR.OUT && sync"
  rm -f TR.OUT TEMP*.QV
  measure one-line "${job[@]}" '1ONE.TXT<Enter>4'
  [ "$r" -gt 1 ] || same_bytes "one line" ONE.TXT
  rm -f TEMP*.QV
  measure tr-one sh -c "tr -cd '\\n\\040-\\176' < ONE.TXT > TR.OUT && sync"
  rm -f TR.OUT
done
leftovers=$(ls -A | grep -c '^\.' || true)
[ "$leftovers" = 0 ] || { echo "hidden files left in the folder: $leftovers"; status=1; }
printf '%s MB source, %s parts, %s rounds\n' "$mb" "$parts" "$rounds"
awk '
  { n[$1]++; w[$1, n[$1]] = $2; u[$1] += $3; s[$1] += $4; if ($5 > m[$1]) m[$1] = $5 }
  function sorted(k,   i, j, t) { for (i = 1; i <= n[k]; i++) a[i] = w[k, i]
    for (i = 2; i <= n[k]; i++) for (j = i; j > 1 && a[j - 1] > a[j]; j--) { t = a[j]; a[j] = a[j - 1]; a[j - 1] = t } }
  function low(k) { sorted(k); return a[1] }
  function med(k) { sorted(k); return n[k] % 2 ? a[(n[k] + 1) / 2] : (a[n[k] / 2] + a[n[k] / 2 + 1]) / 2 }
  END {
    printf "%-9s %8s %8s %8s %8s %10s\n", "job", "min_s", "median_s", "user_s", "sys_s", "peak_kB"
    split("convert tr again tr-again one-line tr-one", order, " ")
    for (i = 1; i <= 6; i++) { k = order[i]; printf "%-9s %8.2f %8.2f %8.2f %8.2f %10d\n", k, low(k), med(k), u[k] / n[k], s[k] / n[k], m[k] }
    printf "ratio convert/tr (wall), min / median: %.2f / %.2f; over existing parts %.2f / %.2f; one line %.2f / %.2f\n",
      low("convert") / low("tr"), med("convert") / med("tr"), low("again") / low("tr-again"), med("again") / med("tr-again"),
      low("one-line") / low("tr-one"), med("one-line") / med("tr-one")
  }' times
exit $status
