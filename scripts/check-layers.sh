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
# The tests are layered like the code: the tests in tests/<folder>/ may
# include what <folder> may, and through the helpers of tests/ too (a
# helper's includes count as the test's own). Tests that need the whole
# editor (the window, or the commands above the folder) go in
# tests/<folder>/editor/, which, like tests/app/, may include any folder.
declare -A helper_includes=()
# The folders a file includes, following the headers of tests/.
folders_included() {
  local file=$1 line target
  while IFS= read -r line; do
    target=$(sed -E 's/^#include "([^"]+)".*/\1/' <<<"$line")
    if [[ $target == tests/* ]]; then
      if [[ -z "${helper_includes[$target]+set}" ]]; then
        helper_includes[$target]=""  # a helper that includes itself ends here
        helper_includes[$target]=$(folders_included "$target" | sort -u | tr '\n' ' ')
      fi
      printf '%s\n' ${helper_includes[$target]}
    else
      echo "${target%%/*}"
    fi
  done < <(grep -E '^#include "[a-z_]+/' "$file" 2>/dev/null || true)
}
while IFS=: read -r folder uses; do
  [[ -z "$folder" || "$folder" == \#* || ! -d "tests/$folder" ]] && continue
  [[ "$folder" == app ]] && continue
  allowed=" $folder $uses "
  for file in "tests/$folder"/*.cpp "tests/$folder"/*.h; do
    [[ -f "$file" ]] || continue
    for target in $(folders_included "$file" | sort -u); do
      if [[ "$allowed" != *" $target "* ]]; then
        echo "layer violation: $file includes $target/, directly or through a helper of tests/ (tests of $folder may use only $folder and:${uses:- nothing else}; a test of the whole editor goes in tests/$folder/editor/)" >&2
        status=1
      fi
    done
  done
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
[[ $status -eq 0 ]] && echo "layers: every folder and its tests include exactly what its may-use list allows"
exit $status
