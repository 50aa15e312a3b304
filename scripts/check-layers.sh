#!/usr/bin/env bash
# Fails when a folder includes a header of a folder it may not use. From the
# bottom: raster <- formats <- widgets <- picture <- tools, colours,
# transforms, files <- app; each folder may use itself and those below it.
set -euo pipefail
cd "$(dirname "$0")/.."
allowed() {
  case "$1" in
    raster) echo "raster" ;;
    formats) echo "raster formats" ;;
    widgets) echo "raster formats widgets" ;;
    picture) echo "raster formats widgets picture" ;;
    tools | colours | transforms | files) echo "raster formats widgets picture $1" ;;
    app) echo "raster formats widgets picture tools colours transforms files app" ;;
  esac
}
status=0
for folder in raster formats widgets picture tools colours transforms files app; do
  ok=$(allowed "$folder")
  while IFS= read -r line; do
    used=$(sed -E 's/.*#include "([a-z]+)\/.*/\1/' <<<"${line#*:*:}")
    if [[ " $ok " != *" $used "* ]]; then
      echo "layer violation: $line" >&2
      status=1
    fi
  done < <(grep -rnE --include='*.h' --include='*.cpp' '^#include "[a-z]+/' "$folder" 2>/dev/null || true)
done
[[ $status -eq 0 ]] && echo "layers: every include goes downwards"
exit $status
