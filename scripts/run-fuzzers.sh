#!/usr/bin/env bash
# Runs each fuzz target for a while, starting from the public corpus where
# it exists. Findings are left in the build folder.
set -euo pipefail
build=${1:-build-fuzz}
seconds=${2:-60}
shopt -s nullglob
for target in "$build"/bin/fuzz-*; do
  name=$(basename "$target")
  work="$build/fuzz-work/$name"
  mkdir -p "$work/corpus" "$work/findings"
  seeds=()
  case "$name" in
    fuzz-bmp) [[ -d ../shared/corpus/bmp ]] && seeds+=(../shared/corpus/bmp) ;;
    fuzz-ico) [[ -d ../shared/corpus/ico ]] && seeds+=(../shared/corpus/ico) ;;
    fuzz-emf) [[ -d ../shared/corpus/emf ]] && seeds+=(../shared/corpus/emf) ;;
    fuzz-wmf) [[ -d ../shared/corpus/wmf ]] && seeds+=(../shared/corpus/wmf) ;;
  esac
  echo "== $name for ${seconds}s"
  "$target" -max_total_time="$seconds" -rss_limit_mb=4096 -timeout=10 \
    -artifact_prefix="$work/findings/" "$work/corpus" "${seeds[@]}"
done
