#!/usr/bin/env bash
# Runs every fuzz target of a build for a while and prints, per target, the
# executions, executions per second, coverage and findings.
#   scripts/run-fuzzers.sh [BUILD [SECONDS [PARALLEL]]]
# Seeds come from the public corpus (GRAFEDIT_CORPUS, else the nearest
# shared/corpus beside the project or a folder above it, found from this
# script's own location, so any working folder will do), from
# fuzz/regressions/<target>/ and from fuzz/seeds/<target>/ (the costly
# shapes of scripts/make-metafile-seeds.py); the metafile targets get
# fuzz/emf.dict or fuzz/wmf.dict. Inputs that crash or hang are left in
# BUILD/fuzz-work/<target>/findings/; copy each into fuzz/regressions/<target>/
# so that `make test` keeps checking it.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(cd "${1:-$root/build-fuzz}" && pwd)
seconds=${2:-60}
parallel=${3:-1}
corpus=${GRAFEDIT_CORPUS:-}
if [[ -z $corpus ]]; then
  for dir in "$root/.." "$root/../.." "$root/../../.."; do
    if [[ -d $dir/shared/corpus ]]; then
      corpus=$(cd "$dir/shared/corpus" && pwd)
      break
    fi
  done
fi
[[ -n $corpus ]] || echo "no public corpus found; the targets start from their regressions only"
shopt -s nullglob

# The corpus folder of a target: fuzz-bmp and fuzz-bmp-open read bmp/.
seed_folders() {
  local kind=${1#fuzz-}
  kind=${kind%%-*}
  [[ -n $corpus && -d $corpus/$kind ]] && echo "$corpus/$kind"
  [[ -d $root/fuzz/regressions/$1 ]] && echo "$root/fuzz/regressions/$1"
  [[ -d $root/fuzz/seeds/$1 ]] && echo "$root/fuzz/seeds/$1"
  return 0
}

run_target() {
  local target=$1 name work
  name=$(basename "$target")
  work="$build/fuzz-work/$name"
  rm -rf "$work/findings"
  mkdir -p "$work/corpus" "$work/findings"
  mapfile -t seeds < <(seed_folders "$name")
  # Inputs grown from small ones up to a cap that every header, table and
  # run-length path fits in. Icons and metafiles cost far more per byte
  # (images decoded, records played, fonts matched), and their larger seeds
  # would take most of a run: 16 KiB holds an icon image of 64 x 64 pixels
  # and most of the metafile seeds whole.
  local max_len=65536 timeout=10
  [[ $name == fuzz-bmp* ]] || max_len=16384
  # The long metafile targets play at the image area's size from inputs of
  # up to 4 MiB: a play that takes more than a few seconds (the budget is
  # about one, the sanitizers add to it) or 2 GiB is a finding.
  if [[ $name == *-long ]]; then
    max_len=4194304
    timeout=5
  fi
  # The metafile targets know their format's record types and costly values.
  local options=()
  local kind=${name#fuzz-}
  kind=${kind%%-*}
  [[ -f $root/fuzz/$kind.dict ]] && options+=(-dict="$root/fuzz/$kind.dict")
  "$target" -max_total_time="$seconds" -max_len="$max_len" -rss_limit_mb=2048 -timeout="$timeout" \
    -print_final_stats=1 -artifact_prefix="$work/findings/" "${options[@]}" "$work/corpus" "${seeds[@]}" \
    >"$work/log" 2>&1 || true
}

summary_line() {
  local name=$1 work log runs rate cov findings
  work="$build/fuzz-work/$name"
  log="$work/log"
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
  cov=$(grep -o 'cov: [0-9]* ft: [0-9]*' "$log" | tail -1 || true)
  findings=$(find "$work/findings" -type f | wc -l)
  printf '%-16s %12s %10s  %-22s %s\n' "$name" "${runs:-?}" "${rate:-?}" "${cov:-?}" "$findings"
  find "$work/findings" -type f -printf '    finding: %p\n'
}

# First, that the build's sanitizer sees the pixel stores (their overruns,
# the bytes a writer misses): a target's silence means nothing otherwise.
"$build/bin/check-stores" || exit 1

targets=("$build"/bin/fuzz-*)
if ((${#targets[@]} == 0)); then
  echo "no fuzz targets in $build/bin" >&2
  exit 1
fi
echo "fuzzing ${#targets[@]} target(s) for ${seconds}s each, $parallel at a time; logs in $build/fuzz-work/"
running=0
for target in "${targets[@]}"; do
  run_target "$target" &
  running=$((running + 1))
  if ((running >= parallel)); then
    wait -n || true
    running=$((running - 1))
  fi
done
wait

printf '%-16s %12s %10s  %-22s %s\n' target executions exec/s coverage findings
total=0
for target in "${targets[@]}"; do
  name=$(basename "$target")
  summary_line "$name"
  total=$((total + $(find "$build/fuzz-work/$name/findings" -type f | wc -l)))
done
((total == 0))
