#!/bin/bash
# The DNG row of bench/prepare_compare.sh alone, and quicker: `brisu-render prepare` for a
# 720-pixel view against `vipsthumbnail --size 720x720` on its 12-megapixel DNG (a 4000 x
# 3000 sensor with a 2000 x 1500 JPEG preview, which the show reads), and on the 64 x 48
# JPEG whose time is each tool's fixed cost; on all cores, on 2 (taskset -c 2,3) and on 1
# (taskset -c 2); with a second build (BASE_BUILD_DIR, say one of main) run the same way
# beside it, for a before-and-after in one run.
#
#   bench/dng_prepare_compare.sh [BUILD_DIR] [RUNS] [BASE_BUILD_DIR]
#
# The files are those bench/prepare_compare.sh made (BRISU_BENCH_DIR, by default
# /tmp/brisu-prepare-compare); run it once first. The tools take turns run by run (the
# order turns round each round), after one warm-up round; medians in ms, ratios to
# vipsthumbnail's median (also with each tool's fixed cost taken off both), the load at
# the start and the end.
set -euo pipefail
# shellcheck source=bench/lib/compare.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib/compare.sh"
compare_args 9 "$@"
compare_rounds photo.dng tiny.jpg

report <<'PY'
columns = ["cores", "brisu-render prepare ms", "vipsthumbnail ms", "x vipsthumbnail", "less the fixed costs", "fixed costs ms"]
if base:
    columns += base_columns + ["base less the fixed costs"]
print()
print("DNG (its 2000 x 1500 preview); the fixed costs: each tool's median on the 64 x 48 JPEG")
print()
print_head(columns)
for cores in ("all", "2", "1"):
    v, vf = med(cores, "photo.dng", "vips"), med(cores, "tiny.jpg", "vips")
    b, bf = med(cores, "photo.dng", "brisu"), med(cores, "tiny.jpg", "brisu")
    less = lambda t, tf: f"{(t - tf) / (v - vf):.2f}" if v > vf else ""
    row = f"| {labels[cores]} | {b:.0f} | {v:.0f} | {b / v:.2f} | {less(b, bf)} | {bf:.0f} / {vf:.0f} |"
    if base:
        o, of = med(cores, "photo.dng", "base"), med(cores, "tiny.jpg", "base")
        row += f" {o:.0f} | {o / v:.2f} | {less(o, of)} |"
    print(row)
PY
