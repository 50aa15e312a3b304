#!/usr/bin/env bash
# Checks every folder's includes against its "may use" list in
# scripts/layers.txt: an include of a folder not on the list fails, and so
# does a folder on the list that no include uses (its link would be dead).
set -euo pipefail
cd "$(dirname "$0")/.."
status=0
while IFS=: read -r folder uses; do
  [[ -z "$folder" || "$folder" == \#* ]] && continue
  allowed=" $folder $uses "
  declare -A used=()
  while IFS= read -r line; do
    target=$(sed -E 's/.*#include "([a-z]+)\/.*/\1/' <<<"${line#*:*:}")
    used[$target]=1
    if [[ "$allowed" != *" $target "* ]]; then
      echo "layer violation: $line ($folder may use only:$uses)" >&2
      status=1
    fi
  done < <(grep -rnE --include='*.h' --include='*.cpp' '^#include "[a-z]+/' "$folder" 2>/dev/null || true)
  for listed in $uses; do
    if [[ -z "${used[$listed]:-}" ]]; then
      echo "unused layer: $folder may use $listed but includes nothing of it (scripts/layers.txt)" >&2
      status=1
    fi
  done
  unset used
done <scripts/layers.txt
# A folder of sources that the list leaves out would go unchecked.
for dir in */; do
  dir=${dir%/}
  case "$dir" in tests | bench | fuzz | build*) continue ;; esac
  if compgen -G "$dir/*.cpp" >/dev/null && ! grep -qE "^$dir:" scripts/layers.txt; then
    echo "unlisted folder: $dir has sources but no line in scripts/layers.txt" >&2
    status=1
  fi
done
[[ $status -eq 0 ]] && echo "layers: every folder includes exactly what its may-use list allows"
exit $status
