#!/usr/bin/env bash
# Converts an archive on several machines with GNU parallel: one shard of the
# documents per job slot. Every host must see SRC and DIR at the same paths
# (a shared mount) and have torvale on its PATH.
#
#   examples/cluster/parallel.sh SRC DIR SHARDS HOSTS [outputs...]
#   examples/cluster/parallel.sh /archive /converted 32 4/host1,4/host2,: --pdf --text
#
# HOSTS is parallel's --sshlogin list ("N/host" gives a host N job slots; ":"
# is this machine). Each job converts one shard with -j 1 (the slots are the
# parallelism); a failed or stopped shard is simply run again with the same
# command, and it redoes only what it had not finished. At the end the shard
# manifests are merged into DIR/manifest.jsonl.
set -euo pipefail
if [ $# -lt 4 ]; then
  sed -n '2,14p' "$0" >&2
  exit 2
fi
src=$1 dir=$2 shards=$3 hosts=$4
shift 4
outputs=("$@")
[ ${#outputs[@]} -gt 0 ] || outputs=(--pdf --text)
mkdir -p "$dir"
status=0
parallel --will-cite --sshlogin "$hosts" --halt never --line-buffer \
  torvale batch "$src" --out "$dir" "${outputs[@]}" -j 1 --quiet --shard {}/"$shards" \
  ::: $(seq 0 $((shards - 1))) || status=$?
torvale batch --merge-manifests "$dir" || status=$?
exit "$status"
