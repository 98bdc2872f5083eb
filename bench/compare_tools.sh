#!/bin/bash
# Whole-process time and peak memory of `brisu-render prepare` against the tools users
# know, on two photographs made from a desktop background (6000 x 4000 and 8000 x 6000,
# 24 and 48 megapixels, with camera-like grain, quality 92: files of some 8-18 MB).
#
#   bench/compare_tools.sh [BUILD_DIR] [RUNS]
#
# Prints one markdown table per photo and target: median time, the ratio to
# vipsthumbnail, median peak resident memory and its ratio to the decoded picture (width x
# height x 3 bytes). The tools take turns run by run (each run times every tool once, in
# order), so that a slower or busier moment of the machine falls on all of them; each peer
# gets its best options (ImageMagick reads at a reduced size with -define jpeg:size, djpeg
# scales by the factor the reduced read uses for that target).
set -euo pipefail
BUILD=${1:-build}
RUNS=${2:-9}
RENDER=$(realpath "$BUILD/bin/brisu-render")
WORK=${BRISU_BENCH_DIR:-/tmp/brisu-compare}
SOURCE=/usr/share/backgrounds/mate/nature/LadyBird.jpg
SIZES=${BRISU_BENCH_SIZES:-6000x4000 8000x6000}
mkdir -p "$WORK"
cd "$WORK"

for size in $SIZES; do
  [ -f "photo-$size.jpg" ] ||
    convert "$SOURCE" -resize "$size!" -attenuate 1.0 +noise Gaussian -quality 92 "photo-$size.jpg"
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

# The scale djpeg decodes at for a picture whose longest side is `long`: the smallest of
# 1/8, 1/4, 1/2 that still has the target's longest side `edge`, as the reduced read does.
djpeg_scale() {
  local long=$1 edge=$2
  for n in 8 4 2; do
    if [ $(( (long + n - 1) / n )) -ge "$edge" ]; then echo "1/$n"; return; fi
  done
  echo "1/1"
}

# name|command, one a line; {IN} is the photo.
tools_for() {
  local screen=$1 view=$2 edge=$3 vipsSize=$4 long=$5
  local scale
  scale=$(djpeg_scale "$long" "$edge")
  echo "brisu-render prepare --screen $screen --view-size $view|$RENDER prepare {IN} out.bmp --screen $screen --view-size $view"
  echo "brisu-render prepare --full-decode|$RENDER prepare {IN} out.bmp --screen $screen --view-size $view --full-decode"
  echo "vipsthumbnail --size $vipsSize|vipsthumbnail {IN} --size $vipsSize -o out.v"
  [ "$vipsSize" = "${edge}x${edge}" ] || echo "vipsthumbnail --size ${edge}x${edge}|vipsthumbnail {IN} --size ${edge}x${edge} -o out-same.v"
  echo "djpeg -scale $scale|djpeg -scale $scale -bmp -outfile out-djpeg.bmp {IN}"
  echo "convert -define jpeg:size=$((2 * edge))x$((2 * edge)) -resize ${edge}x${edge}|convert -define jpeg:size=$((2 * edge))x$((2 * edge)) {IN} -resize ${edge}x${edge} out-im.bmp"
  # The system's Python, which has Debian's Pillow (another python3 may come first in PATH).
  local python
  for python in /usr/bin/python3 python3; do
    if $python -c 'import PIL' 2>/dev/null; then
      echo "Pillow draft + thumbnail|$python pil_draft.py {IN} out-pil.bmp $edge"
      break
    fi
  done
}

# One run of a command: "milliseconds peak-KB".
run_once() {
  local cmd=$1 start end
  start=$(date +%s%N)
  /usr/bin/time -f '%M' -o peak.kb $cmd >/dev/null 2>&1
  end=$(date +%s%N)
  echo "$(( (end - start) / 1000 )) $(tail -1 peak.kb)"
}

run_table() {
  local photo=$1 screen=$2 view=$3 edge=$4 vipsSize=$5
  local pixels long
  pixels=$(identify -format '%w %h' "$photo" | awk '{print $1 * $2}')
  long=$(identify -format '%w %h' "$photo" | awk '{print ($1 > $2 ? $1 : $2)}')
  echo
  echo "### $photo: view size $view on $screen (longest side $edge), against vipsthumbnail --size $vipsSize"
  echo
  local names=() commands=()
  while IFS='|' read -r name command; do
    names+=("$name")
    commands+=("${command//\{IN\}/$photo}")
  done < <(tools_for "$screen" "$view" "$edge" "$vipsSize" "$long")
  # Two warm-up rounds, then RUNS rounds in which every tool runs once, in turn.
  : > runs.txt
  for round in $(seq -1 "$RUNS"); do
    for i in "${!names[@]}"; do
      result=$(run_once "${commands[$i]}")
      [ "$round" -ge 1 ] && echo "$i $result" >> runs.txt
    done
  done
  printf '%s\n' "${names[@]}" > names.txt
  python3 - "$pixels" "$vipsSize" <<'EOF'
import statistics, sys
pixels, vips_size = int(sys.argv[1]), sys.argv[2]
names = [line.rstrip("\n") for line in open("names.txt")]
times, peaks = {}, {}
for line in open("runs.txt"):
    i, us, kb = line.split()
    times.setdefault(int(i), []).append(int(us) / 1000)
    peaks.setdefault(int(i), []).append(int(kb))
base = statistics.median(times[names.index("vipsthumbnail --size " + vips_size)])
decoded = pixels * 3 / 1024
print("| tool | median ms | x vipsthumbnail | peak RSS MB | x decoded size |")
print("|---|---:|---:|---:|---:|")
for i, name in enumerate(names):
    t, peak = statistics.median(times[i]), statistics.median(peaks[i])
    print(f"| {name} | {t:.0f} | {t / base:.2f} | {peak / 1024:.1f} | {peak / decoded:.2f} |")
EOF
}

for size in $SIZES; do
  photo="photo-$size.jpg"
  # The command of the figures asked for: a 480-pixel picture (view size 1 on 720 rows).
  run_table "$photo" 1080x720 1 480 720x720
  # A 720-pixel picture (view size 1 on a 1080-row screen) against the same size.
  run_table "$photo" 1920x1080 1 720 720x720
  # The full-screen target: view size 2 on 1920 x 1080 is 972 pixels.
  run_table "$photo" 1920x1080 2 972 1920x1080
done
