#!/bin/bash
# Converts an archive as a Slurm array job: task K of N converts shard K/N on
# the cores Slurm gives it. SRC and DIR are on a file system every node
# mounts.
#
#   sbatch --array=0-31 examples/cluster/batch.slurm /archive /converted --pdf --text
#   # when the array has ended (or after a rerun of failed tasks):
#   torvale batch --merge-manifests /converted
#
# A task that fails or is preempted is resubmitted with the same --array
# index; it skips the documents its shard manifest already has as done.
#SBATCH --job-name=torvale-batch
#SBATCH --cpus-per-task=8
#SBATCH --mem-per-cpu=512M
#SBATCH --time=04:00:00
#SBATCH --output=torvale-batch-%A_%a.log
set -euo pipefail
src=$1 dir=$2
shift 2
outputs=("$@")
[ ${#outputs[@]} -gt 0 ] || outputs=(--pdf --text)
shards=${SLURM_ARRAY_TASK_COUNT:?run this with sbatch --array=0-N}
# Slurm stops a task with SIGTERM first: the batch then ends cleanly and the
# resubmitted task goes on from there.
exec torvale batch "$src" --out "$dir" "${outputs[@]}" \
  -j "${SLURM_CPUS_PER_TASK:-1}" --progress=plain \
  --shard "${SLURM_ARRAY_TASK_ID}/${shards}"
