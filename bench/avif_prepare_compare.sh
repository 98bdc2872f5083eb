#!/bin/bash
# The AVIF row of bench/prepare_compare.sh alone, with the floor under it: `brisu-render
# prepare` for a 720-pixel view against `vipsthumbnail --size 720x720` on its 12-megapixel
# AVIF (AV1, Q 70), on all cores, on 2 (taskset -c 2,3) and on 1 (taskset -c 2); with a
# second build (BASE_BUILD_DIR, say one of an earlier main) run the same way beside it; and
# dav1d alone on the same cores (build/bin/brisu_avif_stages_bench --dav1d-once): the
# picture's AV1 data decoded on dav1d's own threads with nothing around it, the time no read
# over dav1d goes under.
#
#   bench/avif_prepare_compare.sh [BUILD_DIR] [RUNS] [BASE_BUILD_DIR]
#
# The file is the one bench/prepare_compare.sh made (BRISU_BENCH_DIR, by default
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
FILE=$WORK/photo.avif
OUT=$(mktemp -d)
trap 'rm -rf "$OUT"' EXIT
[ -f "$FILE" ] || { echo "no $FILE: run bench/prepare_compare.sh first" >&2; exit 1; }

brisu_cmd() { echo "$BUILD/bin/brisu-render prepare $FILE $OUT/out.bmp --screen 1920x1080 --view-size 1"; }
base_cmd() { echo "$BASE/bin/brisu-render prepare $FILE $OUT/out.bmp --screen 1920x1080 --view-size 1"; }
vips_cmd() { echo "vipsthumbnail $FILE --size 720x720 -o $OUT/out.v"; }
dav1d_cmd() { echo "$BUILD/bin/brisu_avif_stages_bench $FILE --dav1d-once 0"; }
tools="brisu vips dav1d"
[ -n "$BASE" ] && tools="brisu base vips dav1d"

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
      said=$("${pin[@]}" $(${tool}_cmd) 2>/dev/null)
      end=$(date +%s%N)
      [ "$round" -ge 1 ] || continue
      if [ "$tool" = dav1d ]; then
        echo "$cores dav1d $(echo "$said" | awk '{printf "%d", $1 * 1000000}')" >> "$OUT/times.txt"
      else
        echo "$cores $tool $(( (end - start) / 1000 ))" >> "$OUT/times.txt"
      fi
    done
  done
done
echo "Load at the end: $(uptime)"
echo

median() { sort -n | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }
ms() { awk -v c="$1" -v t="$2" '$1 == c && $2 == t {print $3}' "$OUT/times.txt" | median | awk '{printf "%.0f", $1 / 1000}'; }

header="| cores | brisu-render prepare ms | vipsthumbnail ms | x vipsthumbnail |"
rule="|---|---:|---:|---:|"
[ -n "$BASE" ] && header="$header base build ms | base x vipsthumbnail |" && rule="$rule---:|---:|"
header="$header dav1d alone ms | dav1d alone x vipsthumbnail |" && rule="$rule---:|---:|"
echo "$header"
echo "$rule"
for cores in all 2 1; do
  b=$(ms "$cores" brisu); v=$(ms "$cores" vips); d=$(ms "$cores" dav1d)
  line="| $cores | $b | $v | $(awk -v b="$b" -v v="$v" 'BEGIN {printf "%.2f", b / v}') |"
  if [ -n "$BASE" ]; then
    a=$(ms "$cores" base)
    line="$line $a | $(awk -v a="$a" -v v="$v" 'BEGIN {printf "%.2f", a / v}') |"
  fi
  line="$line $d | $(awk -v d="$d" -v v="$v" 'BEGIN {printf "%.2f", d / v}') |"
  echo "$line"
done
