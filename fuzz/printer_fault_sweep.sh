#!/usr/bin/env bash
# Injects each printer fault (paper, timeout, fault, offline) at every byte
# of a three-page print job and checks each run: the error number, the
# hand-offs through the recovery program to the editor, the printer file
# holding exactly the bytes before the fault, and the document saved after
# the run equal to the one loaded. Prints the number of runs and failures.
# Usage: fuzz/printer_fault_sweep.sh [TORVALE_BINARY]   (default build/src/torvale)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
torvale=$(realpath "${1:-$top/build/src/torvale}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

args=(run TORVALEX --keys x --save IN.DOC --set last_line=14 --set page_length=10 --set lines_per_page=5 --set top_margin=2)
lines=("A proportional line to start" "justified text that is long enough to be stretched" "second<20>" "<247>"
       "/FJ" "No. 7 on page two" "/CT" "centred" "/TC" "a<179>table<179>row" "<247>" "/PS /CS" "page three<20>" "last<20>")
for i in "${!lines[@]}"; do
  n=$((i + 1))
  args+=(--set "doc_lines[$n]=${lines[$i]}")
  case "${lines[$i]}" in /* | "<247>") ;; *) args+=(--set "line_attr[$n][0]=5" --set "line_attr[$n][1]=40") ;; esac
done
"$torvale" "${args[@]}" >/dev/null

job=(run propprint --request 2 --doc IN.DOC --keys "<idle:100000>x" --save OUT.DOC --get error_number --trace TRACE)
"$torvale" "${job[@]}" --printer WHOLE.OUT >/dev/null
total=$(stat -c %s WHOLE.OUT)
cmp -s IN.DOC OUT.DOC || { echo "the job without a fault changes the document" >&2; exit 1; }
echo "job: $total printer bytes"

runs=0 failures=0
for kind in paper:27 timeout:24 fault:25 offline:68; do
  name=${kind%%:*} number=${kind##*:}
  for ((at = 0; at < total; at++)); do
    rm -f OUT.DOC P.OUT TRACE
    out=$("$torvale" "${job[@]}" --printer P.OUT --printer-fault "$name@$at" 2>/dev/null || true)
    runs=$((runs + 1))
    [ -e P.OUT ] || : >P.OUT  # a fault at the first byte leaves no printer file
    size=$(stat -c %s P.OUT 2>/dev/null || echo 0)
    if [ "$out" != "error_number=$number" ] || [ "$size" != "$at" ] || [ "$(tr '\n' ' ' <TRACE)" != "TORVALEX.EXE TORVALE.EXE " ] ||
       ! cmp -s IN.DOC OUT.DOC || ! cmp -s <(head -c "$at" WHOLE.OUT) P.OUT; then
      failures=$((failures + 1))
      echo "FAIL $name@$at: $out, $size bytes" >&2
    fi
  done
done
echo "runs: $runs  failures: $failures"
[ "$failures" -eq 0 ]
