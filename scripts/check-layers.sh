#!/usr/bin/env bash
# Fails when a folder includes a header of a folder it may not use:
#   platform <- picture <- tools, colours, transforms, files <- app
set -euo pipefail
cd "$(dirname "$0")/.."
allowed() {
  case "$1" in
    platform) echo "platform" ;;
    picture) echo "platform picture" ;;
    tools | colours | transforms | files) echo "platform picture $1" ;;
  esac
}
status=0
for folder in platform picture tools colours transforms files; do
  ok=$(allowed "$folder")
  while IFS= read -r line; do
    used=$(sed -E 's/.*#include "([a-z]+)\/.*/\1/' <<<"${line#*:*:}")
    if [[ " $ok " != *" $used "* ]]; then
      echo "layer violation: $line"
      status=1
    fi
  done < <(grep -nE '^#include "[a-z]+/' "$folder"/*.h "$folder"/*.cpp 2>/dev/null || true)
done
[[ $status -eq 0 ]] && echo "layers: every include goes downwards"
exit $status
