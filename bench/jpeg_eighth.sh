#!/bin/bash
# A camera photo read at 1/8 (view size 1 on a 1920 x 1080 screen: a 720-pixel picture)
# on few cores, and its peak memory, against the tools users know. The photos are those
# of compare_tools.sh: a desktop background at 6000 x 4000 and 8000 x 6000 (24 and 48
# megapixels) with camera-like grain, quality 92 (12.6 and 25 MB).
#
#   bench/jpeg_eighth.sh [BUILD_DIR] [RUNS]
#
# 1. On one core and on two (the process's cores set as taskset does), the whole process:
#    `brisu-render prepare` against `djpeg -scale 1/8` of the same file (djpeg only
#    decodes; prepare also reads the header twice, scales to 720 pixels and writes a BMP),
#    median wall and processor milliseconds and their ratios.
# 2. The same read in one process (brisu_jpeg_eighth_bench): the 1/8 route against
#    libjpeg-turbo's own 1/8 decode through the same code path, and whether their pixels
#    are the same.
# 3. The peak resident memory of preparing the 48-megapixel photo against vipsthumbnail
#    --size 720x720, on every core.
# The commands take turns run by run, so that a busier moment of the machine falls on
# all of them; the machine's load is printed with the figures. BRISU_BENCH_BEFORE names
# another build's brisu-render (an earlier commit's, say) to run in the same turns.
set -euo pipefail
BUILD=${1:-build}
RUNS=${2:-9}
RENDER=$(realpath "$BUILD/bin/brisu-render")
BENCH=$(realpath "$BUILD/bin/brisu_jpeg_eighth_bench")
WORK=${BRISU_BENCH_DIR:-/tmp/brisu-compare}
SOURCE=/usr/share/backgrounds/mate/nature/LadyBird.jpg
mkdir -p "$WORK"
cd "$WORK"
for size in 6000x4000 8000x6000; do
  [ -f "photo-$size.jpg" ] ||
    convert "$SOURCE" -resize "$size!" -attenuate 1.0 +noise Gaussian -quality 92 "photo-$size.jpg"
done

echo "load before: $(uptime)"
echo

# Runs each command of a table in turn, RUNS rounds after one warm-up round, on the given
# cores, and prints the medians: wall ms, processor ms (user + system) and peak RSS, each
# with its ratio to the last command's.
python3 - "$RUNS" "$RENDER" "${BRISU_BENCH_BEFORE:-}" <<'EOF'
import os, statistics, subprocess, sys, time
runs, render, before = int(sys.argv[1]), sys.argv[2], sys.argv[3]

def run(command, cores):
    start = time.perf_counter()
    child = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                             preexec_fn=(lambda: os.sched_setaffinity(0, cores)) if cores else None)
    _, status, usage = os.wait4(child.pid, 0)
    wall = time.perf_counter() - start
    if status != 0:
        sys.exit(f"failed: {' '.join(command)}")
    return wall * 1000, (usage.ru_utime + usage.ru_stime) * 1000, usage.ru_maxrss / 1024

def table(title, commands, cores):
    print(f"### {title}\n")
    results = [[] for _ in commands]
    for round in range(runs + 1):
        for i, (_, command) in enumerate(commands):
            r = run(command, cores)
            if round > 0:
                results[i].append(r)
    base = [statistics.median(x[k] for x in results[-1]) for k in range(3)]
    print(f"| command | wall ms | x {commands[-1][0]} | processor ms | x | peak RSS MB | x |")
    print("|---|---:|---:|---:|---:|---:|---:|")
    for (name, _), rs in zip(commands, results):
        m = [statistics.median(x[k] for x in rs) for k in range(3)]
        print(f"| {name} | {m[0]:.0f} | {m[0] / base[0]:.2f} | {m[1]:.0f} | {m[1] / base[1]:.2f} | "
              f"{m[2]:.1f} | {m[2] / base[2]:.2f} |")
    print()

def prepares(photo):
    args = ["prepare", photo, "out.bmp", "--screen", "1920x1080", "--view-size", "1"]
    ours = [("brisu-render prepare", [render] + args)]
    return ours + ([("brisu-render prepare (before)", [before] + args)] if before else [])

for photo in ["photo-6000x4000.jpg", "photo-8000x6000.jpg"]:
    djpeg = ["djpeg", "-scale", "1/8", "-outfile", os.devnull, photo]
    for cores in [{0}, {0, 1}]:
        table(f"{photo} on {len(cores)} core{'s' if len(cores) > 1 else ''}",
              prepares(photo) + [("djpeg -scale 1/8", djpeg)], cores)
photo = "photo-8000x6000.jpg"
table(f"{photo}: peak memory, every core",
      prepares(photo) + [("vipsthumbnail --size 720x720", ["vipsthumbnail", photo, "--size", "720x720", "-o", "out.v"])],
      None)
EOF

echo "### In one process: the 1/8 route against libjpeg-turbo's 1/8 decode"
for cores in 0 0,1; do
  echo
  taskset -c "$cores" "$BENCH" "$RUNS" photo-6000x4000.jpg photo-8000x6000.jpg
done
echo
echo "load after: $(uptime)"
