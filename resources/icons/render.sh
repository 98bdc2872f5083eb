#!/usr/bin/env bash
# Draws the icon's PNGs from brisu.svg; run it again after changing the drawing.
set -euo pipefail
cd "$(dirname "$0")"
for size in 48 128 256; do
  rsvg-convert -w "$size" -h "$size" brisu.svg -o "brisu-$size.png"
done
