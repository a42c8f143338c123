#!/usr/bin/env bash
# Whole-run benchmark: the wall time of Velmo on a sample project (the
# flexible one by default, 20 years) and the mean time per analysis step
# (one layered elastic solution with its damage evaluation). Printed, not
# asserted. Each run works on a fresh copy of the sample folder.
#
#   bench/whole_run.sh [build folder] [sample ...]     (default: build flexible)
#   bench/whole_run.sh build all                        (every sample of examples/)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
shift || true
samples=("$@")
if [ ${#samples[@]} -eq 0 ]; then samples=(flexible); fi
if [ "${samples[0]}" = all ]; then
  samples=()
  for q in "$root"/examples/*/*.qrn; do samples+=("$(basename "$(dirname "$q")")"); done
fi
build=$(cd "$build" && pwd)
velmo=$build/Velmo
[ -x "$velmo" ] || { echo "whole_run.sh: $velmo not found; build first" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

printf '%-16s %8s %8s %12s\n' sample steps "wall s" "ms per step"
for sample in "${samples[@]}"; do
  cp -r "$root/examples/$sample" "$work/$sample"
  start=$(date +%s.%N)
  (cd "$work/$sample" && "$velmo" "$sample.qrn" > "$work/$sample.console" 2> "$work/$sample.err") || {
    echo "whole_run.sh: $sample: Velmo ended with code $?: $(cat "$work/$sample.err")" >&2; exit 1; }
  end=$(date +%s.%N)
  # The console holds the project path, then one remaining-time line per step.
  steps=$(( $(wc -l < "$work/$sample.console") - 1 ))
  awk -v name="$sample" -v s="$start" -v e="$end" -v n="$steps" \
    'BEGIN { t = e - s; printf "%-16s %8d %8.2f %12.3f\n", name, n, t, (n > 0 ? 1000 * t / n : 0) }'
done
