#!/usr/bin/env bash
# Compares the benchmarks of this checkout with those of an earlier commit,
# side by side on this machine:
#
#   scripts/compare-bench.sh BASE [FILTER]
#
# BASE is any commit (main, HEAD~3, a hash); FILTER is a regular expression
# for --benchmark_filter (default: every benchmark). BASE is checked out in
# a git worktree and both are built in build-compare/ (kept between runs, so
# a second comparison builds only what changed). The checkout is built as it
# stands, uncommitted changes included. The two programs then run in turns,
# BASE, HEAD, BASE, HEAD, ... (ROUNDS turns each, default 3, each with
# REPETITIONS repetitions, default 3), so that whatever else the machine
# does weighs on both alike; the table gives each benchmark's median real
# time on each side, the ratio HEAD / BASE (below 1: HEAD is faster) and
# the range of the ratios of single turns.
set -euo pipefail
[[ $# -ge 1 && $# -le 2 ]] || { echo "usage: $0 BASE [FILTER]" >&2; exit 2; }
base=$1
filter=${2:-.}
rounds=${ROUNDS:-3}
repetitions=${REPETITIONS:-3}
cd "$(dirname "$0")/.."
top=$PWD
work=${COMPARE_BENCH_DIR:-$top/build-compare}
base_commit=$(git rev-parse --verify "$base^{commit}")
mkdir -p "$work"

# BASE's sources, in a worktree of their own that follows BASE.
base_src=$work/base-src
if [[ -e $base_src/.git ]]; then
  git -C "$base_src" checkout -q --detach "$base_commit"
else
  git worktree prune
  git worktree add -q --detach "$base_src" "$base_commit"
fi

# Both read the same public files, from beside this checkout.
corpus=$top/../shared/corpus
build() {
  local src=$1 out=$2
  if [[ ! -f $out/build.ninja ]]; then
    cmake -S "$src" -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGRAFEDIT_TESTS=OFF \
      -DGRAFEDIT_BENCH=ON -DGRAFEDIT_CORPUS_DIR="$corpus" >"$out.configure.log" 2>&1 ||
      { tail -20 "$out.configure.log" >&2; echo "compare-bench: configuring $src failed" >&2; exit 1; }
  fi
  cmake --build "$out" -j "${JOBS:-$(nproc)}" --target grafedit-bench >"$out.build.log" 2>&1 ||
    { grep -E 'error|FAILED' -A5 "$out.build.log" | head -40 >&2; echo "compare-bench: building $src failed" >&2; exit 1; }
}
echo "compare-bench: building BASE ($(git log -1 --format='%h %s' "$base_commit" | cut -c1-60)) and HEAD"
build "$base_src" "$work/base"
build "$top" "$work/head"

results=$work/results
rm -rf "$results"
mkdir -p "$results"
for ((round = 1; round <= rounds; round++)); do
  for side in base head; do
    echo "compare-bench: turn $round of $rounds, $side"
    "$work/$side/bin/grafedit-bench" --benchmark_filter="$filter" --benchmark_repetitions="$repetitions" \
      --benchmark_out="$results/$side-$round.json" --benchmark_out_format=json >"$results/$side-$round.log" 2>&1 ||
      { tail -20 "$results/$side-$round.log" >&2; echo "compare-bench: the $side benchmarks failed" >&2; exit 1; }
  done
done

python3 - "$results" "$rounds" <<'EOF'
import json, statistics, sys
from pathlib import Path

folder, rounds = Path(sys.argv[1]), int(sys.argv[2])
scale = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}

def times(side, turn):
    """Real time in nanoseconds of each repetition, by benchmark name."""
    runs = json.loads((folder / f"{side}-{turn}.json").read_text())["benchmarks"]
    out = {}
    for run in runs:
        if run.get("run_type", "iteration") != "iteration" or run.get("error_occurred"):
            continue
        name = run.get("run_name", run["name"])
        out.setdefault(name, []).append(run["real_time"] * scale[run.get("time_unit", "ns")])
    return out

turns = [(times("base", t), times("head", t)) for t in range(1, rounds + 1)]
names = list(dict.fromkeys(n for _, head in turns for n in head))
names += [n for n in dict.fromkeys(n for base, _ in turns for n in base) if n not in names]

def shown(ns):
    for unit, size in (("s", 1e9), ("ms", 1e6), ("us", 1e3)):
        if ns >= size:
            return f"{ns / size:.3g} {unit}"
    return f"{ns:.3g} ns"

width = max([len(n) for n in names] + [9])
print(f"{'benchmark':<{width}}  {'BASE':>10}  {'HEAD':>10}  {'HEAD/BASE':>9}  turns")
for name in names:
    base_all = [t for base, _ in turns for t in base.get(name, [])]
    head_all = [t for _, head in turns for t in head.get(name, [])]
    if not base_all or not head_all:
        print(f"{name:<{width}}  only in {'HEAD' if head_all else 'BASE'}")
        continue
    base_median, head_median = statistics.median(base_all), statistics.median(head_all)
    per_turn = [statistics.median(head[name]) / statistics.median(base[name])
                for base, head in turns if name in base and name in head]
    print(f"{name:<{width}}  {shown(base_median):>10}  {shown(head_median):>10}  "
          f"{head_median / base_median:>9.3f}  {min(per_turn):.3f} .. {max(per_turn):.3f}")
EOF
