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
# shellcheck source=bench/lib/compare.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib/compare.sh"
compare_args 7 "$@"
# Every run's processor time (user and system, seconds) in $OUT/cpu.
wrap=(/usr/bin/time -f '%U %S' -o "$OUT/cpu")
# libwebp alone prints its times in ms: the whole decode, the scaled route, the stream thread.
libwebp_cmd() { echo "$BUILD/bin/brisu_webp_decode_bench $WORK/$1 2"; }
tools+=" libwebp"
record() {
  if [ "$3" = libwebp ]; then
    echo "$1 $(<"$OUT/said")" | awk -v f="$2" '{print $1, f, "whole", $3 * 1000; print $1, f, "scaled", $5 * 1000; print $1, f, "parse", $7 * 1000}'
  else
    echo "$1 $2 $3 $4"
    awk -v c="$1" -v f="$2" -v t="$3" '{print c, f, t "-cpu", ($1 + $2) * 1000000}' "$OUT/cpu"
  fi
}
compare_rounds photo.webp

report <<'PY'
columns = ["cores", "prepare ms", "vipsthumbnail ms", "x vipsthumbnail"] + (base_columns if base else [])
columns += ["processor ms: prepare, vipsthumbnail"] + (["base"] if base else [])
columns += ["libwebp whole, 1 thread ms", "libwebp scaled 1/4 ms", "its stream thread ms", "stream x vipsthumbnail"]
print()
print_head(columns)
for cores in ("all", "2", "1"):
    m = lambda tool: med(cores, "photo.webp", tool)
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
