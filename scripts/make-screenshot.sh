#!/usr/bin/env bash
# Makes the README's screenshot, docs/screenshot.png, again: builds, then
# draws a picture in the window headless (Qt's offscreen platform) through
# real pointer events and saves what the window shows.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD:-build}
make build BUILD="$build"
"$build/bin/grafedit-screenshot" docs/screenshot.png
echo "docs/screenshot.png made again"
