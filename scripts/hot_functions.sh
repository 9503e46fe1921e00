#!/usr/bin/env bash
# Writes src/hot_functions.txt: the functions that the common short runs
# execute, which the linker places side by side at the start of the code
# (src/CMakeLists.txt, tv_program_link). A run then maps a few hundred KB of
# code instead of touching pages all over 3 MB, and a start takes a fraction
# of the page faults.
#
# Each run is recorded under callgrind; the list holds the start's functions
# first, then what the print adds, then the rest, each group in name order,
# so that the runs timed most often touch the fewest pages. A function that
# is renamed or new merely lands among the others until the list is written
# again; the programs work the same either way.
#   scripts/hot_functions.sh [BUILD_DIR]   (default: build; needs valgrind)
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/bench_common.bash hot_functions "${1:-build}" valgrind python3
examples=$(realpath "$build/examples")
[ -d "$examples" ] || { echo "hot_functions: build first (scripts/build.sh $build)" >&2; exit 2; }
out=$PWD/src/hot_functions.txt
"$build/bench/make_bench_files" 1083 "$work"
cp "$examples"/*.DOC "$examples"/*.QV "$examples"/*.TXT "$work"/
# The index job's key list and documents, in a folder of their own (the job
# reads INDEX.QV where it runs).
"$build/bench/make_index_files" "$work/index"
cd "$work"

# The runs, in the order their functions are placed.
runs=(
  "run TORVALEX --set error_number=53 --keys x"
  "run TORVALEX --block $work/BENCH.BLK --set error_number=53 --keys x"
  "run propprint --request 2 --doc BENCH.DOC --printer /dev/null"
  "run propprint --request 2 --doc LETTER.DOC --printer /dev/null"
  "run plainprint --request 2 --doc BENCH.DOC --printer /dev/null"
  "run propprint --request 2 --doc REPORT.QV --printer /dev/null"
  "run docformat --doc MARGINS.DOC --request 22 --keys x"
  "run propspace --doc PROPDEMO.DOC --file-name J"
  "run helpmenu --keys x"
  "run calcindex --keys x"
)
index_job="run TORVALEI --block $work/index/I.BLK --printer /dev/null --set job_kind=3 --set link_mode=1 --set link_last=1"
index_job+=" --set link_files[0]=D0.DOC --set link_files[1]=D1.DOC"
runs+=("$index_job")
n=0
for run in "${runs[@]}"; do
  n=$((n + 1))
  # shellcheck disable=SC2086  # a run is its words
  # The index job runs where its key list is.
  folder=$work; [[ $run == "run TORVALEI"* ]] && folder=$work/index
  (cd "$folder" && valgrind --tool=callgrind --demangle=no --callgrind-out-file="$work/run.$n" "$torvale" $run >/dev/null 2>&1) || true
  [ -s "$work/run.$n" ] || { echo "hot_functions: no profile of: torvale $run" >&2; exit 1; }
done
python3 - "$out" "$work"/run.* <<'PY'
import re, sys
out, runs = sys.argv[1], sorted(sys.argv[2:], key=lambda p: int(p.rsplit(".", 1)[1]))
seen, lines = set(), []
for path in runs:
    names = set()
    for line in open(path, errors="replace"):
        m = re.match(r"c?fn=\(\d+\)(?: (.*))?$", line.rstrip("\n"))
        if m and m.group(1):
            # callgrind's marks of recursion depth and of code without a symbol
            name = re.sub(r"'\d+$", "", m.group(1))
            if not name.startswith(("0x", "(")):
                names.add(name)
    lines += sorted(names - seen)
    seen |= names
with open(out, "w") as f:
    f.write("\n".join(lines) + "\n")
print(f"hot_functions: {len(lines)} functions in {out}")
PY
