#!/usr/bin/env bash
# Population run: a seeded population of realistic projects (new pavements
# and rehabilitation designs from tools/generate_projects), each run by
# Velmo to the end; prints how many complete, the others by exit code and
# by cause (the first line of the error), the wall time and the run time per
# project. Printed, not asserted.
#
#   bench/population.sh [build folder] [seed] [new] [rehab] [months] [jobs] [split]
#     (defaults: build 1 180 120 0 8; months 0: 1 or 2 years each; split:
#     the first asphalt node of every project split into two thin ones)
#
# VELMO_KEEP=folder keeps the projects and their logs there.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
seed=${2:-1}
new=${3:-180}
rehab=${4:-120}
months=${5:-0}
jobs=${6:-8}
top=${7:-}
velmo=$build/Velmo
generate=$build/generate_projects
for exe in "$velmo" "$generate"; do
  [ -x "$exe" ] || { echo "population.sh: $exe not found; build first" >&2; exit 2; }
done

if [ -n "${VELMO_KEEP:-}" ]; then
  work=$VELMO_KEEP
  rm -rf "$work"
  mkdir -p "$work"
  work=$(cd "$work" && pwd)
else
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
fi

"$generate" "$root/examples" "$work" "$seed" "$new" "$rehab" "$months" $top

run_one() {
  local dir=$1 velmo=$2 name from code
  name=$(basename "$dir")
  from=$(date +%s.%N)
  code=0
  (cd "$dir" && timeout 1800 "$velmo" "$name.qrn" > console.txt 2> errors.txt < /dev/null) || code=$?
  echo "$code" > "$dir/exit_code"
  awk -v s="$from" -v e="$(date +%s.%N)" 'BEGIN { printf "%.3f\n", e - s }' > "$dir/seconds"
}
export -f run_one

start=$(date +%s.%N)
find "$work" -mindepth 1 -maxdepth 1 -type d -name 'p*' | sort |
  xargs -P "$jobs" -I{} bash -c 'run_one "$1" "$2"' _ {} "$velmo"
end=$(date +%s.%N)

# The cause of a stop, from the first line of its error.
classify() {
  case "$1" in
    "") echo "none" ;;
    *"no solver depth at"*) echo "mid-depth equal to the near-surface tolerance" ;;
    *"too close to the surface"*) echo "near-surface depth under a thin top layer" ;;
    *"diverged at depth"*) echo "diverged deep in a thick layer" ;;
    *"not finite at depth"*) echo "non-finite solution" ;;
    *"NUMBER OF LAYER IS INCREASED"*) echo "layer subdivision room" ;;
    *"fatigue evaluation depths"*) echo "fatigue evaluation depth room" ;;
    *"solver evaluation depths"*) echo "solver depth room" ;;
    *"singular layer system"*) echo "singular layer system" ;;
    *) echo "other: $(echo "$1" | cut -c1-100)" ;;
  esac
}

total=0
declare -A byCode byCause
for dir in "$work"/p*/; do
  name=$(basename "$dir")
  code=$(cat "$dir/exit_code")
  first=$(head -n 1 "$dir/errors.txt" | sed 's/^Velmo: //')
  kind=new
  case "$name" in *overlay*) kind=rehab ;; esac
  total=$((total + 1))
  byCode["$kind exit $code"]=$(( ${byCode["$kind exit $code"]:-0} + 1 ))
  if [ "$code" != 0 ]; then
    cause=$(classify "$first")
    byCause["$kind exit $code: $cause"]=$(( ${byCause["$kind exit $code: $cause"]:-0} + 1 ))
    if [ -n "${VELMO_LIST:-}" ]; then echo "  $name exit $code: $first"; fi
  fi
done

printf 'population seed %s: %s new, %s rehabilitation, months %s%s\n' "$seed" "$new" "$rehab" \
  "$([ "$months" = 0 ] && echo '12-24' || echo "$months")" "${top:+, first node split}"
for k in "${!byCode[@]}"; do printf '  %-12s %5d\n' "$k" "${byCode[$k]}"; done | sort
for k in "${!byCause[@]}"; do printf '  %-72s %5d\n' "$k" "${byCause[$k]}"; done | sort
awk -v s="$start" -v e="$end" -v n="$total" -v j="$jobs" \
  'BEGIN { printf "  %d projects in %.1f s wall, %d at a time\n", n, e - s, j }'
# Wall time of each project's run (with the others running beside it).
cat "$work"/p*/seconds | sort -g |
  awk '{ t[NR] = $1; sum += $1 }
       END { printf "  per project: mean %.2f s, median %.2f s, 90th %.2f s, longest %.2f s\n",
                    sum / NR, t[int((NR + 1) / 2)], t[int(0.9 * NR + 0.5)], t[NR] }'
