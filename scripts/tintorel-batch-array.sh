#!/usr/bin/env bash
# A Slurm job array over a list of pictures: each task of the array runs one tintorel-batch
# over its share of the list, every COUNT-th name from its own place on.
#
#   find photos -name '*.jpg' -print0 > pictures.list
#   sbatch --array=0-15 --cpus-per-task=8 tintorel-batch-array.sh pictures.list out soften sharpen
#
# LIST holds the names as find -print0 writes them (each ending in a NUL byte), relative to
# the folder sbatch runs in; the results go under OUT with their relative paths, as
# tintorel-batch --into writes them. A task's exit status is tintorel-batch's: 1 when any of
# its pictures failed, each failure named on its stderr.
#SBATCH --job-name=tintorel-batch
#SBATCH --output=tintorel-batch-%A_%a.log
set -euo pipefail

if [ $# -lt 3 ]; then
  echo "usage: $0 LIST OUT OP [OP ...]" >&2
  exit 2
fi
list=$1 out=$2
shift 2
task=${SLURM_ARRAY_TASK_ID:?not run as a task of a Slurm job array}
count=${SLURM_ARRAY_TASK_COUNT:?not run as a task of a Slurm job array}
# Task numbers need not start at 0 (--array=1-16): the share is counted from the first.
share=$(( task - ${SLURM_ARRAY_TASK_MIN:-0} ))
# The threads Slurm gave the task, not every core of the node.
options=()
if [ -n "${SLURM_CPUS_PER_TASK:-}" ]; then options+=(--threads "$SLURM_CPUS_PER_TASK"); fi

i=0
while IFS= read -r -d '' name; do
  if (( i % count == share )); then printf '%s\0' "$name"; fi
  i=$(( i + 1 ))
done < "$list" |
  tintorel-batch "${options[@]}" --into "$out" -0 --files-from - "$@" --
