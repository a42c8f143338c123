#!/usr/bin/env bash
# Instructions per analysis step on one thread, counted by callgrind (so the
# figure does not depend on the machine's load), split into the parts of a
# step. Velmo runs a sample whose traffic is processed (its analysis length
# is field 2 of <sample>_GeneralOutput.csv) shortened to 1 and to 2 years;
# the difference of the two counts, divided by the steps of one year, leaves
# out the start-up and the end of the run. Printed, not asserted.
#
#   bench/step_instructions.sh [build folder] [sample]     (default: build flexible)
#
# Parts (inclusive costs of the functions named):
#   layer solves      DepthWalks::SolveNode (the layer systems of the nodes)
#   node sums         DepthWalks::WalkDistinctPairs less its layer solves
#   damage chains     RunDamageChains
#   strain-table text WriteStrainTable*
#   other             the rest of the step
# Then the serial share: the same two runs on 8 threads (as many as the
# machine has, if fewer), each thread counted apart; the instructions of the
# calling thread outside the worker pool's calls, per step, over those of
# the whole step on one thread.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
sample=${2:-flexible}
velmo=$build/Velmo
[ -x "$velmo" ] || { echo "step_instructions.sh: $velmo not found; build first" >&2; exit 2; }
command -v valgrind > /dev/null && command -v callgrind_annotate > /dev/null ||
  { echo "step_instructions.sh: valgrind (callgrind) is needed" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for years in 1 2; do
  folder=$work/y$years
  cp -r "$root/examples/$sample" "$folder"
  general=$folder/${sample}_GeneralOutput.csv
  awk -F, -v OFS=, -v y=$years 'NR == 1 { $2 = y } { print }' "$general" > "$general.new"
  mv "$general.new" "$general"
  (cd "$folder" && VELMO_THREADS=1 valgrind --tool=callgrind --callgrind-out-file="$work/y$years.cg" \
      "$velmo" "$sample.qrn" > "$work/y$years.console" 2> "$work/y$years.err") ||
    { echo "step_instructions.sh: $sample ($years years) failed: $(tail -3 "$work/y$years.err")" >&2; exit 1; }
  callgrind_annotate --inclusive=yes --threshold=100 "$work/y$years.cg" > "$work/y$years.txt"
  (cd "$folder" && VELMO_THREADS=8 valgrind --tool=callgrind --separate-threads=yes \
      --callgrind-out-file="$work/t8y$years.cg" "$velmo" "$sample.qrn" > /dev/null 2>&1)
  # The calling thread's file is the first (-01).
  callgrind_annotate --inclusive=yes --threshold=100 "$work/t8y$years.cg-01" > "$work/t8y$years.txt"
done

# The console holds the project path, then one remaining-time line per step.
steps=$(( $(wc -l < "$work/y2.console") - $(wc -l < "$work/y1.console") ))
[ "$steps" -gt 0 ] || { echo "step_instructions.sh: no steps between the two runs" >&2; exit 1; }

parts() {
  awk '
    function add(name, v) { sum[name] += v }
    /^ *[0-9,]+ / {
      v = $1; gsub(",", "", v); v += 0
      if ($0 ~ /PROGRAM TOTALS/) add("total", v)
      else if ($0 ~ /:velmo::\(anonymous namespace\)::DepthWalks::SolveNode\(/) add("solves", v)
      else if ($0 ~ /:velmo::\(anonymous namespace\)::DepthWalks::WalkDistinctPairs\(/) add("walks", v)
      else if ($0 ~ /:velmo::RunDamageChains\(/) add("chains", v)
      else if ($0 ~ /:velmo::WriteStrainTable[A-Za-z]*\(/) add("text", v)
    }
    END { printf "%.0f %.0f %.0f %.0f %.0f\n", sum["total"], sum["solves"], sum["walks"], sum["chains"], sum["text"] }
  ' "$1"
}
outsidePool() {
  awk '/^ *[0-9,]+ / {
      v = $1; gsub(",", "", v); v += 0
      if ($0 ~ /PROGRAM TOTALS/) total = v
      else if ($0 ~ /:velmo::WorkerPool::Run\(/ && v > pool) pool = v
    }
    END { printf "%.0f\n", total - pool }' "$1"
}
serial=$(( $(outsidePool "$work/t8y2.txt") - $(outsidePool "$work/t8y1.txt") ))
read -r t1 s1 w1 c1 x1 < <(parts "$work/y1.txt")
read -r t2 s2 w2 c2 x2 < <(parts "$work/y2.txt")
awk -v n=$steps -v t=$((t2 - t1)) -v s=$((s2 - s1)) -v w=$((w2 - w1)) -v c=$((c2 - c1)) \
    -v x=$((x2 - x1)) -v start=$((2 * t1 - t2)) -v sample="$sample" -v serial=$serial 'BEGIN {
  m = 1e6 * n
  printf "%s: %d steps a year; start-up and end %.0f M instructions\n", sample, n, start / 1e6
  printf "%-20s %10s\n", "per step", "M instr"
  printf "%-20s %10.2f\n", "layer solves", s / m
  printf "%-20s %10.2f\n", "node sums", (w - s) / m
  printf "%-20s %10.2f\n", "damage chains", c / m
  printf "%-20s %10.2f\n", "strain-table text", x / m
  printf "%-20s %10.2f\n", "other", (t - w - c - x) / m
  printf "%-20s %10.2f\n", "total", t / m
  printf "serial share on 8 threads: %.3f M per step outside the pool, %.2f %%\n", serial / m, 100 * serial / t
}'
