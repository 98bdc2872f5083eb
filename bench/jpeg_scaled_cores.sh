#!/bin/bash
# Whole-process time of `brisu-render prepare` where the reduced read is at 1/2 or 1/4 (view
# size 2 on a 1080-row screen, view sizes 1 and 2 on a 4K screen), on 1, 2, 4 and 15 cores
# (taskset), against djpeg at the same scale (libjpeg-turbo's own decode of the whole
# picture at that scale, as the read was before it went across the cores) and
# vipsthumbnail to the same longest side, on the same cores. The photos are those of
# compare_tools.sh (a desktop background with camera-like grain, quality 92: 6000 x 4000,
# 12.6 MB and 8000 x 6000, 25 MB).
#
#   bench/jpeg_scaled_cores.sh [BUILD_DIR] [RUNS]
#
# The tools take turns run by run, so that a busier moment of the machine falls on all of
# them; the load (uptime) is printed with each table. Prints median milliseconds and the
# ratios to djpeg and to vipsthumbnail.
set -euo pipefail
# shellcheck source=bench/lib/compare.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib/compare.sh"
BUILD=${1:-build}
RUNS=${2:-7}
RENDER=$(realpath "$BUILD/bin/brisu-render")
WORK=${BRISU_BENCH_DIR:-/tmp/brisu-compare}
SOURCE=/usr/share/backgrounds/mate/nature/LadyBird.jpg
CORES=${BRISU_BENCH_CORES:-1 2 4 15}
mkdir -p "$WORK"
cd "$WORK"
for size in 6000x4000 8000x6000; do
  [ -f "photo-$size.jpg" ] ||
    convert "$SOURCE" -resize "$size!" -attenuate 1.0 +noise Gaussian -quality 92 "photo-$size.jpg"
done

# photo screen view scale edge
table() {
  local photo=$1 screen=$2 view=$3 scale=$4 edge=$5
  echo
  echo "### $photo, view size $view on $screen (longest side $edge, read at $scale); load: $(uptime | sed 's/.*load average: //')"
  echo
  echo "| cores | prepare ms | djpeg -scale $scale ms | vipsthumbnail ms | prepare / djpeg | prepare / vipsthumbnail |"
  echo "|---:|---:|---:|---:|---:|---:|"
  for cores in $CORES; do
    local cpus="0-$((cores - 1))"
    : > runs.txt
    for round in $(seq 0 "$RUNS"); do
      a=$(run_us taskset -c "$cpus" "$RENDER" prepare "$photo" out.bmp --screen "$screen" --view-size "$view")
      b=$(run_us taskset -c "$cpus" djpeg -scale "$scale" -bmp -outfile out-djpeg.bmp "$photo")
      c=$(run_us taskset -c "$cpus" vipsthumbnail "$photo" --size "${edge}x${edge}" -o out.v)
      [ "$round" -ge 1 ] && echo "$a $b $c" >> runs.txt  # the first round warms the caches
    done
    python3 - "$cores" <<'EOF'
import statistics, sys
rows = [list(map(int, line.split())) for line in open("runs.txt")]
a, b, c = (statistics.median(r[i] for r in rows) / 1000 for i in range(3))
print(f"| {sys.argv[1]} | {a:.0f} | {b:.0f} | {c:.0f} | {a / b:.2f} | {a / c:.2f} |")
EOF
  done
}

table photo-6000x4000.jpg 1920x1080 2 1/4 972
table photo-6000x4000.jpg 3840x2160 1 1/4 1440
table photo-6000x4000.jpg 3840x2160 2 1/2 1944
table photo-8000x6000.jpg 3840x2160 1 1/4 1440
table photo-8000x6000.jpg 3840x2160 2 1/4 1944
