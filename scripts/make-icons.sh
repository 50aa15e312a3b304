#!/usr/bin/env bash
# Renders the application icon, data/icons/grafedit.svg, into the hicolor
# PNG sizes that are installed and that the window carries.
set -euo pipefail
cd "$(dirname "$0")/.."
WITH_ICONS=1 scripts/install-deps.sh
for size in 16 22 24 32 48 64 128 256; do
  mkdir -p "data/icons/hicolor/${size}x${size}/apps"
  rsvg-convert -w "$size" -h "$size" data/icons/grafedit.svg -o "data/icons/hicolor/${size}x${size}/apps/grafedit.png"
done
