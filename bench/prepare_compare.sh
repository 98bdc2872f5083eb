#!/bin/bash
# `brisu-render prepare` for a 720-pixel view (view size 1 on a 1920 x 1080 screen, a
# picture whose longest side is 720) against `vipsthumbnail --size 720x720`, whole
# processes, on the same 12-megapixel files in every format the show reads beyond JPEG,
# all made from one grainy camera-like photo (4000 x 3000, quality 92); on all cores and
# under taskset on 2 cores and on 1. Then the peak memory of preparing a 48-megapixel
# noisy JPEG of some 25 MB against vipsthumbnail's.
#
#   bench/prepare_compare.sh [BUILD_DIR] [RUNS]
#
# The two tools take turns run by run (which goes first alternates), every format and
# core count in the same round, so that a busier moment of the machine falls on both.
# Prints markdown tables: medians of RUNS runs after one warm-up round, the ratio of the
# medians, the same with each tool's fixed cost (its median on a 64 x 48 JPEG) taken off
# both, and the load (uptime) at the start and the end.
#
# BRISU_BENCH_CPUS2 and BRISU_BENCH_CPUS1 choose the cores of the taskset runs (2,3 and 2);
# BRISU_BENCH_DIR the folder of the files (kept between runs: they take a minute to make).
set -euo pipefail
# shellcheck source=bench/lib/compare.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib/compare.sh"
BUILD=$(realpath "${1:-build}")
RUNS=${2:-9}
RENDER=$BUILD/bin/brisu-render
bench_env /tmp/brisu-prepare-compare
mkdir -p "$WORK"
cd "$WORK"

# ---- The files ----------------------------------------------------------------------------
# The photo: cut to 4:3, 12 megapixels, Gaussian grain as a camera's sensor leaves, q92.
grainy_photo 4000x3000 photo.jpg
[ -f photo.ppm ] || convert photo.jpg photo.ppm
# HEIC as one coded picture and as phones write it (a grid of 512 x 512 tiles), AVIF, JPEG
# XL (lossy, from the pixels, not a JPEG recompression), WebP, PNG, TIFF (LZW strips of 128
# rows), and a DNG: an RGGB sensor of 4000 x 3000 with a 2000 x 1500 JPEG preview.
[ -f photo.heic ] || vips heifsave photo.jpg photo.heic --Q 85 --compression hevc
[ -f grid.heic ] || "$BUILD/bin/heic_grid" photo.jpg grid.heic --quality 85
[ -f photo.avif ] || vips heifsave photo.jpg photo.avif --Q 70 --compression av1 --effort 2
[ -f photo.jxl ] || cjxl -d 1 photo.ppm photo.jxl >/dev/null 2>&1
[ -f photo.webp ] || vips webpsave photo.jpg photo.webp --Q 85
[ -f photo.png ] || vips pngsave photo.jpg photo.png
[ -f photo.tiff ] || vips tiffsave photo.jpg photo.tiff --compression lzw
[ -f photo.dng ] || "$BUILD/bin/dng_from_photo" photo.jpg photo.dng
# For reference: the JPEG itself, and a 64 x 48 one whose time is the tools' fixed cost
# (start-up, loading libraries, writing the result).
[ -f tiny.jpg ] || convert photo.jpg -resize 64x48 -quality 92 tiny.jpg
FILES="photo.heic grid.heic photo.avif photo.jxl photo.webp photo.png photo.tiff photo.dng photo.jpg tiny.jpg"

# The 48-megapixel JPEG for the peak memory: the same grain, about 25 MB.
grainy_photo 8000x6000 photo-48mp.jpg

# One run of a command: "microseconds peak-KB".
run_once() {
  local start end
  start=$(date +%s%N)
  /usr/bin/time -f '%M' -o peak.kb "$@" >/dev/null 2>&1
  end=$(date +%s%N)
  echo "$(( (end - start) / 1000 )) $(tail -1 peak.kb)"
}

brisu_cmd() { echo "$RENDER prepare $1 out.bmp --screen 1920x1080 --view-size 1"; }
vips_cmd() { echo "vipsthumbnail $1 --size 720x720 -o out.v"; }

echo "Load at the start: $(uptime)"
echo
# ---- Time: every format, every core count, both tools in each round ------------------------
: > times.txt
for round in $(seq 0 "$RUNS"); do
  for cores in all 2 1; do
    pin_cores "$cores"
    for file in $FILES; do
      if [ $((round % 2)) = 0 ]; then order="brisu vips"; else order="vips brisu"; fi
      for tool in $order; do
        # shellcheck disable=SC2046
        result=$(run_once "${pin[@]}" $(${tool}_cmd "$file"))
        [ "$round" -ge 1 ] && echo "$cores $file $tool $result" >> times.txt
      done
    done
  done
done

python3 - "$(nproc)" "$CPUS2" "$CPUS1" <<'EOF'
import os, statistics, sys
cores_all, cpus2, cpus1 = sys.argv[1:4]
runs = {}
for line in open("times.txt"):
    cores, name, tool, us, kb = line.split()
    runs.setdefault((cores, name, tool), []).append(int(us) / 1000)
labels = {"all": f"all {cores_all} cores", "2": f"2 cores (taskset -c {cpus2})", "1": f"1 core (taskset -c {cpus1})"}
kinds = {"photo.heic": "HEIC, one picture", "grid.heic": "HEIC, grid of 512 x 512 tiles", "photo.avif": "AVIF",
         "photo.jxl": "JPEG XL", "photo.webp": "WebP", "photo.png": "PNG", "photo.tiff": "TIFF (LZW strips)",
         "photo.dng": "DNG (its 2000 x 1500 preview)", "photo.jpg": "JPEG (the photo itself)",
         "tiny.jpg": "JPEG of 64 x 48 (the fixed cost)"}
for cores in ("all", "2", "1"):
    print(f"\n### 12 megapixels, 720-pixel view, {labels[cores]}\n")
    # Each tool's fixed cost: its median on the 64 x 48 JPEG, taken off both for the last column.
    fixed = {t: statistics.median(runs[(cores, "tiny.jpg", t)]) for t in ("brisu", "vips") if (cores, "tiny.jpg", t) in runs}
    print("| file | MB | brisu-render prepare ms | vipsthumbnail ms | x vipsthumbnail | less the fixed costs |")
    print("|---|---:|---:|---:|---:|---:|")
    for name in kinds:
        b = runs.get((cores, name, "brisu"))
        v = runs.get((cores, name, "vips"))
        if not b or not v: continue
        mb = os.path.getsize(name) / 1e6
        bm, vm = statistics.median(b), statistics.median(v)
        less = ""
        if name != "tiny.jpg" and len(fixed) == 2 and vm - fixed["vips"] > 0:
            less = f"{(bm - fixed['brisu']) / (vm - fixed['vips']):.2f}"
        print(f"| {kinds[name]} | {mb:.1f} | {bm:.0f} | {vm:.0f} | {bm / vm:.2f} | {less} |")
EOF

# ---- Peak memory: the 48-megapixel JPEG, all cores ------------------------------------------
: > peaks.txt
for round in $(seq 0 "$RUNS"); do
  if [ $((round % 2)) = 0 ]; then order="brisu vips"; else order="vips brisu"; fi
  for tool in $order; do
    # shellcheck disable=SC2046
    result=$(run_once $(${tool}_cmd photo-48mp.jpg))
    [ "$round" -ge 1 ] && echo "$tool $result" >> peaks.txt
  done
done
python3 - <<'EOF'
import os, statistics
runs = {}
for line in open("peaks.txt"):
    tool, us, kb = line.split()
    runs.setdefault(tool, []).append((int(us) / 1000, int(kb) / 1024))
mb = os.path.getsize("photo-48mp.jpg") / 1e6
print(f"\n### Peak memory: a 48-megapixel (8000 x 6000) noisy JPEG of {mb:.1f} MB, 720-pixel view, all cores\n")
print("| tool | median peak RSS MB | x vipsthumbnail | median ms |")
print("|---|---:|---:|---:|")
vp = statistics.median(p for _, p in runs["vips"])
for tool, name in (("brisu", "brisu-render prepare --screen 1920x1080 --view-size 1"), ("vips", "vipsthumbnail --size 720x720")):
    p = statistics.median(x for _, x in runs[tool])
    t = statistics.median(x for x, _ in runs[tool])
    print(f"| {name} | {p:.1f} | {p / vp:.2f} | {t:.0f} |")
EOF
echo
echo "Load at the end: $(uptime)"
