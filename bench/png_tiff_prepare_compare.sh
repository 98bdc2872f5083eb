#!/bin/bash
# The PNG and TIFF rows of bench/prepare_compare.sh alone, and quicker: `brisu-render
# prepare` for a 720-pixel view against `vipsthumbnail --size 720x720` on its 12-megapixel
# PNG and TIFF (LZW strips of 128 rows), on all cores, on 2 (taskset -c 2,3) and on 1
# (taskset -c 2); with a second build (BASE_BUILD_DIR, say one of main) run the same way
# beside it, for a before-and-after in one run.
#
#   bench/png_tiff_prepare_compare.sh [BUILD_DIR] [RUNS] [BASE_BUILD_DIR]
#
# The files are those bench/prepare_compare.sh made (BRISU_BENCH_DIR, by default
# /tmp/brisu-prepare-compare); run it once first. The tools take turns run by run (the
# order turns round each round), after one warm-up round; medians in ms, ratios to
# vipsthumbnail's median, the load at the start and the end.
set -euo pipefail
BUILD=$(realpath "${1:-build}")
RUNS=${2:-7}
BASE=${3:+$(realpath "$3")}
WORK=${BRISU_BENCH_DIR:-/tmp/brisu-prepare-compare}
CPUS2=${BRISU_BENCH_CPUS2:-2,3}
CPUS1=${BRISU_BENCH_CPUS1:-2}
OUT=$(mktemp -d)
trap 'rm -rf "$OUT"' EXIT
for f in photo.png photo.tiff; do
  [ -f "$WORK/$f" ] || { echo "no $WORK/$f: run bench/prepare_compare.sh first" >&2; exit 1; }
done

brisu_cmd() { echo "$BUILD/bin/brisu-render prepare $WORK/$1 $OUT/out.bmp --screen 1920x1080 --view-size 1"; }
base_cmd() { echo "$BASE/bin/brisu-render prepare $WORK/$1 $OUT/out.bmp --screen 1920x1080 --view-size 1"; }
vips_cmd() { echo "vipsthumbnail $WORK/$1 --size 720x720 -o $OUT/out.v"; }
tools="brisu vips"
[ -n "$BASE" ] && tools="brisu base vips"

echo "Load at the start: $(uptime)"
: > "$OUT/times.txt"
for round in $(seq 0 "$RUNS"); do
  for cores in all 2 1; do
    case $cores in
      all) pin=() ;;
      2) pin=(taskset -c "$CPUS2") ;;
      1) pin=(taskset -c "$CPUS1") ;;
    esac
    for file in photo.png photo.tiff; do
      # Each round starts with a different tool.
      read -ra list <<< "$tools"
      n=${#list[@]}
      for i in $(seq 0 $((n - 1))); do
        tool=${list[$(( (i + round) % n ))]}
        start=$(date +%s%N)
        # shellcheck disable=SC2046
        "${pin[@]}" $(${tool}_cmd "$file") >/dev/null 2>&1
        end=$(date +%s%N)
        [ "$round" -ge 1 ] && echo "$cores $file $tool $(( (end - start) / 1000 ))" >> "$OUT/times.txt"
      done
    done
  done
done
echo "Load at the end: $(uptime)"

python3 - "$OUT/times.txt" "$(nproc)" "$CPUS2" "$CPUS1" "${BASE:+1}" <<'PY'
import statistics, sys
path, cores_all, cpus2, cpus1, base = sys.argv[1:6]
runs = {}
for line in open(path):
    cores, name, tool, us = line.split()
    runs.setdefault((cores, name, tool), []).append(int(us) / 1000)
labels = {"all": f"all {cores_all}", "2": f"2 (taskset -c {cpus2})", "1": f"1 (taskset -c {cpus1})"}
kinds = {"photo.png": "PNG", "photo.tiff": "TIFF (LZW strips)"}
head = "| file | cores | brisu-render prepare ms | vipsthumbnail ms | x vipsthumbnail |"
rule = "|---|---|---:|---:|---:|"
if base:
    head += " base build ms | base x vipsthumbnail |"
    rule += "---:|---:|"
print()
print(head)
print(rule)
for cores in ("all", "2", "1"):
    for name, kind in kinds.items():
        b = statistics.median(runs[(cores, name, "brisu")])
        v = statistics.median(runs[(cores, name, "vips")])
        row = f"| {kind} | {labels[cores]} | {b:.0f} | {v:.0f} | {b / v:.2f} |"
        if base:
            o = statistics.median(runs[(cores, name, "base")])
            row += f" {o:.0f} | {o / v:.2f} |"
        print(row)
PY
