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
# shellcheck source=bench/lib/compare.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib/compare.sh"
compare_args 7 "$@"
# dav1d alone prints its own time in seconds.
dav1d_cmd() { echo "$BUILD/bin/brisu_avif_stages_bench $WORK/$1 --dav1d-once 0"; }
tools+=" dav1d"
record() {
  if [ "$3" = dav1d ]; then
    echo "$1 $2 dav1d $(awk '{printf "%d", $1 * 1000000}' "$OUT/said")"
  else
    echo "$1 $2 $3 $4"
  fi
}
compare_rounds photo.avif
echo

# The ratios are those of the medians as printed, in whole ms.
report <<'PY'
m = lambda cores, tool: round(med(cores, "photo.avif", tool))
print_head(["cores", "brisu-render prepare ms", "vipsthumbnail ms", "x vipsthumbnail"] + (base_columns if base else [])
           + ["dav1d alone ms", "dav1d alone x vipsthumbnail"])
for cores in ("all", "2", "1"):
    b, v, d = m(cores, "brisu"), m(cores, "vips"), m(cores, "dav1d")
    row = f"| {cores} | {b} | {v} | {b / v:.2f} |"
    if base:
        a = m(cores, "base")
        row += f" {a} | {a / v:.2f} |"
    row += f" {d} | {d / v:.2f} |"
    print(row)
PY
