#!/usr/bin/env bash
# The index job and the key matcher as whole processes beside grep
# (hyperfine): (a) `torvale run TORVALEI` over 19 documents of 1083 lines
# with 1080 keys against `grep -F -c -f keys` over the same files; (b)
# `grep -F -o -f keys` over a 50 MB corpus of Zipf-distributed words, whose
# throughput is set beside the matcher's from bench_index.
#   bench/index_compare.sh [BUILD_DIR]      (default: build; needs hyperfine)
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/bench_common.bash index_compare "${1:-build}" hyperfine
"$build/bench/make_index_files" "$work"
cd "$work"
files=$(for i in $(seq 0 18); do printf 'D%d.DOC ' "$i"; done)
args="--set job_kind=3 --set link_mode=1 --set link_last=18"
for i in $(seq 0 18); do args="$args --set link_files[$i]=D$i.DOC"; done

echo "(a) index job: 19 files x 1083 lines, 1080 keys"
hyperfine -N -w 3 -r 20 "$torvale run TORVALEI $args" "grep -F -c -f keys.txt $files" 2>&1 | grep -E 'Time|faster'
echo "(b) grep -F -o over corpus.txt ($(du -m corpus.txt | cut -f1) MB); the matcher: bench_index --benchmark_filter=Corpus"
hyperfine -w 1 -r 5 "grep -F -o -f keys.txt corpus.txt > $work/matches.txt" 2>&1 | grep -E 'Time'
