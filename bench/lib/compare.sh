# shellcheck shell=bash
# What the bench/ comparison scripts share: source it, do not run it. The single-format
# scripts (bench/heic_prepare_compare.sh and the like) time `brisu-render prepare` for a
# 720-pixel view against `vipsthumbnail --size 720x720`, and against a second build when
# one is given, on the files bench/prepare_compare.sh made; each says only its files, its
# extra peers and its extra columns.
#
#   bench_env DIR        sets WORK (BRISU_BENCH_DIR, by default DIR), CPUS2 and CPUS1
#                        (BRISU_BENCH_CPUS2 and BRISU_BENCH_CPUS1, by default 2,3 and 2).
#   grainy_photo SIZE FILE
#                        makes FILE unless it is there: the desktop background cut to SIZE
#                        (4000x3000, say), with Gaussian grain as a camera's sensor leaves, q92.
#   run_us COMMAND...    runs COMMAND, its output dropped; prints its wall time in microseconds.
#   pin_cores CORES      sets the array `pin` to the command prefix that keeps a run on
#                        CORES: all (nothing), 2 (taskset -c $CPUS2) or 1 (taskset -c $CPUS1).
#   compare_args RUNS [BUILD_DIR] [RUNS] [BASE_BUILD_DIR]
#                        reads a single-format script's command line (the first RUNS is the
#                        default count): sets BUILD, RUNS, BASE (empty without a second
#                        build), WORK (BRISU_BENCH_DIR, by default /tmp/brisu-prepare-compare),
#                        CPUS2, CPUS1 (BRISU_BENCH_CPUS2 and BRISU_BENCH_CPUS1, by default 2,3
#                        and 2), `tools` ("brisu vips", or "brisu base vips") and OUT, a
#                        temporary folder removed at exit.
#   need_files FILE...   stops with a message unless every FILE is in $WORK (compare_rounds
#                        checks its files with it before it starts).
#   brisu_cmd, base_cmd, vips_cmd FILE
#                        the command lines of the peers on $WORK/FILE; a script adds its own
#                        as NAME_cmd and NAME in `tools`.
#   compare_rounds FILE...
#                        one warm-up round and RUNS timed ones, each over every core count
#                        and FILE, every tool in `tools` once a file, each round starting with
#                        a different tool; a run's output is kept in $OUT/said, and each timed
#                        run is written to $OUT/times.txt by `record` (below, or the script's
#                        own). The prefix in the array `wrap` (none by default) goes before the
#                        taskset one. Prints the load (uptime) at the start and the end.
#   record CORES FILE TOOL MICROSECONDS
#                        the line of times.txt for one run: "cores file tool microseconds".
#   report [ARG...]      runs the Python on its standard input after a start that reads
#                        times.txt into `runs` ({(cores, file, tool): [ms, ...]}), with `med`
#                        the median of one of them, `labels` the texts of the cores column,
#                        `base` true with a second build, `base_columns` the second build's
#                        column names, `print_head` to print a table's head, and the ARGs in
#                        sys.argv[6:].
#   file_table FILE KIND [FILE KIND...]
#                        prints one table, a row for each core count and FILE (named KIND):
#                        the medians of brisu, vips (and base), and their ratios to vips.

bench_env() {
  WORK=${BRISU_BENCH_DIR:-$1}
  CPUS2=${BRISU_BENCH_CPUS2:-2,3}
  CPUS1=${BRISU_BENCH_CPUS1:-2}
}

grainy_photo() {
  [ -f "$2" ] || convert /usr/share/backgrounds/mate/nature/LadyBird.jpg -resize "$1^" -gravity center \
    -extent "$1" -attenuate 1.0 +noise Gaussian -quality 92 "$2"
}

run_us() {
  local start end
  start=$(date +%s%N)
  "$@" >/dev/null 2>&1
  end=$(date +%s%N)
  echo $(( (end - start) / 1000 ))
}

pin_cores() {
  case $1 in
    all) pin=() ;;
    2) pin=(taskset -c "$CPUS2") ;;
    1) pin=(taskset -c "$CPUS1") ;;
  esac
}

compare_args() {
  local runs=$1
  shift
  BUILD=$(realpath "${1:-build}")
  RUNS=${2:-$runs}
  BASE=${3:+$(realpath "$3")}
  bench_env /tmp/brisu-prepare-compare
  tools="brisu vips"
  if [ -n "$BASE" ]; then tools="brisu base vips"; fi
  OUT=$(mktemp -d)
  trap 'rm -rf "$OUT"' EXIT
}

need_files() {
  local f
  for f in "$@"; do
    [ -f "$WORK/$f" ] || { echo "no $WORK/$f: run bench/prepare_compare.sh first" >&2; exit 1; }
  done
}

brisu_cmd() { echo "$BUILD/bin/brisu-render prepare $WORK/$1 $OUT/out.bmp --screen 1920x1080 --view-size 1"; }
base_cmd() { echo "$BASE/bin/brisu-render prepare $WORK/$1 $OUT/out.bmp --screen 1920x1080 --view-size 1"; }
vips_cmd() { echo "vipsthumbnail $WORK/$1 --size 720x720 -o $OUT/out.v"; }

record() { echo "$1 $2 $3 $4"; }

wrap=()
compare_rounds() {
  local round cores file i n tool start end list pin
  read -ra list <<< "$tools"
  n=${#list[@]}
  need_files "$@"
  echo "Load at the start: $(uptime)"
  : > "$OUT/times.txt"
  for round in $(seq 0 "$RUNS"); do
    for cores in all 2 1; do
      pin_cores "$cores"
      for file in "$@"; do
        for i in $(seq 0 $((n - 1))); do
          tool=${list[$(( (i + round) % n ))]}
          start=$(date +%s%N)
          # shellcheck disable=SC2046
          "${wrap[@]}" "${pin[@]}" $("${tool}_cmd" "$file") > "$OUT/said" 2>/dev/null
          end=$(date +%s%N)
          if [ "$round" -ge 1 ]; then record "$cores" "$file" "$tool" $(( (end - start) / 1000 )) >> "$OUT/times.txt"; fi
        done
      done
    done
  done
  echo "Load at the end: $(uptime)"
}

# shellcheck disable=SC2016 # Python, not the shell's to expand
REPORT_START='
import statistics, sys
path, cores_all, cpus2, cpus1, base = sys.argv[1:6]
runs = {}
for line in open(path):
    cores, name, tool, us = line.split()
    runs.setdefault((cores, name, tool), []).append(float(us) / 1000)
med = lambda cores, name, tool: statistics.median(runs[(cores, name, tool)])
labels = {"all": f"all {cores_all}", "2": f"2 (taskset -c {cpus2})", "1": f"1 (taskset -c {cpus1})"}
base_columns = ["base build ms", "base x vipsthumbnail"]
def print_head(columns, texts=1):
    # The head of a markdown table: the first `texts` columns left-aligned, the rest right.
    print("| " + " | ".join(columns) + " |")
    print("|" + "|".join(["---"] * texts + ["---:"] * (len(columns) - texts)) + "|")
'
report() {
  python3 -c "$REPORT_START$(cat)" "$OUT/times.txt" "$(nproc)" "$CPUS2" "$CPUS1" "${BASE:+1}" "$@"
}

file_table() {
  report "$@" <<'PY'
kinds = dict(zip(sys.argv[6::2], sys.argv[7::2]))
print()
print_head(["file", "cores", "brisu-render prepare ms", "vipsthumbnail ms", "x vipsthumbnail"] + (base_columns if base else []), 2)
for cores in ("all", "2", "1"):
    for name, kind in kinds.items():
        b = med(cores, name, "brisu")
        v = med(cores, name, "vips")
        row = f"| {kind} | {labels[cores]} | {b:.0f} | {v:.0f} | {b / v:.2f} |"
        if base:
            o = med(cores, name, "base")
            row += f" {o:.0f} | {o / v:.2f} |"
        print(row)
PY
}
