#!/bin/bash
# The WebP row of bench/prepare_compare.sh alone, with the floor under it: `brisu-render
# prepare` for a 720-pixel view against `vipsthumbnail --size 720x720` on its 12-megapixel
# WebP (Q 85), on all cores, on 2 (taskset -c 2,3) and on 1 (taskset -c 2); with a second
# build (BASE_BUILD_DIR, say one of an earlier main) run the same way beside it; and libwebp
# alone on the same cores (build/bin/brisu_webp_decode_bench): the whole decode on one
# thread, the show's scaled route in-process, and the time of the thread that reads the
# arithmetic-coded stream, which no number of cores shortens.
#
#   bench/webp_prepare_compare.sh [BUILD_DIR] [RUNS] [BASE_BUILD_DIR]
#
# The file is the one bench/prepare_compare.sh made (BRISU_BENCH_DIR, by default
# /tmp/brisu-prepare-compare); run it once first. The tools take turns run by run (the
# order turns round each round), after one warm-up round; medians in ms, ratios to
# vipsthumbnail's median, the load at the start and the end. On a busy machine the wall
# times move with the others' work; the processor time of each run (user and system, all
# its threads) moves less and is given beside them.
set -euo pipefail
BUILD=$(realpath "${1:-build}")
RUNS=${2:-7}
BASE=${3:+$(realpath "$3")}
WORK=${BRISU_BENCH_DIR:-/tmp/brisu-prepare-compare}
CPUS2=${BRISU_BENCH_CPUS2:-2,3}
CPUS1=${BRISU_BENCH_CPUS1:-2}
FILE=$WORK/photo.webp
OUT=$(mktemp -d)
trap 'rm -rf "$OUT"' EXIT
[ -f "$FILE" ] || { echo "no $FILE: run bench/prepare_compare.sh first" >&2; exit 1; }

brisu_cmd() { echo "$BUILD/bin/brisu-render prepare $FILE $OUT/out.bmp --screen 1920x1080 --view-size 1"; }
base_cmd() { echo "$BASE/bin/brisu-render prepare $FILE $OUT/out.bmp --screen 1920x1080 --view-size 1"; }
vips_cmd() { echo "vipsthumbnail $FILE --size 720x720 -o $OUT/out.v"; }
libwebp_cmd() { echo "$BUILD/bin/brisu_webp_decode_bench $FILE 2"; }
tools="brisu vips libwebp"
[ -n "$BASE" ] && tools="brisu base vips libwebp"

echo "Load at the start: $(uptime)"
: > "$OUT/times.txt"
for round in $(seq 0 "$RUNS"); do
  for cores in all 2 1; do
    case $cores in
      all) pin=() ;;
      2) pin=(taskset -c "$CPUS2") ;;
      1) pin=(taskset -c "$CPUS1") ;;
    esac
    # Each round starts with a different tool.
    read -ra list <<< "$tools"
    n=${#list[@]}
    for i in $(seq 0 $((n - 1))); do
      tool=${list[$(( (i + round) % n ))]}
      start=$(date +%s%N)
      # shellcheck disable=SC2046
      said=$(/usr/bin/time -f '%U %S' -o "$OUT/cpu" "${pin[@]}" $(${tool}_cmd) 2>/dev/null)
      end=$(date +%s%N)
      [ "$round" -ge 1 ] || continue
      if [ "$tool" = libwebp ]; then
        echo "$cores $said" | awk '{print $1, "whole", $3 * 1000; print $1, "scaled", $5 * 1000; print $1, "parse", $7 * 1000}' >> "$OUT/times.txt"
      else
        echo "$cores $tool $(( (end - start) / 1000 ))" >> "$OUT/times.txt"
        awk -v c="$cores" -v t="$tool" '{print c, t "-cpu", ($1 + $2) * 1000000}' "$OUT/cpu" >> "$OUT/times.txt"
      fi
    done
  done
done
echo "Load at the end: $(uptime)"

python3 - "$OUT/times.txt" "$(nproc)" "$CPUS2" "$CPUS1" "${BASE:+1}" <<'PY'
import statistics, sys
path, cores_all, cpus2, cpus1, base = sys.argv[1:6]
runs = {}
for line in open(path):
    cores, tool, us = line.split()
    runs.setdefault((cores, tool), []).append(float(us) / 1000)
labels = {"all": f"all {cores_all}", "2": f"2 (taskset -c {cpus2})", "1": f"1 (taskset -c {cpus1})"}
head = "| cores | prepare ms | vipsthumbnail ms | x vipsthumbnail |"
rule = "|---|---:|---:|---:|"
if base:
    head += " base build ms | base x vipsthumbnail |"
    rule += "---:|---:|"
head += " processor ms: prepare, vipsthumbnail |"
rule += "---:|"
if base:
    head += " base |"
    rule += "---:|"
head += " libwebp whole, 1 thread ms | libwebp scaled 1/4 ms | its stream thread ms | stream x vipsthumbnail |"
rule += "---:|---:|---:|---:|"
print()
print(head)
print(rule)
for cores in ("all", "2", "1"):
    m = lambda tool: statistics.median(runs[(cores, tool)])
    v = m("vips")
    row = f"| {labels[cores]} | {m('brisu'):.0f} | {v:.0f} | {m('brisu') / v:.2f} |"
    if base:
        row += f" {m('base'):.0f} | {m('base') / v:.2f} |"
    row += f" {m('brisu-cpu'):.0f}, {m('vips-cpu'):.0f} |"
    if base:
        row += f" {m('base-cpu'):.0f} |"
    row += f" {m('whole'):.0f} | {m('scaled'):.0f} | {m('parse'):.0f} | {m('parse') / v:.2f} |"
    print(row)
PY
