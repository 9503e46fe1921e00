# The start of every process benchmark: sourced with the script's name, the
# build folder and the commands it needs. Checks them, sets `torvale` (the
# built binary) and `work` (a scratch folder removed at the end).
#   source bench/bench_common.bash NAME BUILD_DIR [COMMAND...]
bench_name=$1
build=$2
shift 2
for tool in "$@"; do
  command -v "$tool" >/dev/null || { echo "$bench_name: $tool is needed (apt-get install $tool)" >&2; exit 2; }
done
torvale=$(realpath "$build/src/torvale")
[ -x "$torvale" ] || { echo "$bench_name: build first (scripts/build.sh $build)" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
