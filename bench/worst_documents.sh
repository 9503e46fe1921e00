#!/usr/bin/env bash
# The worst print jobs found (far columns, huge spacing and page lengths,
# long blanks), each run at the default printer limit (64 MB): prints the
# time, the peak memory, the printer bytes and the error the job ended on.
# Goal: every one ends within a few seconds and 256 MB.
# Usage: bench/worst_documents.sh [TORVALE_BINARY]   (default build/src/torvale; uses GNU time when present)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
torvale=$(realpath "${1:-$top/build/src/torvale}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# N lines alternating COMMAND and TEXT, text lines with margin M and length L.
alternating() {
  local n=$1 command=$2 text=$3 m=$4 l=$5
  for ((i = 1; i <= n; i++)); do
    if ((i % 2)); then printf -- '--set\0doc_lines[%d]=%s\0' "$i" "$command"; else printf -- '--set\0doc_lines[%d]=%s\0' "$i" "$text"; fi
    printf -- '--set\0line_attr[%d][0]=%d\0--set\0line_attr[%d][1]=%d\0' "$i" "$m" "$i" "$l"
  done
  printf -- '--set\0last_line=%d\0' "$n"
}

run_case() {
  local name=$1; shift
  local args=()
  while IFS= read -r -d '' a; do args+=("$a"); done
  rm -f P.OUT
  local start end rss="?"
  start=$(date +%s.%N)
  if [ -x /usr/bin/time ]; then
    /usr/bin/time -f %M -o TIME "$torvale" run propprint --request 2 --keys "<idle:100000>x" --printer P.OUT "${args[@]}" "$@" \
      --get error_number >OUT 2>/dev/null || true
    rss="$(cat TIME | tail -1) KB"
  else
    "$torvale" run propprint --request 2 --keys "<idle:100000>x" --printer P.OUT "${args[@]}" "$@" --get error_number >OUT 2>/dev/null || true
  fi
  end=$(date +%s.%N)
  printf '%-52s %6.2f s  %10s  %10d bytes  %s\n' "$name" "$(echo "$end - $start" | bc)" "$rss" "$(stat -c %s P.OUT 2>/dev/null || echo 0)" "$(cat OUT)"
}

alternating 1083 "/CL 32767 /TB 32767 /TS 32767" "x" 32767 32767 | run_case "columns, offset 32767 (16 KB of column commands)" --set lines_per_page=1
alternating 1083 "/CL 32767 /TB 32767 /FJ" "x" 32767 32767 | run_case "fixed-pitch columns, offset 32767" --set lines_per_page=1
alternating 1083 "/CL 2 /CLL 32767 /LS 32767" "x y" 10 60 | run_case "fixed column length 32767, reverse feeds" --set lines_per_page=32767
alternating 1083 "/LS 32767" "one line" 10 60 | run_case "/LS 32767, page length 32767, one line a page" --set lines_per_page=1 --set page_length=32767 --set top_margin=32767
alternating 1083 "/CS /TS 32767" "<179><179><179><179><179><179><179><179>" 32767 32767 | run_case "empty table cells at a far column" --set lines_per_page=1
alternating 1083 "/LS -32768 /CL -32768 /TB -32768" "x" -32768 -32768 | run_case "negative spacing, columns and page length" --set lines_per_page=-32768 --set page_length=-32768
alternating 100 "/FR" "x" 10 32767 | run_case "right-aligned lines with a 200-byte blank" --set "blank_string=$(printf '%200s' '')"
