#!/bin/bash
# PNG, TIFF (strips and tiles), JPEG XL (lossy, progressive and not) and WebP: `brisu-render
# prepare` for a 720-pixel view (view size 1 on a 1920 x 1080 screen) of this build against
# an earlier build (BASE_BUILD, optional) and `vipsthumbnail --size 720x720`, whole
# processes, on 12-megapixel files made from one grainy camera-like photo (4000 x 3000,
# quality 92), on all cores and under taskset on 2 cores and on 1.
#
#   bench/band_reads_compare.sh [BUILD_DIR] [BASE_BUILD_DIR|-] [RUNS]
#
# The tools take turns run by run, every file and core count in each round, after one
# warm-up round; the tables give medians and the ratios of the medians to vipsthumbnail's,
# and the load (uptime) at the start and the end. BRISU_BENCH_CPUS2 and BRISU_BENCH_CPUS1
# choose the cores of the taskset runs (2,3 and 2); BRISU_BENCH_DIR the folder of the files.
set -euo pipefail
# shellcheck source=bench/lib/compare.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib/compare.sh"
BUILD=$(realpath "${1:-build}")
BASE=${2:--}
RUNS=${3:-5}
RENDER=$BUILD/bin/brisu-render
[ "$BASE" = - ] || BASE=$(realpath "$BASE")/bin/brisu-render
bench_env /tmp/brisu-band-reads
mkdir -p "$WORK"
cd "$WORK"

grainy_photo 4000x3000 photo.jpg
[ -f photo.png ] || vips pngsave photo.jpg photo.png
[ -f strips.tiff ] || vips tiffsave photo.jpg strips.tiff --compression lzw --predictor horizontal
[ -f tiles.tiff ] || vips tiffsave photo.jpg tiles.tiff --compression deflate --predictor horizontal --tile \
  --tile-width 256 --tile-height 256
[ -f photo.jxl ] || cjxl -d 1 photo.png photo.jxl >/dev/null 2>&1
[ -f progressive.jxl ] || cjxl -d 1 --progressive_ac --progressive_dc=1 photo.png progressive.jxl >/dev/null 2>&1
[ -f photo.webp ] || vips webpsave photo.jpg photo.webp --Q 85
FILES="photo.png strips.tiff tiles.tiff photo.jxl progressive.jxl photo.webp"

median() { sort -n | awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}'; }

declare -A times
round() {
  local keep=$1 cores f pin tool us
  for cores in all 2 1; do
    pin_cores "$cores"
    for f in $FILES; do
      for tool in new base vips; do
        case $tool in
          new) us=$(run_us "${pin[@]}" "$RENDER" prepare "$f" out.bmp --screen 1920x1080 --view-size 1) ;;
          base) if [ "$BASE" = - ]; then continue; fi
                us=$(run_us "${pin[@]}" "$BASE" prepare "$f" out-base.bmp --screen 1920x1080 --view-size 1) ;;
          vips) us=$(run_us "${pin[@]}" vipsthumbnail "$f" --size 720x720 -o out.v) ;;
        esac
        if [ "$keep" = 1 ]; then times[$cores,$f,$tool]+="$us "; fi
      done
    done
  done
}

echo "load at the start: $(uptime)"
round 0
for _ in $(seq "$RUNS"); do round 1; done
echo "load at the end: $(uptime)"
for cores in all 2 1; do
  echo
  echo "#### $cores cores"
  echo
  if [ "$BASE" = - ]; then
    echo "| file | MB | prepare ms | vipsthumbnail ms | x vipsthumbnail |"
    echo "|---|---:|---:|---:|---:|"
  else
    echo "| file | MB | prepare ms | before ms | vipsthumbnail ms | x vipsthumbnail | before x vipsthumbnail |"
    echo "|---|---:|---:|---:|---:|---:|---:|"
  fi
  for f in $FILES; do
    mb=$(awk -v b="$(stat -c %s "$f")" 'BEGIN {printf "%.1f", b / 1e6}')
    n=$(echo "${times[$cores,$f,new]}" | tr ' ' '\n' | grep . | median)
    v=$(echo "${times[$cores,$f,vips]}" | tr ' ' '\n' | grep . | median)
    if [ "$BASE" = - ]; then
      awk -v f="$f" -v mb="$mb" -v n="$n" -v v="$v" 'BEGIN {printf "| %s | %s | %.0f | %.0f | %.2f |\n", f, mb, n / 1000, v / 1000, n / v}'
    else
      b=$(echo "${times[$cores,$f,base]}" | tr ' ' '\n' | grep . | median)
      awk -v f="$f" -v mb="$mb" -v n="$n" -v b="$b" -v v="$v" \
        'BEGIN {printf "| %s | %s | %.0f | %.0f | %.0f | %.2f | %.2f |\n", f, mb, n / 1000, b / 1000, v / 1000, n / v, b / v}'
    fi
  done
done
