#!/bin/bash
# Whole-process time and peak memory of `brisu-render prepare` against the tools users
# know, on two photographs made from a desktop background (6000 x 4000 and 8000 x 6000,
# quality 90, with a little grain so that they code like camera photos).
#
#   bench/compare_tools.sh [BUILD_DIR] [RUNS]
#
# Prints one markdown table per photo and target: median time (hyperfine, same run), the
# ratio to vipsthumbnail, peak resident memory (median of RUNS /usr/bin/time runs) and
# its ratio to the decoded picture (width x height x 3 bytes).
set -euo pipefail
BUILD=${1:-build}
RUNS=${2:-9}
RENDER=$(realpath "$BUILD/bin/brisu-render")
WORK=${BRISU_BENCH_DIR:-/tmp/brisu-compare}
SOURCE=/usr/share/backgrounds/mate/nature/LadyBird.jpg
mkdir -p "$WORK"
cd "$WORK"

for size in 6000x4000 8000x6000; do
  [ -f "photo-$size.jpg" ] ||
    convert "$SOURCE" -resize "$size!" -attenuate 0.4 +noise Gaussian -quality 90 "photo-$size.jpg"
done

cat > pil_draft.py <<'EOF'
import sys
from PIL import Image
source, out, edge = sys.argv[1], sys.argv[2], int(sys.argv[3])
im = Image.open(source)
im.draft("RGB", (edge, edge))
im.thumbnail((edge, edge), Image.LANCZOS)
im.save(out)
EOF

# name|command, one a line; {IN} is the photo.
tools_for() {
  local screen=$1 view=$2 edge=$3 vipsSize=$4
  echo "brisu-render prepare --screen $screen --view-size $view|$RENDER prepare {IN} out.bmp --screen $screen --view-size $view"
  echo "brisu-render prepare --full-decode|$RENDER prepare {IN} out.bmp --screen $screen --view-size $view --full-decode"
  echo "vipsthumbnail --size $vipsSize|vipsthumbnail {IN} --size $vipsSize -o out.v"
  [ "$vipsSize" = "${edge}x${edge}" ] || echo "vipsthumbnail --size ${edge}x${edge}|vipsthumbnail {IN} --size ${edge}x${edge} -o out-same.v"
  echo "djpeg -scale 1/4|djpeg -scale 1/4 -bmp -outfile out-djpeg.bmp {IN}"
  echo "convert -resize ${edge}x${edge}|convert {IN} -resize ${edge}x${edge} out-im.bmp"
  # The system's Python, which has Debian's Pillow (another python3 may come first in PATH).
  local python
  for python in /usr/bin/python3 python3; do
    if $python -c 'import PIL' 2>/dev/null; then
      echo "Pillow draft + thumbnail|$python pil_draft.py {IN} out-pil.bmp $edge"
      break
    fi
  done
}

peak_kb() {  # median peak RSS in KB of a command over RUNS runs
  local cmd=$1 values=()
  for _ in $(seq "$RUNS"); do
    /usr/bin/time -f '%M' -o peak.kb $cmd >/dev/null 2>&1
    values+=("$(tail -1 peak.kb)")
  done
  printf '%s\n' "${values[@]}" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'
}

run_table() {
  local photo=$1 screen=$2 view=$3 edge=$4 vipsSize=$5
  local pixels
  pixels=$(identify -format '%w %h' "$photo" | awk '{print $1 * $2}')
  echo
  echo "### $photo: view size $view on $screen (longest side $edge), against vipsthumbnail --size $vipsSize"
  echo
  local names=() commands=()
  while IFS='|' read -r name command; do
    names+=("$name")
    commands+=("${command//\{IN\}/$photo}")
  done < <(tools_for "$screen" "$view" "$edge" "$vipsSize")
  local args=()
  for i in "${!names[@]}"; do args+=(-n "${names[$i]}" "${commands[$i]}"); done
  hyperfine -N --warmup 2 --runs "$RUNS" --export-json times.json "${args[@]}" >/dev/null 2>&1
  local peaks=()
  for i in "${!names[@]}"; do peaks+=("$(peak_kb "${commands[$i]}")"); done
  printf '%s\n' "${peaks[@]}" > peaks.txt
  python3 - "$pixels" "$vipsSize" <<'EOF'
import json, sys
pixels, vips_size = int(sys.argv[1]), sys.argv[2]
runs = json.load(open("times.json"))["results"]
peaks = [int(line) for line in open("peaks.txt")]
base = next(r for r in runs if r["command"] == "vipsthumbnail --size " + vips_size)
decoded = pixels * 3 / 1024
print("| tool | median ms | x vipsthumbnail | peak RSS MB | x decoded size |")
print("|---|---:|---:|---:|---:|")
for r, peak in zip(runs, peaks):
    print(f"| {r['command']} | {r['median'] * 1000:.0f} | {r['median'] / base['median']:.2f} | {peak / 1024:.1f} | {peak / decoded:.2f} |")
EOF
}

for size in 6000x4000 8000x6000; do
  photo="photo-$size.jpg"
  # The command of the figures asked for: a 480-pixel picture (view size 1 on 720 rows).
  run_table "$photo" 1080x720 1 480 720x720
  # A 720-pixel picture (view size 1 on a 1080-row screen) against the same size.
  run_table "$photo" 1920x1080 1 720 720x720
  # The full-screen target: view size 2 on 1920 x 1080 is 972 pixels.
  run_table "$photo" 1920x1080 2 972 1920x1080
done
