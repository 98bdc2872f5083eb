#!/bin/bash
# The HEIC rows of bench/prepare_compare.sh alone, and quicker: `brisu-render prepare` for
# a 720-pixel view against `vipsthumbnail --size 720x720` on its 12-megapixel HEIC files
# (one coded picture, and a grid of 512 x 512 tiles as phones write), on all cores, on 2
# (taskset -c 2,3) and on 1 (taskset -c 2); with a second build (BASE_BUILD_DIR, say one of
# main) run the same way beside it, for a before-and-after in one run.
#
#   bench/heic_prepare_compare.sh [BUILD_DIR] [RUNS] [BASE_BUILD_DIR]
#
# The files are those bench/prepare_compare.sh made (BRISU_BENCH_DIR, by default
# /tmp/brisu-prepare-compare); run it once first. The tools take turns run by run (the
# order turns round each round), after one warm-up round; medians in ms, ratios to
# vipsthumbnail's median, the load at the start and the end.
set -euo pipefail
# shellcheck source=bench/lib/compare.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib/compare.sh"
compare_args 7 "$@"
compare_rounds photo.heic grid.heic
file_table photo.heic "HEIC, one picture" grid.heic "HEIC, grid of 512 x 512 tiles"
